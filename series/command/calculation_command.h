#pragma once
// The command behind "Calcola": from the q and k texts to the result text.
//
// PrepareCalculation (normalise and read the fields, show the result field), then
// EvaluateRounded (the series and its rounding, the part that can take long), then ShowResult.
// RunCalculationCommand does all of it in one go; a caller that evaluates elsewhere (another
// thread) or watches the evaluation calls the steps itself.

#include <cstdint>
#include <functional>
#include <string>

#include "base/extended.h"
#include "series/command/text_field.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/sum_path.h"

namespace vadevuz {

struct CalculationFields {
  TextField& q;
  TextField& k;
  TextField& result;
};

struct SeriesInput {
  std::int32_t k = 0;
  Extended q = 0.0_ext;
};

// Substitute texts, written with LocaleDecimalSeparator().
std::string DefaultQText();                    // "0,001": q empty or exactly "0"
std::string UpperQText();                      // "0,5": q >= 1
std::string LowerQText();                      // "-0,5": q <= -1
inline const std::string kDefaultKText = "0";  // k empty, or k < 0
inline const std::string kUpperKText = "10";   // k > 10

// Replaces an empty q by DefaultQText(), a q of exactly "0" too, a q >= 1 or <= -1 by
// UpperQText() or LowerQText(), an empty or negative k by "0" and a k above 10 by "10", each
// through the field's setter; reads q and k again from the texts as they then stand; shows the
// result field. Raises EConvertError at the first text that cannot be read, leaving the fields
// as they are at that moment.
SeriesInput PrepareCalculation(const CalculationFields& fields);

// The constants of RoundToFiveDecimals.
inline constexpr Extended kRoundingScale = 100000.0_ext;                    // exact
inline constexpr Extended kRoundingShift = 0x1.158E460913D00000p+63_ext;    // 1e19, exact
inline constexpr Extended kRoundingUnscale = 0x1.4F8B588E368F0846p-17_ext;  // nearest to 1e-5

// S rounded to five decimals: (S * 100000 + 1e19 - 1e19) * (nearest extended to 1e-5), each
// step rounded to extended. The last step multiplies by that constant: dividing by 100000
// gives other bits.
Extended RoundToFiveDecimals(Extended s);

// "S(k)= " followed by the general format of `rounded`.
std::string ResultText(Extended rounded);

void ShowResult(const CalculationFields& fields, Extended rounded);

struct EvaluatedSeries {
  SeriesEvaluation evaluation;
  Extended rounded = 0.0_ext;  // evaluation.sum rounded to five decimals
  SumPath path;                // the running sum at its checkpoints
};

// EvaluateSeries, recording its path, and RoundToFiveDecimals. Touches no field, so it may run on
// any thread whose floating-point environment is the program's (fpu::ResetEnvironment).
EvaluatedSeries EvaluateRounded(const SeriesInput& input, SummationObserver* observer = nullptr,
                                SummationPlan plan = SummationPlan::Fast, unsigned threads = 0);

struct CalculationOutcome {
  SeriesInput input;
  EvaluatedSeries evaluated;
};

// How RunCalculationCommand sums and who watches the summation.
struct CommandSettings {
  SummationPlan plan = SummationPlan::Fast;
  unsigned threads = 0;  // as EvaluateSeries takes it: 0 for the program's own choice
  // Called once q and k are read, before the summation; returns its observer (not owned; it
  // must outlive the call), or nullptr for none. Empty: no observer.
  std::function<SummationObserver*(const SeriesInput&)> observer_for;
};

// The whole command on the calling thread.
CalculationOutcome RunCalculationCommand(const CalculationFields& fields,
                                         const CommandSettings& settings = {});

}  // namespace vadevuz
