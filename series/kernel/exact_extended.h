#pragma once
// Exact integers of GMP and the exact value of an extended real as one of them times a power
// of two: what the exact limit and the count of correct digits compute with. Internal to the
// GMP target.

#include <gmp.h>

#include <algorithm>
#include <cstdint>

#include "base/extended_bits.h"

namespace vadevuz {

// An exact integer of GMP, freed on leaving the scope.
class Integer {
 public:
  Integer() { mpz_init(value_); }
  ~Integer() { mpz_clear(value_); }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  operator mpz_ptr() { return value_; }
  operator mpz_srcptr() const { return value_; }

 private:
  mpz_t value_;
};

// A 64-bit integer into GMP and back (0 <= value < 2^64 for the way back), in two 32-bit halves
// where GMP's unsigned long has 32 bits (wasm32).
inline constexpr bool kUnsignedLongHas64Bits = sizeof(unsigned long) >= sizeof(std::uint64_t);
inline constexpr unsigned kHalfBits = 32;
inline constexpr std::uint64_t kLowHalf = 0xFFFFFFFFu;

inline void SetUnsigned64(mpz_ptr value, std::uint64_t n) {
  if constexpr (kUnsignedLongHas64Bits) {
    mpz_set_ui(value, static_cast<unsigned long>(n));
  } else {
    mpz_set_ui(value, static_cast<unsigned long>(n >> kHalfBits));
    mpz_mul_2exp(value, value, kHalfBits);
    mpz_add_ui(value, value, static_cast<unsigned long>(n & kLowHalf));
  }
}

inline std::uint64_t GetUnsigned64(mpz_srcptr value) {
  if constexpr (kUnsignedLongHas64Bits) {
    return mpz_get_ui(value);
  } else {
    Integer high;
    mpz_tdiv_q_2exp(high, value, kHalfBits);
    // mpz_get_ui gives the lowest bits that fit in an unsigned long.
    return (std::uint64_t{mpz_get_ui(high)} << kHalfBits) | (mpz_get_ui(value) & kLowHalf);
  }
}

// An extended value is significand * 2^(max(field, 1) - kUnitOffset); the unit of the last
// place of the subnormals is 2^(1 - kUnitOffset) = 2^-16445.
inline constexpr long kUnitOffset = kExponentBias + kSignificandBits - 1;
inline constexpr long kSmallestUnitExponent = 1 - kUnitOffset;

// The exponent of the unit of the last place of a finite value with these bits: the value is
// significand * 2^UnitExponent (zero, subnormals and pseudo-denormals included).
inline long UnitExponent(const ExtendedBits& bits) {
  return std::max(static_cast<long>(bits.Exponent()), 1L) - kUnitOffset;
}

}  // namespace vadevuz
