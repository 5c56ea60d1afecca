/*
 * Checks ReadReal's syntax, its results to the last bit and its errors. Each test of the syntax
 * first fixes the separator with a ScopedDecimalSeparator, since the same text is valid or not
 * depending on it. Expected values come from exact literals, from the scaling steps redone by
 * hand, from ScalePow10 or, for random texts, from the C library. Results are mostly compared by
 * bits, because the rounding of each step is part of what is checked.
 */
#include "numtext/read_real.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "base/errors.h"
#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "numtext/scale_pow10.h"
#include "tests/support/bits.h"
#include "tests/support/c_library_oracle.h"
#include "tests/support/conversion_error.h"
#include "tests/support/fpu_fixture.h"

namespace vadevuz {
namespace {

using test_support::ExpectSameBits;

std::string ErrorOf(std::string_view text) {
  return test_support::ConversionErrorOf(ReadReal, text);
}

using ReadRealTest = test_support::StartupFpuTest;

TEST_F(ReadRealTest, AcceptedTextsWithComma) {
  const ScopedDecimalSeparator comma(',');
  const struct {
    const char* text;
    Extended value;
  } rows[] = {
      {"  2,5  ", 2.5_ext},
      {"-2,5", -2.5_ext},
      {"+,5", 0.5_ext},
      {",", 0.0_ext},
      {"5,", 5.0_ext},
      {"1,5E-3", 0x1.89374BC6A7EF9DB2p-10_ext /* 0.0015 */},
      {"1e3", 1000.0_ext},
      {"1E", 1.0_ext},
      {"1E+", 1.0_ext},
      {"1E-", 1.0_ext},
      {"1E-4999", 0.0_ext},
      {"0E4999", 0.0_ext},
      {"1E0499", 1e19_ext * 0x1.707DB1B80F2B44C4p+1594_ext /* 1e480 */},  // leading zeros of the
                                                                          // exponent do not count
      {"0,1", 0x1.999999999999999Ap-4_ext /* 0.1 */},
      {"123456789,0123456789", 0x1.D6F34540CA4587C8p+26_ext /* 123456789.0123456789 */},
      {"9999999999999999999", 9999999999999999999.0_ext},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    ExpectSameBits(ReadReal(row.text), row.value);
  }
}

// The power is split into factors that are multiplied in one at a time, so the expected value must
// follow the same order to round alike. For "1,1E4932" the digits give 11 and the one fraction
// digit lowers the exponent to 4931 = 3 + 320 + 4608.
TEST_F(ReadRealTest, LargeExponentsFollowTheScalingSteps) {
  const ScopedDecimalSeparator comma(',');
  // 10^500 = 10^20 * 10^480 and 1.1e4932 = 11 * 10^3 * 10^320 * 10^4608, one rounding each.
  VolatileExtended e20 = 1e20_ext, e480 = 0x1.707DB1B80F2B44C4p+1594_ext /* 1e480 */, e3 = 1e3_ext,
                   e320 = 0x1.03085E53E599C6ECp+1063_ext /* 1e320 */,
                   e4608 = 0x1.5C6A22C4DDAAB3E0p+15307_ext /* 1e4608 */;
  ExpectSameBits(ReadReal("1E500"), e20 * e480);
  ExpectSameBits(ReadReal("1,1E4932"), ((11.0_ext * e3) * e320) * e4608);
}

TEST_F(ReadRealTest, MinusZeroIsNegativeZero) {
  const ScopedDecimalSeparator comma(',');
  const Extended zero = ReadReal("-0");
  EXPECT_EQ(zero, 0.0_ext);
  // The comparison above holds for either zero, so the sign bit has to be looked at separately.
  EXPECT_TRUE(signbit(zero));
  EXPECT_FALSE(signbit(ReadReal("0")));
}

TEST_F(ReadRealTest, RefusedTextsWithComma) {
  const ScopedDecimalSeparator comma(',');
  for (const char* text :
       {"",    "   ",   "\t2,5", "2.5",    "1.000",     "1 E3",         "1E 3",     "E5",
        "+",   "-",     "1,5,5", "1E5000", "1E-5000",   "1E4999",       "1,2E4932", "+-1",
        "--1", "1E++3", "0x10",  "1e3x",   "1\xC2\xA0", "\xE2\x82\xAC", "inf",      "nan"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorOf(text), "'" + std::string(text) + "' is not a valid floating point value");
  }
  // The explicit length keeps the NUL in the string; built from the plain literal it would be just
  // "1", which is valid.
  const std::string with_nul("1\0", 2);
  EXPECT_EQ(ErrorOf(with_nul), "'" + with_nul + "' is not a valid floating point value");
}

// The exponent's digits are read up to the one that brings it to 500 or more; a digit after
// that one makes the text invalid. Leading zeros do not count.
TEST_F(ReadRealTest, ExponentEndsAtTheDigitThatReachesFiveHundred) {
  // In "1E-4999" the exponent runs 4, 49, 499 and reaches 500 or more with its last digit, so the
  // text is accepted. In "1E-5000" it is already 500 after three digits, and the fourth makes the
  // text invalid.
  const ScopedDecimalSeparator comma(',');
  for (const char* text :
       {"1E-4999", "1E-0004999", "0E4999", "1E-500", "1E-0499", "1E-5", "0,1E501"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorOf(text), "(accepted)");
  }
  for (const char* text : {"1E-5000", "1E-0005000", "1E-49999", "1E-5009", "0E5000", "1E-50000"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorOf(text), "'" + std::string(text) + "' is not a valid floating point value");
  }
  ExpectSameBits(ReadReal("1E-4999"), 0.0_ext);
  ExpectSameBits(ReadReal("3E-500"), ScalePow10(3.0_ext, -500));
}

TEST_F(ReadRealTest, SeparatorDecidesTheFraction) {
  const ScopedDecimalSeparator point('.');
  EXPECT_EQ(ReadReal("0.5"), 0.5_ext);
  EXPECT_EQ(ErrorOf("0,5"), "'0,5' is not a valid floating point value");
}

TEST_F(ReadRealTest, LongTextsAndTheMessageLimit) {
  const ScopedDecimalSeparator comma(',');
  EXPECT_EQ(ReadReal(std::string(5000, '0')), 0.0_ext);
  // The 100001 fraction digits outweigh the exponent: 999 - 100001 = -99002, far below the range,
  // so the result is zero and not an error.
  EXPECT_EQ(ReadReal("0," + std::string(100000, '0') + "1E999"), 0.0_ext);
  // The message adds 38 characters, and 4058 + 38 = 4096 just fits.
  const std::string longest = std::string(4057, '0') + "x";  // 4058 characters
  EXPECT_EQ(ErrorOf(longest), "'" + longest + "' is not a valid floating point value");
  EXPECT_EQ(ErrorOf(longest + "x"), "Format result longer than 4096 characters");
  // Digits accumulate up to the largest finite value; one more digit overflows.
  const Extended huge = ReadReal("1" + std::string(4931, '0'));
  EXPECT_TRUE(IsFinite(huge) && huge > 0x1.136C69CE8ADFF43Ap+16377_ext /* 1e4930 */);
  EXPECT_EQ(ErrorOf("1" + std::string(4933, '0')), "Format result longer than 4096 characters");
  // The same kind of overflow as above, written in 4005 characters, so that the ordinary message
  // fits and is the one reported.
  EXPECT_EQ(ErrorOf("1" + std::string(4000, '0') + "E933"),
            "'1" + std::string(4000, '0') + "E933' is not a valid floating point value");
}

TEST_F(ReadRealTest, LeavesTheEnvironmentClean) {
  const ScopedDecimalSeparator comma(',');
  // Overflow throws and underflow quietly gives zero; both ways out must leave the floating-point
  // environment as it was at startup.
  EXPECT_THROW(ReadReal("1E4999"), EConvertError);
  EXPECT_TRUE(fpu::IsStartupEnvironment());
  EXPECT_EQ(ReadReal("1E-4999"), 0.0_ext);
  EXPECT_TRUE(fpu::IsStartupEnvironment());
}

// Up to 19 digits and |exponent| <= 27 the result is the nearest extended value, which the C
// library's correctly rounded strtold gives for the same text.
TEST_F(ReadRealTest, ExactRangeMatchesCorrectRounding) {
  // At most 19 digits stay below 2^64 and so are exact in the 64-bit significand, and powers of
  // ten up to 10^27 are exact too. One multiplication or division then rounds once, which gives
  // the nearest value.
  const ScopedDecimalSeparator comma(',');
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 19);
    std::string mantissa;
    for (int d = 0; d < digits; ++d) mantissa += static_cast<char>('0' + random() % 10);
    const int point = static_cast<int>(random() % (digits + 1));
    const int fraction = digits - point;
    // |X| <= 27 for X = exponent - fraction digits.
    const int exponent = static_cast<int>(random() % 55) + fraction - 27;
    // The % holds the separator's place, so both texts can be filled in at the same index: a comma
    // for ReadReal, a point for the C library.
    const std::string body = mantissa.substr(0, point) + "%" + mantissa.substr(point);
    std::string text = body + "E" + std::to_string(exponent);
    std::string c_text = text;
    text[static_cast<std::size_t>(point)] = ',';
    c_text[static_cast<std::size_t>(point)] = '.';
    const Extended expected = test_support::NearestExtended(c_text);
    const Extended got = ReadReal(text);
    SCOPED_TRACE(text);
    // Stops at the first mismatch instead of reporting thousands.
    if (!ExpectSameBits(got, expected)) return;
  }
}

}  // namespace
}  // namespace vadevuz
