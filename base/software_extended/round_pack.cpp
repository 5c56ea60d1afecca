// The rounding of every result outside the normal range.

#include "base/software_extended/operation_parts.h"

namespace vadevuz {

using namespace software_fpu::detail;
using software_fpu::RaiseFlags;

SoftwareExtended software_fpu::detail::RoundPackAnyExponent(bool negative, int exponent,
                                                            std::uint64_t significand,
                                                            std::uint64_t rest) {
  const std::uint16_t sign = negative ? kSignBit : 0;
  if (exponent < 1) {
    // Tiny after rounding unless rounding the 64 bits with an unbounded exponent would carry
    // into the smallest normal exponent.
    const bool tiny = exponent < 0 || significand != ~std::uint64_t{0} || rest < kLeadingBit;
    const UInt128 bits = ShiftRightJam((UInt128{significand} << 64) | rest, 1 - exponent);
    significand = static_cast<std::uint64_t>(bits >> 64);
    rest = static_cast<std::uint64_t>(bits);
    if (RoundsUp(significand, rest)) ++significand;
    if (rest != 0) RaiseFlags(tiny ? kPrecisionFlag | kUnderflowFlag : kPrecisionFlag);
    // A carry into the leading bit is the smallest normal, exponent field 1.
    return SoftwareExtended::FromBits(static_cast<std::uint16_t>(sign | (significand >> 63)),
                                      significand);
  }
  significand = RoundedSignificand(significand, rest, exponent);
  if (exponent > kMaxExponent) {
    RaiseFlags(kOverflowFlag | kPrecisionFlag);
    return Infinity(negative);
  }
  if (rest != 0) RaiseFlags(kPrecisionFlag);
  return SoftwareExtended::FromBits(static_cast<std::uint16_t>(sign | exponent), significand);
}

}  // namespace vadevuz
