#pragma once
// The 80-bit extended format computed in software, rounded exactly as the x87 rounds it under
// the program's control word, with the x87's sticky exception flags kept per thread.
//
// A value has the x87's layout: a sign bit, a 15-bit exponent biased by 16383 and a 64-bit
// significand whose top bit is the explicit integer bit. Arithmetic follows the x87 with
// 64-bit significands, rounding to nearest with ties to even and every exception masked:
// - each result is the exact result rounded once; a result below the normal range is
//   denormalized and rounded once (tininess is detected after rounding, as the x87 detects it;
//   underflow is flagged, with it masked, only when the tiny result is also inexact);
// - a result past the largest finite value is infinity, with overflow and precision;
// - a finite nonzero divided by zero is infinity with zero-divide;
// - invalid operations (inf - inf, 0 * inf, 0 / 0, inf / inf, a signalling NaN operand) give
//   the default NaN: sign set, significand 0xC000000000000000;
// - NaN operands come back quieted; of two NaNs, the one with the larger significand wins
//   (on equal significands, the one with the sign bit clear);
// - a subnormal operand sets the denormal-operand flag.
// Left out, because the program never computes with them: pseudo-denormals, unnormals,
// pseudo-NaNs and pseudo-infinities as operands (their results are unspecified here), other
// precision controls (24- and 53-bit significands), other rounding directions, and unmasked
// exceptions (nothing traps).

#include <concepts>
#include <cstdint>

#include "base/extended_bits.h"

namespace vadevuz::software_fpu {

// The exception flags at the x87 status word's bit positions.
inline constexpr std::uint16_t kInvalidFlag = 0x0001;
inline constexpr std::uint16_t kDenormalFlag = 0x0002;
inline constexpr std::uint16_t kZeroDivideFlag = 0x0004;
inline constexpr std::uint16_t kOverflowFlag = 0x0008;
inline constexpr std::uint16_t kUnderflowFlag = 0x0010;
inline constexpr std::uint16_t kPrecisionFlag = 0x0020;
inline constexpr std::uint16_t kAllFlags = 0x003F;

// This thread's sticky flags: set by the operations below, cleared only by ClearStatusFlags().
std::uint16_t StatusFlags();
void ClearStatusFlags();
// Sets `flags` (bits of kAllFlags) in this thread's sticky flags.
void RaiseFlags(std::uint16_t flags);

}  // namespace vadevuz::software_fpu

namespace vadevuz {

class SoftwareExtended {
 public:
  // +0.
  constexpr SoftwareExtended() = default;

  static constexpr SoftwareExtended FromBits(std::uint16_t sign_exponent,
                                             std::uint64_t significand) {
    SoftwareExtended x;
    x.significand_ = significand;
    x.sign_exponent_ = sign_exponent;
    return x;
  }
  constexpr std::uint16_t SignExponent() const { return sign_exponent_; }
  constexpr std::uint64_t Significand() const { return significand_; }
  constexpr ExtendedBits Bits() const { return ExtendedBits{sign_exponent_, significand_}; }

  // Exact, as the x87 loads an integer: no flag.
  constexpr SoftwareExtended(std::int32_t value) : SoftwareExtended(std::int64_t{value}) {}
  constexpr SoftwareExtended(std::int64_t value);
  constexpr SoftwareExtended(std::uint64_t value);
  // Any other integer type, through the 64-bit constructor of its signedness.
  template <std::signed_integral T>
  constexpr SoftwareExtended(T value) : SoftwareExtended(static_cast<std::int64_t>(value)) {}
  template <std::unsigned_integral T>
  constexpr SoftwareExtended(T value) : SoftwareExtended(static_cast<std::uint64_t>(value)) {}

  // The double's value, as the x87 loads a double: exact; a subnormal double sets the
  // denormal-operand flag, a signalling NaN is quieted with invalid.
  static SoftwareExtended FromDouble(double value);

  friend SoftwareExtended operator+(SoftwareExtended a, SoftwareExtended b);
  friend SoftwareExtended operator-(SoftwareExtended a, SoftwareExtended b);
  friend SoftwareExtended operator*(SoftwareExtended a, SoftwareExtended b);
  friend SoftwareExtended operator/(SoftwareExtended a, SoftwareExtended b);
  SoftwareExtended& operator+=(SoftwareExtended b) { return *this = *this + b; }
  SoftwareExtended& operator-=(SoftwareExtended b) { return *this = *this - b; }
  SoftwareExtended& operator*=(SoftwareExtended b) { return *this = *this * b; }
  SoftwareExtended& operator/=(SoftwareExtended b) { return *this = *this / b; }

  // The sign flipped, whatever the value (NaNs too): no flag.
  constexpr SoftwareExtended operator-() const {
    return FromBits(static_cast<std::uint16_t>(sign_exponent_ ^ kSignBit), significand_);
  }

  // Quiet equality: false on any NaN; invalid only on a signalling NaN. +0 == -0.
  friend bool operator==(SoftwareExtended a, SoftwareExtended b);
  // Signalling order: false on any NaN, with invalid.
  friend bool operator<(SoftwareExtended a, SoftwareExtended b);
  friend bool operator<=(SoftwareExtended a, SoftwareExtended b);
  friend bool operator>(SoftwareExtended a, SoftwareExtended b) { return b < a; }
  friend bool operator>=(SoftwareExtended a, SoftwareExtended b) { return b <= a; }

  // Truncated toward zero, as C++ converts a long double on the x87: inexact sets precision;
  // out of range (and NaN) gives the integer indefinite with invalid.
  explicit operator std::int64_t() const;
  explicit operator std::uint64_t() const;

  // Rounded to nearest double, as the x87 stores a double: precision, underflow (a tiny,
  // inexact result) and overflow as the store sets them; a NaN keeps its top significand bits,
  // quieted (invalid on a signalling one).
  double ToDouble() const;

 private:
  // Same order as the x87's 10 bytes in memory: significand, then sign and exponent.
  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

// Quiet order, as std::isgreater and its kin: false on any NaN; invalid only on a signalling
// NaN, as the x87's unordered compare raises it.
bool IsGreater(SoftwareExtended a, SoftwareExtended b);
bool IsGreaterEqual(SoftwareExtended a, SoftwareExtended b);
bool IsLess(SoftwareExtended a, SoftwareExtended b);
bool IsLessEqual(SoftwareExtended a, SoftwareExtended b);

// The sign cleared, whatever the value: no flag.
constexpr SoftwareExtended fabs(SoftwareExtended x) {
  return SoftwareExtended::FromBits(static_cast<std::uint16_t>(x.SignExponent() & kExponentField),
                                    x.Significand());
}
constexpr bool signbit(SoftwareExtended x) { return (x.SignExponent() & kSignBit) != 0; }

// An integer's exact value: the leading one moved to the top bit, the exponent counted.
constexpr SoftwareExtended::SoftwareExtended(std::uint64_t value) {
  if (value == 0) return;
  const int shift = __builtin_clzll(value);
  significand_ = value << shift;
  sign_exponent_ = static_cast<std::uint16_t>(kExponentBias + 63 - shift);
}

constexpr SoftwareExtended::SoftwareExtended(std::int64_t value)
    : SoftwareExtended(value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value)
                                 : static_cast<std::uint64_t>(value)) {
  if (value < 0) sign_exponent_ |= kSignBit;
}

}  // namespace vadevuz
