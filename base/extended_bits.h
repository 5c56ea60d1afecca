#pragma once
// The fields of an extended real, read and written through its bytes: no x87 operation, so no
// flag is raised, whatever the bits (NaNs, unnormals and pseudo-denormals too).

#include <cstdint>
#include <cstring>

#include "base/platform_checks.h"

namespace vadevuz {

// The layout: sign bit, 15-bit biased exponent, 64-bit significand whose top bit is the
// explicit integer bit. A normal value is significand * 2^(exponent - kExponentBias - 63).
inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint16_t kExponentField = 0x7FFF;  // all ones: infinities and NaNs
inline constexpr int kExponentBias = 16383;
inline constexpr std::uint16_t kExponentOfOne = kExponentBias;  // biased exponent of [1, 2)
inline constexpr int kSignificandBits = 64;
inline constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;  // the explicit integer bit

// True for the biased exponent of a normal value (the field's range less 0 and all ones), in one
// unsigned compare that also refuses an exponent past the field, as a result being formed may
// have. ExtendedBits::IsNormal asks it of a field's exponent, with the leading bit.
constexpr bool NormalExponent(unsigned exponent) { return exponent - 1 < kExponentField - 1u; }

// The sign and biased exponent, and the 64-bit significand with its explicit leading bit.
struct ExtendedBits {
  std::uint16_t sign_exponent = 0;
  std::uint64_t significand = 0;
  constexpr std::uint16_t Exponent() const { return sign_exponent & kExponentField; }
  constexpr bool Negative() const { return (sign_exponent & kSignBit) != 0; }
  constexpr bool LeadingBitSet() const { return (significand & kLeadingBit) != 0; }

  // Infinity or NaN: the exponent field all ones.
  constexpr bool IsSpecial() const { return Exponent() == kExponentField; }
  constexpr bool IsInfinity() const { return IsSpecial() && significand == kLeadingBit; }
  constexpr bool IsNaN() const { return IsSpecial() && significand != kLeadingBit; }
  constexpr bool IsZero() const { return Exponent() == 0 && significand == 0; }
  // Exponent in range and the leading bit set: the only finite nonzero values that the x87's
  // arithmetic produces, with the subnormals (exponent 0, leading bit clear).
  constexpr bool IsNormal() const { return Exponent() != 0 && !IsSpecial() && LeadingBitSet(); }
  constexpr bool IsSubnormal() const {
    return Exponent() == 0 && significand != 0 && !LeadingBitSet();
  }
  // Patterns no arithmetic produces: a leading bit that contradicts the exponent field.
  constexpr bool IsUnnormal() const { return Exponent() != 0 && !IsSpecial() && !LeadingBitSet(); }
  constexpr bool IsPseudoDenormal() const { return Exponent() == 0 && LeadingBitSet(); }
  // |x| < 1 for every pattern with an exponent below that of one (zero and subnormals too).
  constexpr bool MagnitudeBelowOne() const { return Exponent() < kExponentOfOne; }
  // |this| < |other| for two normal values: their exponents, then their significands.
  constexpr bool MagnitudeBelow(const ExtendedBits& other) const {
    return Exponent() != other.Exponent() ? Exponent() < other.Exponent()
                                          : significand < other.significand;
  }
  bool operator==(const ExtendedBits&) const = default;
};

#if defined(__x86_64__)
// The x87's own long double: the type itself without the software build, the oracle with it.
inline ExtendedBits BitsOf(long double x) {
  ExtendedBits bits;
  std::memcpy(&bits.significand, &x, sizeof bits.significand);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const char*>(&x) + 8,
              sizeof bits.sign_exponent);
  return bits;
}
#endif

// The fields of a positive normal constant, found by exact scaling by powers of two when
// compiling: for constants whose bits the code needs as numbers (BitsOf runs at run time).
#if !defined(VADEVUZ_SOFTWARE_EXTENDED)
constexpr ExtendedBits ConstantBits(long double x) {
  int exponent = 0;
  while (x >= 2.0L) {
    x /= 2.0L;
    ++exponent;
  }
  while (x < 1.0L) {
    x *= 2.0L;
    --exponent;
  }
  ExtendedBits bits;
  bits.sign_exponent = static_cast<std::uint16_t>(kExponentOfOne + exponent);
  bits.significand = static_cast<std::uint64_t>(x * 0x1p63L);
  return bits;
}
#endif

#if !defined(VADEVUZ_SOFTWARE_EXTENDED)
inline long double FromBits(std::uint16_t sign_exponent, std::uint64_t significand) {
  long double x = 0.0L;
  std::memcpy(&x, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &sign_exponent, sizeof sign_exponent);
  return x;
}
#endif

}  // namespace vadevuz
