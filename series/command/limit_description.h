#pragma once
// The result's description (the result field's tooltip and accessible description).

#include <string>

#include "base/extended.h"
#include "series/command/calculation_command.h"

namespace vadevuz {

// The description's second line when not one digit of the sum agrees with the exact value.
inline constexpr auto kNoCorrectDigitText =
    "Nessuna cifra corretta: gli arrotondamenti dominano la somma";

// The exact value of the series, written as the result is (15 digits, the current separator),
// not rounded to five decimals; under it how many significant digits of the unrounded sum
// agree with it.
std::string LimitDescription(const SeriesInput& input, Extended sum);

}  // namespace vadevuz
