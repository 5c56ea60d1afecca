// Conversions to and from integers and doubles.

#include <cstring>

#include "base/software_extended/operation_parts.h"

namespace vadevuz {

using namespace software_fpu::detail;
using software_fpu::Parts;
using software_fpu::RaiseFlags;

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
  const Parts n = Normalized(x);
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
