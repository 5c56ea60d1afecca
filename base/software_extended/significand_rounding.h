#pragma once
// The steps of the software extended type's arithmetic on significands alone: 64-bit
// significands with their leading bit set and an exponent kept apart, as the type's inline
// operations and the loops built on the type use them. No flag is raised here.

#include <cstdint>

#include "base/extended_bits.h"
#include "base/software_extended/wide_integer.h"

namespace vadevuz::software_fpu {

// A finite value as sign, biased exponent (which may leave the field's range while a result is
// formed) and significand: significand * 2^(exponent - kExponentBias - 63).
struct Parts {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

// a * b for significands with their leading bit set, in [2^126, 2^128): its high and low 64
// bits, shifted left by one, and 1 taken from `exponent`, when its top bit is clear. A branch:
// the predictor guesses it well enough, and a guess keeps a chain of products from waiting on
// the shift, which a select would put on the chain. kLowHalfZero: as for WideProduct.
template <bool kLowHalfZero = false>
[[gnu::always_inline]] inline void NormalizedProduct(std::uint64_t a, std::uint64_t b,
                                                     std::uint64_t& high, std::uint64_t& low,
                                                     int& exponent) {
  WideProduct<kLowHalfZero>(a, b, high, low);
  if ((high & kLeadingBit) == 0) {
    high = (high << 1) | (low >> 63);
    low <<= 1;
    --exponent;
  }
}

// The order of two finite magnitudes of one sign as one 128-bit number: the biased exponent,
// then the significand.
constexpr UInt128 MagnitudeKey(std::uint64_t exponent, std::uint64_t significand) {
  return (UInt128{exponent} << 64) | significand;
}

// high + low / 2^64, high's leading bit set, rounded to nearest even into 64 bits: 1 added to
// `exponent` when rounding carries out of them. Rounds half up first, by adding low's top bit,
// then mends the rare tie (low half exactly) and carry in branches that a chain of such steps
// does not wait for.
[[gnu::always_inline]] inline std::uint64_t RoundedSignificand(std::uint64_t high,
                                                               std::uint64_t low, int& exponent) {
  std::uint64_t rounded = high + (low >> 63);
  if (low == kLeadingBit) [[unlikely]] {
    // An empty asm keeps the branch a branch: as a select, the tie's work would lengthen every
    // step of the chain.
    asm volatile("");
    rounded = high + (high & 1);
  }
  if (rounded == 0) [[unlikely]] {
    asm volatile("");
    rounded = kLeadingBit;
    ++exponent;
  }
  return rounded;
}

// The sum (or, when `subtract`, the difference) of the magnitudes big * 2^e and
// small * 2^(e - distance), significands with their leading bit set, big's magnitude the larger:
// high with its leading bit set and low below it, `exponent` (e) adjusted. Exact, but that more
// than 64 places apart the smaller one counts only as a sticky lowest bit. False when the result
// needs the complete operation: cancelled below 64 bits, below the normal exponents, or the
// difference of a power of two and a value 65 places below it (not a sticky bit then: it
// decides between two roundings).
[[gnu::always_inline]] inline bool AddMagnitudes(std::uint64_t big, std::uint64_t small,
                                                 int distance, bool subtract, int& exponent,
                                                 std::uint64_t& high, std::uint64_t& low) {
  high = big;
  if (!subtract) [[likely]] {
    if (distance < 64) [[likely]] {
      low = (small << 1) << (63 - distance);
      if (__builtin_add_overflow(big, small >> distance, &high)) {
        // Exact: the aligned low bits end in a zero, shifted out here.
        low = (low >> 1) | (high << 63);
        high = (high >> 1) | kLeadingBit;
        ++exponent;
      }
    } else {
      // 64 places apart, the smaller one is all below the last bit; further, it is also below
      // half of it (and nonzero, so inexact).
      low = distance == 64 ? small : 1;
    }
    return true;
  }
  if (distance > 64) {
    // Less than half of the larger one's last bit (less than a quarter 66 places apart): the
    // difference rounds back to it, inexact, unless the larger one is a power of two 65 places
    // apart.
    low = 1;
    return distance != 65 || big != kLeadingBit;
  }
  // Exact in 128 bits, then shifted back to a leading bit.
  const std::uint64_t small_high = distance < 64 ? small >> distance : 0;
  const std::uint64_t small_low = distance < 64 ? (small << 1) << (63 - distance) : small;
  low = std::uint64_t{0} - small_low;
  high = big - small_high - (small_low != 0);
  bool in_case = true;
  if (high == 0) [[unlikely]] {
    in_case = false;  // cancelled to zero, or to the low half alone
    high = kLeadingBit;
  }
  const int shift = __builtin_clzll(high);
  if (shift != 0) {
    high = (high << shift) | (low >> (64 - shift));
    low <<= shift;
    exponent -= shift;
  }
  return in_case && exponent >= 1;
}

// a * b rounded to nearest even, for significands with their leading bit set: the significand,
// with what the product's size and the rounding add to `exponent` less 1 (-1 to 1), and the bits
// rounded off or-ed into `lost`. kLowHalfZero: as for WideProduct.
template <bool kLowHalfZero = false>
[[gnu::always_inline]] inline std::uint64_t MultiplyRounded(std::uint64_t a, std::uint64_t b,
                                                            int& exponent, std::uint64_t& lost) {
  std::uint64_t high;
  std::uint64_t low;
  NormalizedProduct<kLowHalfZero>(a, b, high, low, exponent);
  lost |= low;
  return RoundedSignificand(high, low, exponent);
}

}  // namespace vadevuz::software_fpu
