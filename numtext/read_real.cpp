/*
 * Turns a decimal text into an extended value: the digits build one whole number, the fraction's
 * length and the written exponent combine into one power of ten, and ScalePow10 applies it once.
 * The separator is fetched once, so it stays the same throughout a call. Overflow is looked for
 * only after the scaling.
 */
#include "numtext/read_real.h"

#include <cstdint>

#include "base/errors.h"
#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "numtext/scale_pow10.h"

namespace vadevuz {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The exponent digit that takes its value to this or more is the last one read.
constexpr int kExponentCutOff = 500;

}  // namespace

Extended ReadReal(std::string_view text) {
  const char separator = LocaleDecimalSeparator();
  const fpu::ScopedMaskedArithmetic masked;
  const auto invalid = [text] { RaiseConvertError(MessageId::InvalidFloat, text); };

  std::size_t i = 0;
  const std::size_t end = text.size();
  const auto skip_blanks = [&] {
    while (i < end && text[i] == ' ') ++i;
  };

  skip_blanks();
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  const std::size_t body = i;
  Extended a = 0.0_ext;
  std::int64_t exponent = 0;
  const auto accumulate = [&] {
    a *= 10.0_ext;
    a += static_cast<Extended>(text[i] - '0');
    ++i;
  };
  while (i < end && IsDigit(text[i])) accumulate();
  if (i < end && text[i] == separator) {
    ++i;
    while (i < end && IsDigit(text[i])) {
      accumulate();
      // 1.25E3 gives a = 125 and exponent -2, then -2 + 3 = 1, so 1250.
      --exponent;
    }
  }
  // Fails only when neither a digit nor a separator was read; a separator alone reads as zero.
  if (i == body) invalid();

  if (i < end && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    bool exponent_negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) {
      exponent_negative = text[i] == '-';
      ++i;
    }
    int v = 0;
    // A v of 499 may take one more digit, so it ends at 4999 at most and cannot overflow.
    while (i < end && IsDigit(text[i]) && v < kExponentCutOff) {
      v = v * 10 + (text[i] - '0');
      ++i;
    }
    exponent += exponent_negative ? -v : v;
  }

  skip_blanks();
  if (i != end) invalid();

  a = ScalePow10(a, exponent);
  if (negative) a = -a;
  if (masked.OverflowRaised(a)) invalid();
  return a;
}

}  // namespace vadevuz
