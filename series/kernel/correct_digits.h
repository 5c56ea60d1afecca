#pragma once

#include "base/extended.h"
// How far a sum can be trusted: the significant digits in which it agrees with the exact value
// it approximates.

namespace vadevuz {

// The most digits CorrectDigits reports: what the result's 15 significant digits can show.
inline constexpr int kMostCorrectDigits = 15;

// With d = |sum - exact| / |exact|: kMostCorrectDigits when d = 0, else
// min(15, max(0, floor(-log10(d)))), that is the largest N <= 15 with d <= 10^-N, or 0.
// Decided exactly on the two values as they are (no rounding anywhere, so a d at or next to a
// power of ten gets its own N). An exact value of 0 gives 15 for a sum of 0 and 0 otherwise; an
// infinity, a NaN or an unnormal on either side gives 0. Reads the values' bits only: no x87
// operation, no flag raised. Allocates (exact integers of up to some 33 000 bits).
int CorrectDigits(Extended sum, Extended exact);

}  // namespace vadevuz
