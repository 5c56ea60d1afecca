#include "numtext/write_real_general.h"

#include <cstring>

#include "base/extended_bits.h"
#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "numtext/scale_pow10.h"

namespace vadevuz {
namespace {

constexpr Extended kTwoTo63 = 0x1p63_ext;

// floor(log10(2) * 2^16): e2 * kLog10Of2 >> kLog10Shift is floor(e2 * log10(2)) for every
// exponent of the format.
constexpr int kLog10Of2 = 19728;
constexpr int kLog10Shift = 16;

// The digits are first computed to kIntermediateDigits, then rounded once to
// kSignificantDigits by the digit after them.
constexpr int kIntermediateDigits = 18;
constexpr int kSignificantDigits = 15;
constexpr Extended kTenTo17 = 1e17_ext;  // exact: the smallest whole number of 18 digits
constexpr Extended kTenTo18 = 1e18_ext;  // exact
static_assert(kIntermediateDigits == DecimalForm::kMaxDigits);

// Texts are fixed for decimal exponents -3..15 (0.0001 <= |value| < 10^15), else scientific.
constexpr int kLowestFixedExponent = -3;
constexpr int kHighestFixedExponent = 15;
constexpr std::size_t kLongestText = 23;  // "-1,23456789012345E-4932"

// Nearest whole number, ties to even, for 0 <= v: adding 2^63 leaves no fraction bits.
Extended NearestWhole(Extended v) {
  if (v >= kTwoTo63) return v;
  return (v + kTwoTo63) - kTwoTo63;
}

}  // namespace

DecimalForm ToDecimalForm(Extended x) {
  DecimalForm form;
  const ExtendedBits bits = BitsOf(x);
  const bool negative = bits.Negative();
  if (bits.IsSpecial()) {
    form.exponent = bits.IsInfinity() ? DecimalForm::kInfinity : DecimalForm::kNaN;
    return form;
  }
  int biased = bits.Exponent();
  ExtendedBits shifted = bits;
  if (bits.IsUnnormal()) {
    // The same value with the leading bit in place, or no value worth digits.
    if (bits.significand == 0) return form;
    while (!shifted.LeadingBitSet() && biased > 0) {
      shifted.significand <<= 1;
      --biased;
    }
  }
  if (biased == 0) return form;

  const Extended magnitude = FromBits(static_cast<std::uint16_t>(biased), shifted.significand);
  const int e2 = biased - kExponentBias;
  // floor(e2 * log10(2)) + 1; the shift floors negative products too.
  int exponent = ((e2 * kLog10Of2) >> kLog10Shift) + 1;

  Extended n = 0.0_ext;
  for (;;) {
    n = NearestWhole(ScalePow10(magnitude, kIntermediateDigits - exponent));
    if (n >= kTenTo18) {
      n = NearestWhole(n / 10.0_ext);
      ++exponent;
    }
    if (n >= kTenTo17) break;
    --exponent;
  }

  std::uint64_t whole = static_cast<std::uint64_t>(n);
  char digits[kIntermediateDigits];
  for (int i = kIntermediateDigits - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + whole % 10);
    whole /= 10;
  }

  int count = kSignificantDigits;
  if (digits[kSignificantDigits] >= '5') {
    int i = kSignificantDigits - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i < 0) {
      digits[0] = '1';
      count = 1;
      ++exponent;
    } else {
      ++digits[i];
    }
  }
  while (count > 0 && digits[count - 1] == '0') --count;

  form.exponent = static_cast<std::int16_t>(exponent);
  form.negative = negative;
  form.digit_count = count;
  std::memcpy(form.digits, digits, static_cast<std::size_t>(count));
  form.digits[count] = '\0';
  return form;
}

std::string WriteRealGeneral(Extended x) {
  DecimalForm form;
  {
    const fpu::ScopedMaskedArithmetic masked;
    form = ToDecimalForm(x);
  }
  if (form.exponent == DecimalForm::kInfinity) return "INF";
  if (form.exponent == DecimalForm::kNaN) return "NAN";
  if (form.digit_count == 0) return "0";

  const char separator = LocaleDecimalSeparator();
  const std::string_view digits(form.digits, static_cast<std::size_t>(form.digit_count));
  const int e = form.exponent;
  std::string text;
  text.reserve(kLongestText);
  if (form.negative) text += '-';
  if (e >= kLowestFixedExponent && e <= kHighestFixedExponent) {
    if (e <= 0) {
      text += '0';
      text += separator;
      text.append(static_cast<std::size_t>(-e), '0');
      text += digits;
    } else {
      const std::size_t whole = static_cast<std::size_t>(e);
      if (digits.size() <= whole) {
        text += digits;
        text.append(whole - digits.size(), '0');
      } else {
        text += digits.substr(0, whole);
        text += separator;
        text += digits.substr(whole);
      }
    }
  } else {
    text += digits[0];
    if (digits.size() > 1) {
      text += separator;
      text += digits.substr(1);
    }
    text += 'E';
    text += std::to_string(e - 1);
  }
  return text;
}

}  // namespace vadevuz
