// The conversions' properties over fixed tables of seeded random cases: the readers against
// the accepted syntax and strtold, the writer over every kind of bit pattern and read back.

#include "tests/support/properties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "numtext/decimal_separator.h"
#include "numtext/read_real.h"
#include "tests/support/bits.h"

namespace vadevuz {
namespace {

using Random = std::mt19937_64;

int Below(Random& random, int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); }
bool Chance(Random& random, int percent) { return Below(random, 100) < percent; }

std::string Digits(Random& random, int count) {
  std::string digits;
  for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + Below(random, 10));
  return digits;
}

// Damages a text now and then: a character replaced, inserted or removed.
void Damage(Random& random, std::string& text) {
  static constexpr char kStray[] = " +-.,Ee$x\t0\x80";
  if (!Chance(random, 15)) return;
  const char stray = kStray[Below(random, sizeof kStray - 1)];
  const std::size_t at =
      text.empty() ? 0 : static_cast<std::size_t>(Below(random, static_cast<int>(text.size())));
  switch (Below(random, 3)) {
    case 0:
      if (!text.empty()) text[at] = stray;
      break;
    case 1:
      text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), stray);
      break;
    default:
      if (!text.empty()) text.erase(at, 1);
      break;
  }
}

// Texts near the real syntax: blanks, a sign, digit runs that often reach 2^64, a separator
// of either kind, an exponent with leading zeros, and now and then damage.
std::string RandomRealText(Random& random, char separator) {
  std::string text(static_cast<std::size_t>(Chance(random, 20) ? Below(random, 3) : 0), ' ');
  if (Chance(random, 40)) text += Chance(random, 50) ? '-' : '+';
  if (Chance(random, 15)) {
    // Around 2^64 = 18446744073709551616, the end of the exact range.
    text += "184467440737095516" + Digits(random, 2);
  } else {
    text += std::string(static_cast<std::size_t>(Chance(random, 10) ? Below(random, 4) : 0), '0');
    text += Digits(random, Below(random, 21));
  }
  if (Chance(random, 70)) {
    text += Chance(random, 90) ? separator : (separator == ',' ? '.' : ',');
    text += Digits(random, Below(random, 21));
  }
  if (Chance(random, 50)) {
    text += Chance(random, 50) ? 'E' : 'e';
    if (Chance(random, 60)) text += Chance(random, 50) ? '-' : '+';
    text += std::string(static_cast<std::size_t>(Below(random, 3)), '0');
    if (Chance(random, 70)) {
      text += std::to_string(Below(random, 40));
    } else {
      // Where the exponent reading stops (at 500 or more) and where values overflow.
      static constexpr const char* kEdges[] = {"49", "50", "499", "500", "4931", "4932", "4950"};
      text += Chance(random, 50) ? kEdges[Below(random, 7)] : std::to_string(Below(random, 6000));
      if (Chance(random, 50)) text += Digits(random, 1);
    }
  }
  text += std::string(static_cast<std::size_t>(Chance(random, 20) ? Below(random, 3) : 0), ' ');
  Damage(random, text);
  return text;
}

std::string RandomIntegerText(Random& random) {
  static constexpr char kHex[] = "0123456789ABCDEFabcdef";
  std::string text(static_cast<std::size_t>(Chance(random, 20) ? Below(random, 3) : 0), ' ');
  if (Chance(random, 30)) {
    text += '$';
    text += std::string(static_cast<std::size_t>(Below(random, 3)), '0');
    for (int i = Below(random, 10); i > 0; --i) text += kHex[Below(random, sizeof kHex - 1)];
  } else {
    if (Chance(random, 40)) text += Chance(random, 50) ? '-' : '+';
    text += std::string(static_cast<std::size_t>(Below(random, 3)), '0');
    // Half of them around the ends of the range, 2147483647 and -2147483648.
    text += Chance(random, 50) ? "21474836" + Digits(random, Below(random, 4))
                               : Digits(random, Below(random, 12));
  }
  Damage(random, text);
  return text;
}

// Digits that are valid or not, at lengths around the message limits of both readers.
std::string RandomLongText(Random& random) {
  std::string text = Digits(random, 4040 + Below(random, 40));
  if (Chance(random, 50))
    text[static_cast<std::size_t>(Below(random, static_cast<int>(text.size())))] = 'x';
  return text;
}

constexpr int kCases = 20000;

TEST(ConversionPropertiesTest, ReadRealOverRandomTexts) {
  Random random(1);
  for (const char separator : {',', '.'}) {
    for (int i = 0; i < kCases; ++i) {
      const std::string text = RandomRealText(random, separator);
      ASSERT_EQ(properties::CheckReadReal(text, separator), "");
    }
  }
}

TEST(ConversionPropertiesTest, ReadIntegerOverRandomTexts) {
  Random random(2);
  for (int i = 0; i < kCases; ++i)
    ASSERT_EQ(properties::CheckReadInteger(RandomIntegerText(random)), "");
}

TEST(ConversionPropertiesTest, ReadersAroundTheMessageLimit) {
  Random random(3);
  for (int i = 0; i < 200; ++i) {
    const std::string text = RandomLongText(random);
    ASSERT_EQ(properties::CheckReadReal(text, ','), "");
    ASSERT_EQ(properties::CheckReadInteger(text), "");
  }
}

TEST(ConversionPropertiesTest, WriterOverRandomBitPatterns) {
  Random random(4);
  // Every exponent field: half the significands without their leading bit (unnormals).
  for (int i = 0; i < kCases; ++i) {
    const auto sign_exponent = static_cast<std::uint16_t>(random());
    const std::uint64_t significand = random();
    ASSERT_EQ(properties::CheckWriteRealGeneral(sign_exponent, significand, i % 2 ? ',' : '.'), "");
  }
  // The edges of the format: zeros, pseudo-denormals, the lowest exponents, pseudo-infinities,
  // infinities and NaNs of every kind.
  const std::uint16_t edges[] = {0x0000, 0x0001, 0x0002, 0x0040, 0x7FFE, 0x7FFF};
  const std::uint64_t shapes[] = {0,
                                  1,
                                  0x8000000000000000u,
                                  0xC000000000000000u,
                                  0x4000000000000000u,
                                  0xFFFFFFFFFFFFFFFFu,
                                  0x7FFFFFFFFFFFFFFFu};
  for (const std::uint16_t edge : edges) {
    for (const std::uint16_t sign : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
      for (const std::uint64_t shape : shapes)
        ASSERT_EQ(properties::CheckWriteRealGeneral(sign | edge, shape, ','), "");
      for (int i = 0; i < 200; ++i)
        ASSERT_EQ(properties::CheckWriteRealGeneral(sign | edge, random(), ','), "");
    }
  }
}

// Values just beside the 15-digit rounding points, where the 16th digit decides.
TEST(ConversionPropertiesTest, WriterNearRoundingPoints) {
  Random random(5);
  const ScopedDecimalSeparator point('.');
  for (int i = 0; i < kCases; ++i) {
    std::string digits = Digits(random, 15) + (Chance(random, 50) ? "5" : "4") + Digits(random, 3);
    digits[0] = static_cast<char>('1' + Below(random, 9));
    const std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "E" +
                             std::to_string(Below(random, 9800) - 4900);
    const test_support::ExtendedBits bits = test_support::BitsOf(ReadReal(text));
    ASSERT_EQ(properties::CheckWriteRealGeneral(bits.sign_exponent, bits.significand, '.'), "")
        << text;
  }
}

}  // namespace
}  // namespace vadevuz
