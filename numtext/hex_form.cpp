#include "numtext/hex_form.h"

#include <cstdint>

namespace vadevuz {

std::string HexForm(Extended x) {
  const ExtendedBits bits = BitsOf(x);
  std::string text = bits.Negative() ? "-" : "";
  // Infinity only with the leading bit alone; every other special pattern, and every unnormal
  // (an exponent with the leading bit clear), prints as a NaN.
  if (bits.IsInfinity()) return text + "inf";
  if (bits.IsSpecial() || bits.IsUnnormal()) return text + "nan";
  if (bits.IsZero()) return text + "0x0p+0";

  constexpr char kDigits[] = "0123456789abcdef";
  // The first hex digit holds the top four bits of the significand; the other fifteen follow
  // the point, without their trailing zeros. Exponent 0 (subnormals and pseudo-denormals)
  // scales as exponent 1 does.
  text += "0x";
  text += kDigits[bits.significand >> 60];
  std::uint64_t rest = bits.significand << 4;
  if (rest != 0) {
    text += '.';
    while (rest != 0) {
      text += kDigits[rest >> 60];
      rest <<= 4;
    }
  }
  const int biased = bits.Exponent() == 0 ? 1 : bits.Exponent();
  const int exponent = biased - kExponentBias - 3;
  text += 'p';
  text += exponent < 0 ? '-' : '+';
  text += std::to_string(exponent < 0 ? -exponent : exponent);
  return text;
}

}  // namespace vadevuz
