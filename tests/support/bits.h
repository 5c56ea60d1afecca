#pragma once
// The bits of extended reals, for tests that compare results bit for bit.

#include <cstdint>
#include <cstring>

namespace vadevuz::test_support {

// The sign and biased exponent and the 64-bit significand (explicit leading bit) of an extended.
struct ExtendedBits {
  std::uint16_t sign_exponent = 0;
  std::uint64_t significand = 0;
  bool operator==(const ExtendedBits&) const = default;
};

inline ExtendedBits BitsOf(long double x) {
  ExtendedBits bits;
  std::memcpy(&bits.significand, &x, sizeof bits.significand);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const char*>(&x) + 8,
              sizeof bits.sign_exponent);
  return bits;
}

// The extended real with these bits, whatever they are: unnormals, pseudo-denormals and
// pseudo-NaNs too.
inline long double FromBits(std::uint16_t sign_exponent, std::uint64_t significand) {
  long double x = 0.0L;
  std::memcpy(&x, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &sign_exponent, sizeof sign_exponent);
  return x;
}

// The same ten bytes: tells +0 from -0 and compares NaNs by their payload.
inline bool SameBits(long double a, long double b) { return BitsOf(a) == BitsOf(b); }

}  // namespace vadevuz::test_support
