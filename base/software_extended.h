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
// - a subnormal operand of an operation or a compare sets the denormal-operand flag, except
//   beside a NaN and when divided by zero (zero-divide alone), as on the x87.
// Left out, because the program never computes with them: pseudo-denormals, unnormals,
// pseudo-NaNs and pseudo-infinities as operands (their results are unspecified here), other
// precision controls (24- and 53-bit significands), other rounding directions, and unmasked
// exceptions (nothing traps).

#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>

#include "base/extended_bits.h"
#include "base/software_extended/significand_rounding.h"
#include "base/software_extended/status_flags.h"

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

  friend inline SoftwareExtended operator+(SoftwareExtended a, SoftwareExtended b);
  friend inline SoftwareExtended operator-(SoftwareExtended a, SoftwareExtended b);
  friend inline SoftwareExtended operator*(SoftwareExtended a, SoftwareExtended b);
  friend SoftwareExtended operator/(SoftwareExtended a, SoftwareExtended b);
  SoftwareExtended& operator+=(SoftwareExtended b) { return *this = *this + b; }
  SoftwareExtended& operator-=(SoftwareExtended b) { return *this = *this - b; }
  SoftwareExtended& operator*=(SoftwareExtended b) { return *this = *this * b; }
  SoftwareExtended& operator/=(SoftwareExtended b) { return *this = *this / b; }

  // The sign flipped, whatever the value (NaNs too): no flag.
  constexpr SoftwareExtended operator-() const {
    return FromBits(static_cast<std::uint16_t>(sign_exponent_ ^ kSignBit), significand_);
  }

  // Quiet equality (fucomi): false on any NaN; invalid only on a signalling NaN. +0 == -0.
  friend inline bool operator==(SoftwareExtended a, SoftwareExtended b);
  // Signalling order (fcomi, what GCC emits for long double): false on any NaN, with invalid.
  friend inline bool operator<(SoftwareExtended a, SoftwareExtended b);
  friend inline bool operator<=(SoftwareExtended a, SoftwareExtended b);
  friend bool operator>(SoftwareExtended a, SoftwareExtended b) { return b < a; }
  friend bool operator>=(SoftwareExtended a, SoftwareExtended b) { return b <= a; }

  // Truncated toward zero, as GCC's code converts a long double on the x87: inexact sets
  // precision; a subnormal sets no denormal flag. Out of range (and NaN) gives the integer
  // indefinite with invalid. The unsigned one first compares with 2^63 as GCC's code does
  // (so a subnormal also sets denormal there) and converts values from 2^63 on less 2^63.
  // C++ leaves out-of-range conversions undefined: only those in range match the hardware.
  explicit operator std::int64_t() const;
  explicit operator std::uint64_t() const;

  // Rounded to nearest double, as the x87 stores a double: precision, underflow (inexact and
  // tiny after rounding to 53 bits) and overflow as the store sets them, no denormal flag; a
  // NaN keeps its top significand bits, quieted (invalid on a signalling one).
  double ToDouble() const;

 private:
  // Same order as the x87's 10 bytes in memory: significand, then sign and exponent.
  std::uint64_t significand_ = 0;
  std::uint16_t sign_exponent_ = 0;
};

// Copied as bytes like long double: the 10 bytes of the layout first, then padding.
static_assert(std::is_trivially_copyable_v<SoftwareExtended>);
static_assert(sizeof(SoftwareExtended) == 16);

// Quiet order, as std::isgreater and its kin: false on any NaN; invalid only on a signalling
// NaN, as the x87's unordered compare raises it.
inline bool IsGreater(SoftwareExtended a, SoftwareExtended b);
inline bool IsGreaterEqual(SoftwareExtended a, SoftwareExtended b);
inline bool IsLess(SoftwareExtended a, SoftwareExtended b);
inline bool IsLessEqual(SoftwareExtended a, SoftwareExtended b);

// The fields as they are: no flag.
constexpr ExtendedBits BitsOf(SoftwareExtended x) { return x.Bits(); }
constexpr ExtendedBits ConstantBits(SoftwareExtended x) { return x.Bits(); }

#if defined(VADEVUZ_SOFTWARE_EXTENDED)
// The reals of this build, from their fields.
constexpr SoftwareExtended FromBits(std::uint16_t sign_exponent, std::uint64_t significand) {
  return SoftwareExtended::FromBits(sign_exponent, significand);
}
#endif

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

// The common case inline: finite normal operands; everything else in the complete operations
// in base/software_extended/, one file per family of operations.
namespace software_fpu::detail {

SoftwareExtended Add(SoftwareExtended a, SoftwareExtended b, bool subtract);
SoftwareExtended Multiply(SoftwareExtended a, SoftwareExtended b);

enum class Order { kLess, kEqual, kGreater, kUnordered };
// The order of a and b as the x87's compares find it: a NaN is unordered and raises invalid
// when it signals or when the compare is a signalling one; a subnormal operand raises
// denormal.
Order Compare(SoftwareExtended a, SoftwareExtended b, bool signalling);

// (significand + rest / 2^64) * 2^(exponent - kExponentBias - 63), the significand's leading
// bit set and any nonzero bits lost below `rest` kept in its lowest bit, rounded once to nearest
// even into the format: denormalized below the normal range, infinity past the largest finite
// value. Sets precision, underflow and overflow as the x87 does with them masked: underflow when
// the result is inexact and tiny after rounding. Every operation ends in RoundPack, below, whose
// normal range is inline; this is its half for the rest.
SoftwareExtended RoundPackAnyExponent(bool negative, int exponent, std::uint64_t significand,
                                      std::uint64_t rest);

[[gnu::always_inline]] inline SoftwareExtended RoundPack(bool negative, int exponent,
                                                         std::uint64_t significand,
                                                         std::uint64_t rest) {
  if (NormalExponent(static_cast<unsigned>(exponent))) [[likely]] {
    int rounded_exponent = exponent;
    const std::uint64_t rounded = RoundedSignificand(significand, rest, rounded_exponent);
    if (NormalExponent(static_cast<unsigned>(rounded_exponent))) [[likely]] {
      // Precision is usually raised already: test the flag first.
      if ((sticky_flags & kPrecisionFlag) == 0 && rest != 0) sticky_flags |= kPrecisionFlag;
      return SoftwareExtended::FromBits(
          static_cast<std::uint16_t>((negative ? kSignBit : 0) | rounded_exponent), rounded);
    }
  }
  return RoundPackAnyExponent(negative, exponent, significand, rest);
}

[[gnu::always_inline]] inline Order CompareInline(SoftwareExtended a, SoftwareExtended b,
                                                  bool signalling) {
  const unsigned ea = a.SignExponent() & kExponentField;
  const unsigned eb = b.SignExponent() & kExponentField;
  if (NormalExponent(ea) && NormalExponent(eb)) {
    const bool negative = signbit(a);
    if (negative != signbit(b)) return negative ? Order::kLess : Order::kGreater;
    const UInt128 magnitude_a = MagnitudeKey(ea, a.Significand());
    const UInt128 magnitude_b = MagnitudeKey(eb, b.Significand());
    if (magnitude_a == magnitude_b) return Order::kEqual;
    return (magnitude_a < magnitude_b) != negative ? Order::kLess : Order::kGreater;
  }
  return Compare(a, b, signalling);
}

[[gnu::always_inline]] inline SoftwareExtended AddInline(SoftwareExtended a, SoftwareExtended b,
                                                         bool subtract) {
  const unsigned ea = a.SignExponent() & kExponentField;
  const unsigned eb = b.SignExponent() & kExponentField;
  if (NormalExponent(ea) && NormalExponent(eb)) {
    const auto sign_b =
        static_cast<std::uint16_t>((b.SignExponent() ^ (subtract ? kSignBit : 0)) & kSignBit);
    const auto sign_a = static_cast<std::uint16_t>(a.SignExponent() & kSignBit);
    // The larger magnitude first.
    const bool b_larger = ea < eb || (ea == eb && a.Significand() < b.Significand());
    const unsigned e_big = b_larger ? eb : ea;
    const unsigned distance = b_larger ? eb - ea : ea - eb;
    const std::uint64_t big = b_larger ? b.Significand() : a.Significand();
    const std::uint64_t small = b_larger ? a.Significand() : b.Significand();
    const std::uint16_t sign = b_larger ? sign_b : sign_a;
    int exponent = static_cast<int>(e_big);
    std::uint64_t high;
    std::uint64_t low;
    if (AddMagnitudes(big, small, static_cast<int>(distance), sign_a != sign_b, exponent, high,
                      low)) {
      return RoundPack(sign != 0, exponent, high, low);
    }
  }
  return Add(a, b, subtract);
}

}  // namespace software_fpu::detail

[[gnu::always_inline]] inline bool operator==(SoftwareExtended a, SoftwareExtended b) {
  return software_fpu::detail::CompareInline(a, b, false) == software_fpu::detail::Order::kEqual;
}
[[gnu::always_inline]] inline bool operator<(SoftwareExtended a, SoftwareExtended b) {
  return software_fpu::detail::CompareInline(a, b, true) == software_fpu::detail::Order::kLess;
}
[[gnu::always_inline]] inline bool operator<=(SoftwareExtended a, SoftwareExtended b) {
  using software_fpu::detail::Order;
  const Order order = software_fpu::detail::CompareInline(a, b, true);
  return order == Order::kLess || order == Order::kEqual;
}
[[gnu::always_inline]] inline bool IsGreater(SoftwareExtended a, SoftwareExtended b) {
  return software_fpu::detail::CompareInline(a, b, false) == software_fpu::detail::Order::kGreater;
}
[[gnu::always_inline]] inline bool IsGreaterEqual(SoftwareExtended a, SoftwareExtended b) {
  using software_fpu::detail::Order;
  const Order order = software_fpu::detail::CompareInline(a, b, false);
  return order == Order::kGreater || order == Order::kEqual;
}
inline bool IsLess(SoftwareExtended a, SoftwareExtended b) { return IsGreater(b, a); }
inline bool IsLessEqual(SoftwareExtended a, SoftwareExtended b) { return IsGreaterEqual(b, a); }

[[gnu::always_inline]] inline SoftwareExtended operator+(SoftwareExtended a, SoftwareExtended b) {
  return software_fpu::detail::AddInline(a, b, false);
}

[[gnu::always_inline]] inline SoftwareExtended operator-(SoftwareExtended a, SoftwareExtended b) {
  return software_fpu::detail::AddInline(a, b, true);
}

[[gnu::always_inline]] inline SoftwareExtended operator*(SoftwareExtended a, SoftwareExtended b) {
  const unsigned ea = a.SignExponent() & kExponentField;
  const unsigned eb = b.SignExponent() & kExponentField;
  if (NormalExponent(ea) && NormalExponent(eb)) {
    std::uint64_t high;
    std::uint64_t low;
    WideProduct(a.Significand(), b.Significand(), high, low);
    // Shifted left by one when its top bit is clear, by a select (the loops' steps, in
    // NormalizedProduct, branch instead).
    const std::uint64_t top = high >> 63;
    const std::uint64_t shifted_high = (high << 1) | (low >> 63);
    const std::uint64_t shifted_low = low << 1;
    high = top != 0 ? high : shifted_high;
    low = top != 0 ? low : shifted_low;
    const int exponent = static_cast<int>(ea + eb + top) - kExponentBias;
    const auto sign = static_cast<std::uint16_t>((a.SignExponent() ^ b.SignExponent()) & kSignBit);
    return software_fpu::detail::RoundPack(sign != 0, exponent, high, low);
  }
  return software_fpu::detail::Multiply(a, b);
}

}  // namespace vadevuz
