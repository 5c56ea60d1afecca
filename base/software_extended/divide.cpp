// Division: every operand, every result.

#include "base/software_extended/operation_parts.h"

namespace vadevuz {

using namespace software_fpu::detail;
using software_fpu::Parts;
using software_fpu::RaiseFlags;

// Settles NaN, infinite and zero operands first, so that the integer division sees only finite
// nonzero values. Those are shifted to a set leading bit, divided in 128 bits and handed to
// RoundPack with what lies below the last kept bit.
SoftwareExtended operator/(SoftwareExtended x, SoftwareExtended y) {
  const ExtendedBits a = x.Bits();
  const ExtendedBits b = y.Bits();
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  const bool negative = a.Negative() != b.Negative();
  if (b.IsZero() && !a.IsZero() && !a.IsInfinity()) {
    // Division by zero is flagged alone, even for a subnormal dividend.
    RaiseFlags(software_fpu::kZeroDivideFlag);
    return Infinity(negative);
  }
  RaiseDenormalIfSubnormal(a, b);
  if (a.IsInfinity()) {
    if (b.IsInfinity()) {
      RaiseFlags(software_fpu::kInvalidFlag);
      return DefaultNaN();
    }
    return Infinity(negative);
  }
  if (b.IsInfinity()) return Zero(negative);
  if (a.IsZero() && b.IsZero()) {
    RaiseFlags(software_fpu::kInvalidFlag);
    return DefaultNaN();
  }
  if (a.IsZero()) return Zero(negative);
  const Parts na = Normalized(a);
  const Parts nb = Normalized(b);
  // floor(A * 2^64 / B), 64 or 65 bits, and one more quotient bit from the remainder when 64.
  const UInt128 numerator = UInt128{na.significand} << 64;
  const UInt128 quotient = numerator / nb.significand;
  const auto remainder = static_cast<std::uint64_t>(numerator % nb.significand);
  std::uint64_t significand;
  std::uint64_t rest;
  // Both significands are in [2^63, 2^64), so the quotient's leading bit is bit 64 or bit 63; this
  // exponent fits bit 64.
  int exponent = na.exponent - nb.exponent + kExponentBias;
  if ((quotient >> 64) != 0) {
    significand = static_cast<std::uint64_t>(quotient >> 1);
    rest = (static_cast<std::uint64_t>(quotient) & 1 ? kLeadingBit : 0) | (remainder != 0);
  } else {
    significand = static_cast<std::uint64_t>(quotient);
    // Doubled in 128 bits, as it may pass 64. For 1 / 3 the remainder is 2^63 and the divisor 3 *
    // 2^62: the next bit is 1 with something left over, so the rest is above half an ulp.
    const UInt128 twice = UInt128{remainder} << 1;
    const bool half = twice >= nb.significand;
    rest = (half ? kLeadingBit : 0) | (twice != (half ? UInt128{nb.significand} : 0));
    --exponent;
  }
  return software_fpu::detail::RoundPack(negative, exponent, significand, rest);
}

}  // namespace vadevuz
