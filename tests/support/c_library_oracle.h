#pragma once
// The C library's long double as an oracle of tests (strtold, printf's exact digits): on
// x86-64 the x87 format itself, on arm64 the 113-bit quad, which holds every extended value
// exactly and has the same exponent range. A quad comes back rounded to nearest, ties to even;
// after strtold's own rounding that is a double rounding, which differs from the correctly
// rounded extended value only where the quad lands exactly halfway between two of them.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/extended.h"
#include "base/extended_bits.h"

namespace vadevuz::test_support {

#if defined(__x86_64__)

inline long double ToLongDouble(Extended x) {
  const ExtendedBits bits = BitsOf(x);
  long double y = 0.0L;
  std::memcpy(&y, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<char*>(&y) + 8, &bits.sign_exponent, sizeof bits.sign_exponent);
  return y;
}

inline Extended FromLongDouble(long double y) {
  const ExtendedBits bits = BitsOf(y);
  return FromBits(bits.sign_exponent, bits.significand);
}

#else

static_assert(LDBL_MANT_DIG >= 64 && LDBL_MAX_EXP == 16384 && LDBL_MIN_EXP == -16381,
              "the oracle's long double must hold every extended value");

inline long double ToLongDouble(Extended x) {
  const ExtendedBits bits = BitsOf(x);
  long double magnitude;
  if (bits.IsSpecial()) {
    magnitude = bits.IsInfinity() ? HUGE_VALL : NAN;
  } else {
    const int biased = bits.Exponent() == 0 ? 1 : bits.Exponent();
    magnitude = std::ldexp(static_cast<long double>(bits.significand),
                           biased - kExponentBias - (kSignificandBits - 1));
  }
  return bits.Negative() ? -magnitude : magnitude;
}

inline Extended FromLongDouble(long double y) {
  const std::uint16_t sign = std::signbit(y) ? kSignBit : 0;
  const long double magnitude = std::fabs(y);
  if (std::isnan(y)) return FromBits(sign | kExponentField, kLeadingBit | kLeadingBit >> 1);
  if (std::isinf(y)) return FromBits(sign | kExponentField, kLeadingBit);
  if (magnitude == 0) return FromBits(sign, 0);
  int exponent = 0;  // magnitude = m * 2^exponent, 0.5 <= m < 1
  const long double m = std::frexp(magnitude, &exponent);
  int leading = exponent - 1;
  long double significand;
  if (leading >= 1 - kExponentBias) {
    significand = std::rint(std::ldexp(m, kSignificandBits));
    if (significand == std::ldexp(1.0L, kSignificandBits)) {
      significand = std::ldexp(1.0L, kSignificandBits - 1);
      ++leading;
    }
    if (leading > kExponentBias) return FromBits(sign | kExponentField, kLeadingBit);
    return FromBits(static_cast<std::uint16_t>(sign | (leading + kExponentBias)),
                    static_cast<std::uint64_t>(significand));
  }
  // Below the normal range: a multiple of the smallest subnormal (which may round up to the
  // smallest normal, whose bits follow on).
  significand = std::rint(std::ldexp(magnitude, kExponentBias - 1 + kSignificandBits - 1));
  const auto bits = static_cast<std::uint64_t>(significand);
  return FromBits(static_cast<std::uint16_t>(sign | (bits >> (kSignificandBits - 1))), bits);
}

#endif

// The extended value nearest to a decimal or hexadecimal text, by the C library.
inline Extended NearestExtended(const std::string& text) {
  return FromLongDouble(std::strtold(text.c_str(), nullptr));
}

}  // namespace vadevuz::test_support
