#pragma once

// Writing an extended real in the general format with 15 significant digits.

#include <cstdint>
#include <string>

#include "base/extended.h"

namespace vadevuz {

// The decimal digits of a value: 0.d1d2d3... x 10^exponent.
struct DecimalForm {
  static constexpr std::int16_t kInfinity = 32767;
  static constexpr std::int16_t kNaN = -32768;
  static constexpr int kMaxDigits = 18;

  std::int16_t exponent = 0;         // kInfinity or kNaN for the special values
  bool negative = false;             // never set for zero, subnormals and NaNs
  int digit_count = 0;               // 0 for zero, infinities and NaNs; at most kMaxDigits
  char digits[kMaxDigits + 1] = {};  // '0'..'9', zero-terminated
};

// The 15-digit form of x: 18 digits from ScalePow10, rounded once to 15 by the 16th digit,
// trailing zeros dropped. Zeros and subnormals (exponent field 0) have no digits. Unnormal
// bit patterns are normalised first; pseudo-infinities and pseudo-NaNs count as NaNs.
DecimalForm ToDecimalForm(Extended x);

// "INF", "NAN", "0", or the digits in fixed notation when 0.0001 <= |rounded| < 1e15 and in
// scientific notation ("1,5E-7", "1E15") otherwise, with LocaleDecimalSeparator(). At most 23
// characters. Any bit pattern is accepted and no floating-point flag is left raised.
std::string WriteRealGeneral(Extended x);

}  // namespace vadevuz
