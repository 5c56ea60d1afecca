#pragma once
// Exact integers of GMP and the exact value of an extended real as one of them times a power
// of two: what the exact limit and the count of correct digits compute with. Internal to the
// GMP target.

#include <gmp.h>

#include <algorithm>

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
