/*
 * Parses the text in one pass, as decimal or, after "$", as hexadecimal. Both branches gather the
 * digits in an unsigned 32-bit value, test it before each further digit so that it cannot wrap,
 * and convert to signed at the end. The code after each invalid() relies on it not returning.
 */
#include "numtext/read_integer.h"

#include "base/errors.h"

namespace vadevuz {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Largest value that may still take a further digit.
constexpr std::uint32_t kHexLimit = 0x0FFFFFFF;
// 214748364 * 10 + 9 = 2147483649 still fits in 32 unsigned bits, so the exact range check can
// wait for the sign.
constexpr std::uint32_t kDecimalLimit = 214748364;
// The magnitudes of the ends of the 32-bit range.
constexpr std::uint32_t kLargestPositive = 2147483647u;
constexpr std::uint32_t kLargestNegative = kLargestPositive + 1;

}  // namespace

std::int32_t ReadInteger(std::string_view text) {
  const auto invalid = [text] { RaiseConvertError(MessageId::InvalidInteger, text); };
  std::size_t i = 0;
  const std::size_t end = text.size();
  while (i < end && text[i] == ' ') ++i;
  if (i == end) invalid();

  std::uint32_t value = 0;
  if (text[i] == '$') {
    ++i;
    if (i == end) invalid();
    for (; i < end; ++i) {
      const int digit = HexDigitValue(text[i]);
      // The value is limited, not the digit count: $000000001 is 1, while $100000000 fails at its
      // ninth digit.
      if (digit < 0 || value > kHexLimit) invalid();
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
  }

  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == end) invalid();
  for (; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9' || value > kDecimalLimit) invalid();
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (negative) {
    if (value > kLargestNegative) invalid();
    // Negated as unsigned because 2147483648 has no positive 32-bit signed form.
    return static_cast<std::int32_t>(0u - value);
  }
  if (value > kLargestPositive) invalid();
  return static_cast<std::int32_t>(value);
}

}  // namespace vadevuz
