// Addition and subtraction, complete: every operand, every result.

#include "base/software_extended/operation_parts.h"

namespace vadevuz {

using namespace software_fpu::detail;
using software_fpu::RaiseFlags;

namespace {

int CountLeadingZeros(UInt128 bits) {
  const auto high = static_cast<std::uint64_t>(bits >> 64);
  if (high != 0) return __builtin_clzll(high);
  return 64 + __builtin_clzll(static_cast<std::uint64_t>(bits));
}

// a + b with b's sign flipped when `subtract`.
SoftwareExtended AddSigned(SoftwareExtended x, SoftwareExtended y, bool subtract) {
  const ExtendedBits a = x.Bits();
  ExtendedBits b = y.Bits();
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  if (subtract) b.sign_exponent ^= kSignBit;
  RaiseDenormalIfSubnormal(a, b);
  if (a.IsInfinity() || b.IsInfinity()) {
    if (a.IsInfinity() && b.IsInfinity() && a.Negative() != b.Negative()) {
      RaiseFlags(software_fpu::kInvalidFlag);
      return DefaultNaN();
    }
    return Infinity(a.IsInfinity() ? a.Negative() : b.Negative());
  }
  if (b.IsZero()) {
    // -0 + -0 is -0; every other sum of zeros is +0 when rounding to nearest.
    if (a.IsZero()) return Zero(a.Negative() && b.Negative());
    return x;
  }
  if (a.IsZero()) return SoftwareExtended::FromBits(b.sign_exponent, b.significand);

  // Subnormals count with exponent 1 and stay unnormalized: their sums are exact.
  const int ea = a.Exponent() == 0 ? 1 : a.Exponent();
  const int eb = b.Exponent() == 0 ? 1 : b.Exponent();
  const bool a_larger = ea > eb || (ea == eb && a.significand >= b.significand);
  const ExtendedBits& big = a_larger ? a : b;
  const ExtendedBits& small = a_larger ? b : a;
  const int exponent = a_larger ? ea : eb;
  // The larger significand at bits 126..63: a carry fits, and 63 guard bits lie below it.
  const UInt128 big_bits = UInt128{big.significand} << 63;
  const UInt128 small_bits =
      ShiftRightJam(UInt128{small.significand} << 63, a_larger ? ea - eb : eb - ea);
  UInt128 sum;
  if (big.Negative() == small.Negative()) {
    sum = big_bits + small_bits;
  } else {
    sum = big_bits - small_bits;
    if (sum == 0) return Zero(false);  // x - x is +0 when rounding to nearest
  }
  const int shift = CountLeadingZeros(sum);
  sum <<= shift;
  return software_fpu::detail::RoundPack(big.Negative(), exponent + 1 - shift,
                                         static_cast<std::uint64_t>(sum >> 64),
                                         static_cast<std::uint64_t>(sum));
}

}  // namespace

SoftwareExtended software_fpu::detail::Add(SoftwareExtended a, SoftwareExtended b, bool subtract) {
  return AddSigned(a, b, subtract);
}

}  // namespace vadevuz
