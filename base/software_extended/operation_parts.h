#pragma once
// What the complete operations of the software extended type share: the values they build, the
// unpacked form of an operand and the denormal-operand rule. Only for base/software_extended/.

#include <cstdint>

#include "base/software_extended.h"

namespace vadevuz::software_fpu::detail {

constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
constexpr std::uint16_t kMaxExponent = kExponentField - 1;

// True when `kept`, with `rest` the 64 bits below its last one, rounds up to nearest even: half
// an ulp is the rest's top bit. For significands without their leading bit (subnormals, a
// double's 53 bits), which RoundedSignificand does not take.
constexpr bool RoundsUp(std::uint64_t kept, std::uint64_t rest) {
  return rest > kLeadingBit || (rest == kLeadingBit && (kept & 1) != 0);
}

inline SoftwareExtended Infinity(bool negative) {
  return SoftwareExtended::FromBits(
      static_cast<std::uint16_t>(kExponentField | (negative ? kSignBit : 0)), kLeadingBit);
}
inline SoftwareExtended Zero(bool negative) {
  return SoftwareExtended::FromBits(negative ? kSignBit : 0, 0);
}
// What an invalid operation gives: the x87's default NaN.
inline SoftwareExtended DefaultNaN() {
  return SoftwareExtended::FromBits(kSignBit | kExponentField, kLeadingBit | kQuietBit);
}

inline bool IsSignalling(const ExtendedBits& x) {
  return x.IsNaN() && (x.significand & kQuietBit) == 0;
}

// A finite nonzero value with its significand's leading bit at the top (subnormals shifted up,
// their exponent below 1).
inline Parts Normalized(const ExtendedBits& x) {
  if (x.Exponent() != 0) return {x.Negative(), x.Exponent(), x.significand};
  const int shift = __builtin_clzll(x.significand);
  return {x.Negative(), 1 - shift, x.significand << shift};
}

inline void RaiseDenormalIfSubnormal(const ExtendedBits& a, const ExtendedBits& b) {
  if (a.IsSubnormal() || b.IsSubnormal()) RaiseFlags(software_fpu::kDenormalFlag);
}

// The NaN an operation on NaNs gives (nan_rules.cpp).
SoftwareExtended PropagateNaN(const ExtendedBits& a, const ExtendedBits& b);

}  // namespace vadevuz::software_fpu::detail
