#include "base/software_extended.h"

#include <cstring>

namespace vadevuz::software_fpu::detail {
constinit thread_local std::uint16_t sticky_flags = 0;
}  // namespace vadevuz::software_fpu::detail

namespace vadevuz {
namespace {

using software_fpu::RaiseFlags;

constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
constexpr std::uint16_t kMaxExponent = kExponentField - 1;

// True when `kept`, with `rest` the 64 bits below its last one, rounds up to nearest even: half
// an ulp is the rest's top bit. For significands without their leading bit (subnormals, a
// double's 53 bits), which RoundedSignificand does not take.
constexpr bool RoundsUp(std::uint64_t kept, std::uint64_t rest) {
  return rest > kLeadingBit || (rest == kLeadingBit && (kept & 1) != 0);
}

// A finite value as sign, an exponent that may leave the field's range and a significand;
// value = significand * 2^(exponent - kExponentBias - 63).
struct Unpacked {
  bool negative;
  int exponent;
  std::uint64_t significand;
};

SoftwareExtended Infinity(bool negative) {
  return SoftwareExtended::FromBits(
      static_cast<std::uint16_t>(kExponentField | (negative ? kSignBit : 0)), kLeadingBit);
}
SoftwareExtended Zero(bool negative) {
  return SoftwareExtended::FromBits(negative ? kSignBit : 0, 0);
}
// What an invalid operation gives: the x87's default NaN.
SoftwareExtended DefaultNaN() {
  return SoftwareExtended::FromBits(kSignBit | kExponentField, kLeadingBit | kQuietBit);
}

bool IsSignalling(const ExtendedBits& x) { return x.IsNaN() && (x.significand & kQuietBit) == 0; }

// The NaN an operation on NaNs gives: of two NaNs the one with the larger significand (a
// quiet one beats a signalling one), on a tie the positive one; quieted; invalid when any
// operand signals.
SoftwareExtended PropagateNaN(const ExtendedBits& a, const ExtendedBits& b) {
  if (IsSignalling(a) || IsSignalling(b)) RaiseFlags(software_fpu::kInvalidFlag);
  const ExtendedBits* winner = &a;
  if (!a.IsNaN()) {
    winner = &b;
  } else if (b.IsNaN()) {
    if (b.significand > a.significand || (b.significand == a.significand && !b.Negative()))
      winner = &b;
  }
  return SoftwareExtended::FromBits(winner->sign_exponent, winner->significand | kQuietBit);
}

// A finite nonzero value with its significand's leading bit at the top (subnormals shifted up,
// their exponent below 1).
Unpacked Normalized(const ExtendedBits& x) {
  if (x.Exponent() != 0) return {x.Negative(), x.Exponent(), x.significand};
  const int shift = __builtin_clzll(x.significand);
  return {x.Negative(), 1 - shift, x.significand << shift};
}

int CountLeadingZeros(UInt128 bits) {
  const auto high = static_cast<std::uint64_t>(bits >> 64);
  if (high != 0) return __builtin_clzll(high);
  return 64 + __builtin_clzll(static_cast<std::uint64_t>(bits));
}

void RaiseDenormalIfSubnormal(const ExtendedBits& a, const ExtendedBits& b) {
  if (a.IsSubnormal() || b.IsSubnormal()) RaiseFlags(software_fpu::kDenormalFlag);
}

// a + b with b's sign flipped when `subtract`.
SoftwareExtended AddSigned(SoftwareExtended x, SoftwareExtended y, bool subtract) {
  const ExtendedBits a = x.Bits();
  ExtendedBits b = y.Bits();
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  if (subtract) b.sign_exponent ^= kSignBit;
  RaiseDenormalIfSubnormal(a, b);
  if (a.IsInfinity() || b.IsInfinity()) {
    if (a.IsInfinity() && b.IsInfinity() && a.Negative() != b.Negative()) {
      RaiseFlags(software_fpu::kInvalidFlag);
      return DefaultNaN();
    }
    return Infinity(a.IsInfinity() ? a.Negative() : b.Negative());
  }
  if (b.IsZero()) {
    // -0 + -0 is -0; every other sum of zeros is +0 when rounding to nearest.
    if (a.IsZero()) return Zero(a.Negative() && b.Negative());
    return x;
  }
  if (a.IsZero()) return SoftwareExtended::FromBits(b.sign_exponent, b.significand);

  // Subnormals count with exponent 1 and stay unnormalized: their sums are exact.
  const int ea = a.Exponent() == 0 ? 1 : a.Exponent();
  const int eb = b.Exponent() == 0 ? 1 : b.Exponent();
  const bool a_larger = ea > eb || (ea == eb && a.significand >= b.significand);
  const ExtendedBits& big = a_larger ? a : b;
  const ExtendedBits& small = a_larger ? b : a;
  const int exponent = a_larger ? ea : eb;
  // The larger significand at bits 126..63: a carry fits, and 63 guard bits lie below it.
  const UInt128 big_bits = UInt128{big.significand} << 63;
  const UInt128 small_bits =
      ShiftRightJam(UInt128{small.significand} << 63, a_larger ? ea - eb : eb - ea);
  UInt128 sum;
  if (big.Negative() == small.Negative()) {
    sum = big_bits + small_bits;
  } else {
    sum = big_bits - small_bits;
    if (sum == 0) return Zero(false);  // x - x is +0 when rounding to nearest
  }
  const int shift = CountLeadingZeros(sum);
  sum <<= shift;
  return software_fpu::detail::RoundPack(big.Negative(), exponent + 1 - shift,
                                         static_cast<std::uint64_t>(sum >> 64),
                                         static_cast<std::uint64_t>(sum));
}

}  // namespace

SoftwareExtended software_fpu::detail::RoundPackAnyExponent(bool negative, int exponent,
                                                            std::uint64_t significand,
                                                            std::uint64_t rest) {
  const std::uint16_t sign = negative ? kSignBit : 0;
  if (exponent < 1) {
    // Tiny after rounding unless rounding the 64 bits with an unbounded exponent would carry
    // into the smallest normal exponent.
    const bool tiny = exponent < 0 || significand != ~std::uint64_t{0} || rest < kLeadingBit;
    const UInt128 bits = ShiftRightJam((UInt128{significand} << 64) | rest, 1 - exponent);
    significand = static_cast<std::uint64_t>(bits >> 64);
    rest = static_cast<std::uint64_t>(bits);
    if (RoundsUp(significand, rest)) ++significand;
    if (rest != 0) RaiseFlags(tiny ? kPrecisionFlag | kUnderflowFlag : kPrecisionFlag);
    // A carry into the leading bit is the smallest normal, exponent field 1.
    return SoftwareExtended::FromBits(static_cast<std::uint16_t>(sign | (significand >> 63)),
                                      significand);
  }
  significand = RoundedSignificand(significand, rest, exponent);
  if (exponent > kMaxExponent) {
    RaiseFlags(kOverflowFlag | kPrecisionFlag);
    return Infinity(negative);
  }
  if (rest != 0) RaiseFlags(kPrecisionFlag);
  return SoftwareExtended::FromBits(static_cast<std::uint16_t>(sign | exponent), significand);
}

SoftwareExtended software_fpu::detail::Add(SoftwareExtended a, SoftwareExtended b, bool subtract) {
  return AddSigned(a, b, subtract);
}

SoftwareExtended software_fpu::detail::Multiply(SoftwareExtended x, SoftwareExtended y) {
  const ExtendedBits a = x.Bits();
  const ExtendedBits b = y.Bits();
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  RaiseDenormalIfSubnormal(a, b);
  const bool negative = a.Negative() != b.Negative();
  if (a.IsInfinity() || b.IsInfinity()) {
    if (a.IsZero() || b.IsZero()) {
      RaiseFlags(software_fpu::kInvalidFlag);
      return DefaultNaN();
    }
    return Infinity(negative);
  }
  if (a.IsZero() || b.IsZero()) return Zero(negative);
  const Unpacked na = Normalized(a);
  const Unpacked nb = Normalized(b);
  UInt128 product = UInt128{na.significand} * nb.significand;
  int exponent = na.exponent + nb.exponent - kExponentBias + 1;
  if ((product >> 127) == 0) {
    product <<= 1;
    --exponent;
  }
  return software_fpu::detail::RoundPack(negative, exponent,
                                         static_cast<std::uint64_t>(product >> 64),
                                         static_cast<std::uint64_t>(product));
}

SoftwareExtended operator/(SoftwareExtended x, SoftwareExtended y) {
  const ExtendedBits a = x.Bits();
  const ExtendedBits b = y.Bits();
  if (a.IsNaN() || b.IsNaN()) return PropagateNaN(a, b);
  const bool negative = a.Negative() != b.Negative();
  if (b.IsZero() && !a.IsZero() && !a.IsInfinity()) {
    // Division by zero is flagged alone, even for a subnormal dividend.
    RaiseFlags(software_fpu::kZeroDivideFlag);
    return Infinity(negative);
  }
  RaiseDenormalIfSubnormal(a, b);
  if (a.IsInfinity()) {
    if (b.IsInfinity()) {
      RaiseFlags(software_fpu::kInvalidFlag);
      return DefaultNaN();
    }
    return Infinity(negative);
  }
  if (b.IsInfinity()) return Zero(negative);
  if (a.IsZero() && b.IsZero()) {
    RaiseFlags(software_fpu::kInvalidFlag);
    return DefaultNaN();
  }
  if (a.IsZero()) return Zero(negative);
  const Unpacked na = Normalized(a);
  const Unpacked nb = Normalized(b);
  // floor(A * 2^64 / B), 64 or 65 bits, and one more quotient bit from the remainder when 64.
  const UInt128 numerator = UInt128{na.significand} << 64;
  const UInt128 quotient = numerator / nb.significand;
  const auto remainder = static_cast<std::uint64_t>(numerator % nb.significand);
  std::uint64_t significand;
  std::uint64_t rest;
  int exponent = na.exponent - nb.exponent + kExponentBias;
  if ((quotient >> 64) != 0) {
    significand = static_cast<std::uint64_t>(quotient >> 1);
    rest = (static_cast<std::uint64_t>(quotient) & 1 ? kLeadingBit : 0) | (remainder != 0);
  } else {
    significand = static_cast<std::uint64_t>(quotient);
    const UInt128 twice = UInt128{remainder} << 1;
    const bool half = twice >= nb.significand;
    rest = (half ? kLeadingBit : 0) | (twice != (half ? UInt128{nb.significand} : 0));
    --exponent;
  }
  return software_fpu::detail::RoundPack(negative, exponent, significand, rest);
}

software_fpu::detail::Order software_fpu::detail::Compare(SoftwareExtended x, SoftwareExtended y,
                                                          bool signalling) {
  const ExtendedBits a = x.Bits();
  const ExtendedBits b = y.Bits();
  if (a.IsNaN() || b.IsNaN()) {
    if (signalling || IsSignalling(a) || IsSignalling(b)) RaiseFlags(kInvalidFlag);
    return Order::kUnordered;
  }
  RaiseDenormalIfSubnormal(a, b);
  if (a.IsZero() && b.IsZero()) return Order::kEqual;
  if (a.Negative() != b.Negative()) return a.Negative() ? Order::kLess : Order::kGreater;
  // Same sign: the magnitudes order as (exponent, significand) does for every pattern the
  // arithmetic produces (subnormals have exponent 0 and leading bit clear).
  const auto magnitude_a = (UInt128{a.Exponent()} << 64) | a.significand;
  const auto magnitude_b = (UInt128{b.Exponent()} << 64) | b.significand;
  if (magnitude_a == magnitude_b) return Order::kEqual;
  return (magnitude_a < magnitude_b) != a.Negative() ? Order::kLess : Order::kGreater;
}

namespace {

constexpr std::uint64_t kIntegerIndefinite = std::uint64_t{1} << 63;

// The value truncated toward zero as a 64-bit two's complement integer, as the x87 stores it
// with rounding toward zero: precision when inexact, the integer indefinite with invalid when
// it does not fit (NaN and infinity too).
std::uint64_t TruncateToInt64(const ExtendedBits& x) {
  if (x.IsSpecial()) {
    RaiseFlags(software_fpu::kInvalidFlag);
    return kIntegerIndefinite;
  }
  if (x.IsZero()) return 0;
  // value = significand * 2^(exponent - kExponentBias - 63): integer part by a right shift.
  const int shift = kExponentBias + 63 - (x.Exponent() == 0 ? 1 : x.Exponent());
  std::uint64_t magnitude;
  bool inexact;
  if (shift >= 64) {
    magnitude = 0;
    inexact = true;
  } else if (shift > 0) {
    magnitude = x.significand >> shift;
    inexact = (x.significand << (64 - shift)) != 0;
  } else if (shift == 0) {
    magnitude = x.significand;
    inexact = false;
  } else {
    RaiseFlags(software_fpu::kInvalidFlag);
    return kIntegerIndefinite;
  }
  // |value| up to 2^63 - 1, and -2^63 itself.
  if (magnitude > (x.Negative() ? kIntegerIndefinite : kIntegerIndefinite - 1)) {
    RaiseFlags(software_fpu::kInvalidFlag);
    return kIntegerIndefinite;
  }
  if (inexact) RaiseFlags(software_fpu::kPrecisionFlag);
  return x.Negative() ? std::uint64_t{0} - magnitude : magnitude;
}

}  // namespace

SoftwareExtended::operator std::int64_t() const {
  return static_cast<std::int64_t>(TruncateToInt64(Bits()));
}

SoftwareExtended::operator std::uint64_t() const {
  // As GCC converts on the x87: a signalling compare with 2^63, then values from 2^63 on less
  // 2^63 converted as signed, with the top bit flipped back.
  const SoftwareExtended two_to_63 = FromBits(kExponentBias + 63, kLeadingBit);
  if (*this >= two_to_63) {
    return TruncateToInt64((*this - two_to_63).Bits()) ^ kLeadingBit;
  }
  return TruncateToInt64(Bits());
}

namespace {

constexpr int kDoubleBias = 1023;
constexpr int kDoubleFractionBits = 52;
constexpr std::uint64_t kDoubleFraction = (std::uint64_t{1} << kDoubleFractionBits) - 1;
constexpr std::uint64_t kDoubleExponentField = 0x7FF;
constexpr std::uint64_t kDoubleQuietBit = std::uint64_t{1} << 51;

double DoubleFromBits(std::uint64_t bits) {
  double value;
  static_assert(sizeof value == sizeof bits);
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

SoftwareExtended SoftwareExtended::FromDouble(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const auto sign = static_cast<std::uint16_t>(bits >> 63 ? kSignBit : 0);
  const auto field = static_cast<int>((bits >> kDoubleFractionBits) & kDoubleExponentField);
  const std::uint64_t fraction = bits & kDoubleFraction;
  if (field == kDoubleExponentField) {
    if (fraction == 0) return FromBits(sign | kExponentField, kLeadingBit);
    if ((fraction & kDoubleQuietBit) == 0) RaiseFlags(software_fpu::kInvalidFlag);
    return FromBits(sign | kExponentField, kLeadingBit | kQuietBit | (fraction << 11));
  }
  if (field == 0) {
    if (fraction == 0) return FromBits(sign, 0);
    RaiseFlags(software_fpu::kDenormalFlag);
    const int shift = __builtin_clzll(fraction);
    // fraction * 2^-1074, its leading bit moved to the top.
    return FromBits(static_cast<std::uint16_t>(sign | (kExponentBias + 63 - 1074 - shift)),
                    fraction << shift);
  }
  return FromBits(static_cast<std::uint16_t>(sign | (field - kDoubleBias + kExponentBias)),
                  kLeadingBit | (fraction << 11));
}

double SoftwareExtended::ToDouble() const {
  const ExtendedBits x = Bits();
  const std::uint64_t sign = x.Negative() ? std::uint64_t{1} << 63 : 0;
  constexpr std::uint64_t kInfinity = kDoubleExponentField << kDoubleFractionBits;
  if (x.IsSpecial()) {
    if (x.IsInfinity()) return DoubleFromBits(sign | kInfinity);
    if ((x.significand & kQuietBit) == 0) RaiseFlags(software_fpu::kInvalidFlag);
    return DoubleFromBits(sign | kInfinity | kDoubleQuietBit |
                          ((x.significand >> 11) & kDoubleFraction));
  }
  if (x.IsZero()) return DoubleFromBits(sign);
  // value = significand * 2^(e - 63), e unbiased. A double keeps 53 bits from e = -1022 on,
  // fewer below.
  const Unpacked n = Normalized(x);
  const int e = n.exponent - kExponentBias;
  constexpr int kMinNormal = 1 - kDoubleBias;
  const int dropped = 11 + (e < kMinNormal ? kMinNormal - e : 0);
  const UInt128 bits = ShiftRightJam(UInt128{n.significand} << 64, dropped);
  std::uint64_t kept = static_cast<std::uint64_t>(bits >> 64);
  const auto rest = static_cast<std::uint64_t>(bits);
  if (RoundsUp(kept, rest)) ++kept;
  std::uint16_t flags = rest != 0 ? software_fpu::kPrecisionFlag : 0;
  std::uint64_t magnitude;
  if (e < kMinNormal) {
    // Tiny after rounding unless 53 bits rounded with an unbounded exponent reach 2^-1022.
    const bool tiny = e < kMinNormal - 1 || (n.significand >> 11) != (std::uint64_t{1} << 53) - 1 ||
                      (n.significand << 53) < kLeadingBit;
    if (flags && tiny) flags |= software_fpu::kUnderflowFlag;
    magnitude = kept;  // a carry to 2^52 is the smallest normal's exponent field
  } else {
    int field = e + kDoubleBias;
    if (kept >> 53) {
      kept >>= 1;
      ++field;
    }
    if (field >= static_cast<int>(kDoubleExponentField)) {
      RaiseFlags(software_fpu::kOverflowFlag | software_fpu::kPrecisionFlag);
      return DoubleFromBits(sign | kInfinity);
    }
    magnitude = (std::uint64_t(field) << kDoubleFractionBits) | (kept & kDoubleFraction);
  }
  if (flags) RaiseFlags(flags);
  return DoubleFromBits(sign | magnitude);
}

}  // namespace vadevuz
