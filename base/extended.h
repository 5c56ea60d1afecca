#pragma once
// Extended: the type of every real of the program, the 80-bit extended format.
//
// On x86-64 it is long double, computed by the x87 unit. Elsewhere, and on x86-64 too when the
// build defines VADEVUZ_SOFTWARE_EXTENDED, it is SoftwareExtended, which keeps the same ten
// bytes and rounds and flags as the x87 does with the program's control word. Code outside
// base/ uses only what this header names (UInt128, the 128-bit integer, too), so it reads the
// same on both. The one exception is the series' own loop on the software type
// (series/kernel/software_term_run), which takes the type's inner steps from
// base/software_extended/kernel_steps.h; tests/layers/check_layers.py holds both to this.
//
// Constants: a long double literal means another format on other processors (113 bits on
// arm64), so an Extended constant is written with the suffix _ext (0x1.8p-3_ext, 0.5_ext, 3_ext),
// whose value is built from its bits at compile time. The literal must be exact in the format;
// an inexact one (0.1_ext) does not compile: write its bits in hexadecimal instead.

#include <bit>
#include <cstdint>

#include "base/extended_bits.h"
#include "base/platform_checks.h"
#include "base/software_extended/wide_integer.h"

#if defined(VADEVUZ_SOFTWARE_EXTENDED)
#include "base/software_extended.h"
#else
#include <cmath>
#endif

namespace vadevuz {

#if defined(VADEVUZ_SOFTWARE_EXTENDED)

using Extended = SoftwareExtended;

inline double ToDouble(Extended x) { return x.ToDouble(); }
inline Extended FromDouble(double x) { return Extended::FromDouble(x); }

// The bits at compile time.
constexpr Extended ExtendedConstant(std::uint16_t sign_exponent, std::uint64_t significand) {
  return Extended::FromBits(sign_exponent, significand);
}

#else

using Extended = long double;

using std::fabs;
using std::signbit;

// Quiet order: false on a NaN, invalid only on a signalling one.
inline bool IsGreater(Extended a, Extended b) { return std::isgreater(a, b); }
inline bool IsGreaterEqual(Extended a, Extended b) { return std::isgreaterequal(a, b); }
inline bool IsLess(Extended a, Extended b) { return std::isless(a, b); }
inline bool IsLessEqual(Extended a, Extended b) { return std::islessequal(a, b); }

inline double ToDouble(Extended x) { return static_cast<double>(x); }
inline Extended FromDouble(double x) { return x; }

constexpr Extended ExtendedConstant(std::uint16_t sign_exponent, std::uint64_t significand) {
  struct Bytes {
    std::uint64_t significand;
    std::uint16_t sign_exponent;
    std::uint16_t padding[3];
  };
  static_assert(sizeof(Bytes) == sizeof(long double));
  return std::bit_cast<long double>(Bytes{significand, sign_exponent, {0, 0, 0}});
}

#endif

// Classification by the bits: no flag, whatever the value.
inline bool IsNaN(Extended x) { return BitsOf(x).IsNaN(); }
inline bool IsFinite(Extended x) { return !BitsOf(x).IsSpecial(); }

// The values numeric_limits gives for the x87 format.
inline constexpr Extended kExtendedInfinity = ExtendedConstant(kExponentField, kLeadingBit);
inline constexpr Extended kExtendedQuietNaN =
    ExtendedConstant(kExponentField, kLeadingBit | kLeadingBit >> 1);
inline constexpr Extended kExtendedSignalingNaN =
    ExtendedConstant(kExponentField, kLeadingBit | kLeadingBit >> 2);
inline constexpr Extended kExtendedMax = ExtendedConstant(kExponentField - 1, ~std::uint64_t{0});
inline constexpr Extended kExtendedMinNormal = ExtendedConstant(1, kLeadingBit);
inline constexpr Extended kExtendedDenormMin = ExtendedConstant(0, 1);

namespace extended_literal {

// The literal's text, parsed into an exact value: digits * 2^binary_exponent.
struct Parsed {
  UInt128 digits = 0;
  int binary_exponent = 0;
};

consteval int DigitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (base == 16 && c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (base == 16 && c >= 'A' && c <= 'F') v = c - 'A' + 10;
  if (v < 0 || v >= base) throw "not a digit of the literal";
  return v;
}

consteval UInt128 CheckedMultiplyAdd(UInt128 a, unsigned b, unsigned c) {
  const UInt128 limit = ~UInt128{0};
  if (a > (limit - c) / b) throw "too many digits in an extended literal";
  return a * b + c;
}

// Reads "0xH.HHpE", "D.DDeE", "D": the value must be exact in binary (a decimal one is an
// integer, or its fraction a whole number of halves, quarters...).
consteval Parsed Parse(const char* s, int length) {
  int i = 0;
  const bool hex = length > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  const int base = hex ? 16 : 10;
  if (hex) i = 2;
  Parsed p;
  int fraction_digits = 0;
  bool in_fraction = false;
  for (; i < length; ++i) {
    const char c = s[i];
    if (c == '\'') continue;
    if (c == '.') {
      in_fraction = true;
      continue;
    }
    if ((hex && (c == 'p' || c == 'P')) || (!hex && (c == 'e' || c == 'E'))) break;
    p.digits = CheckedMultiplyAdd(p.digits, static_cast<unsigned>(base),
                                  static_cast<unsigned>(DigitValue(c, base)));
    if (in_fraction) ++fraction_digits;
  }
  int exponent = 0;
  if (i < length) {
    ++i;
    bool negative = false;
    if (i < length && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    if (i >= length) throw "no exponent digits";
    for (; i < length; ++i) {
      exponent = exponent * 10 + DigitValue(s[i], 10);
      if (exponent > 100000) throw "exponent out of range";
    }
    if (negative) exponent = -exponent;
  }
  if (hex) {
    p.binary_exponent = exponent - 4 * fraction_digits;
    return p;
  }
  int decimal_exponent = exponent - fraction_digits;
  if (p.digits == 0) return p;
  while (decimal_exponent < 0 && p.digits % 10 == 0) {
    p.digits /= 10;
    ++decimal_exponent;
  }
  for (; decimal_exponent > 0; --decimal_exponent) p.digits = CheckedMultiplyAdd(p.digits, 10, 0);
  // digits / 10^n = (digits / 5^n) / 2^n, exact only when 5^n divides the digits.
  for (; decimal_exponent < 0; ++decimal_exponent) {
    if (p.digits % 5 != 0) throw "inexact decimal extended literal: write its bits in hex";
    p.digits /= 5;
    --p.binary_exponent;
  }
  return p;
}

// The bits of digits * 2^binary_exponent, which must be exact in the format.
consteval ExtendedBits BitsOfExact(Parsed p) {
  if (p.digits == 0) return ExtendedBits{};
  int width = 0;
  while (width < 128 && (p.digits >> width) != 0) ++width;
  const int leading = width - 1 + p.binary_exponent;  // exponent of the leading bit
  constexpr int kMinNormal = 1 - kExponentBias;
  constexpr int kLowestBit = kMinNormal - (kSignificandBits - 1);  // of the subnormals
  // Position of the significand's lowest bit in the value's binary exponent.
  const int low = leading >= kMinNormal ? leading - (kSignificandBits - 1) : kLowestBit;
  if (leading > kExponentBias) throw "extended literal out of range";
  const int shift = p.binary_exponent - low;  // left shift of the digits into the significand
  UInt128 significand = p.digits;
  if (shift >= 0) {
    significand <<= shift;
  } else {
    if (shift <= -128 || (significand & ((UInt128{1} << -shift) - 1)) != 0)
      throw "inexact extended literal";
    significand >>= -shift;
  }
  if (significand >> kSignificandBits != 0) throw "inexact extended literal";
  const int biased = leading >= kMinNormal ? leading + kExponentBias : 0;
  return ExtendedBits{static_cast<std::uint16_t>(biased), static_cast<std::uint64_t>(significand)};
}

}  // namespace extended_literal

template <char... kText>
consteval Extended operator""_ext() {
  constexpr char text[] = {kText...};
  constexpr ExtendedBits bits =
      extended_literal::BitsOfExact(extended_literal::Parse(text, sizeof...(kText)));
  return ExtendedConstant(bits.sign_exponent, bits.significand);
}

}  // namespace vadevuz
