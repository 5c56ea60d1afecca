// Multiplication, complete: every operand, every result.

#include "base/software_extended/operation_parts.h"

namespace vadevuz {

using namespace software_fpu::detail;
using software_fpu::Parts;
using software_fpu::RaiseFlags;

// Answers NaN, infinite and zero operands first, then forms the exact 128-bit product of the
// normalized significands; its high half is the significand and its low half the rest that
// RoundPack rounds by.
SoftwareExtended software_fpu::detail::Multiply(SoftwareExtended x, SoftwareExtended y) {
  const ExtendedBits a = x.Bits();
  const ExtendedBits b = y.Bits();
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  RaiseDenormalIfSubnormal(a, b);
  const bool negative = a.Negative() != b.Negative();
  if (a.IsInfinity() || b.IsInfinity()) {
    if (a.IsZero() || b.IsZero()) {
      RaiseFlags(software_fpu::kInvalidFlag);
      return DefaultNaN();
    }
    return Infinity(negative);
  }
  if (a.IsZero() || b.IsZero()) return Zero(negative);
  const Parts na = Normalized(a);
  const Parts nb = Normalized(b);
  UInt128 product = UInt128{na.significand} * nb.significand;
  // The 1 added fits a product of 2^127 or more. For 1 * 1 the product is 2^126: the shift
  // restores the leading bit, the 1 is taken back and the exponent is kExponentBias again.
  int exponent = na.exponent + nb.exponent - kExponentBias + 1;
  if ((product >> 127) == 0) {
    product <<= 1;
    --exponent;
  }
  return software_fpu::detail::RoundPack(negative, exponent,
                                         static_cast<std::uint64_t>(product >> 64),
                                         static_cast<std::uint64_t>(product));
}

}  // namespace vadevuz
