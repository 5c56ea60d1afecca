#pragma once
// The path of the sum in words and table cells, in Italian, as the window shows it.

#include <string>

#include "series/kernel/exact_path.h"
#include "series/kernel/sum_path.h"

namespace vadevuz {

// Three significant digits with the current decimal separator: "1,23e-05".
std::string MagnitudeText(const DecimalMagnitude& value);

// A few sentences a student can read: q and k as read, where the loop ends and where the sum
// settled, the exact value and the correct digits, the condition number and the bound on the
// rounding error it implies.
std::string PathSummary(const SumPath& path, const PathAnalysis& analysis);

// Where the rounding error first outgrows the truncation error, for a text alternative of the
// plot: "" when it never does.
std::string ErrorsCrossText(const PathAnalysis& analysis);

}  // namespace vadevuz
