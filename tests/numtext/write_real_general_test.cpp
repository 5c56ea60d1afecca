/*
 * Compares the decimal text of extended values with fixed expectations: at most 15 significant
 * digits, fixed notation from 0.0001 to below 1E15, scientific notation outside that range. One
 * table is written under both decimal separators; further tests look at the form made of digits
 * and exponent, and at irregular bit patterns. The separator is state outside the call, so a
 * written text depends on which ScopedDecimalSeparator is alive at that moment.
 */
#include "numtext/write_real_general.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "numtext/read_real.h"
#include "tests/support/bits.h"
#include "tests/support/fpu_fixture.h"

namespace vadevuz {
namespace {

using test_support::FromBits;

using WriteRealGeneralTest = test_support::StartupFpuTest;

struct Row {
  const char* name;
  Extended value;
  const char* text;  // with "," as separator
};

// Notation follows the rounded digits, not the input: 999999999999999.5 rounds to 1E15 and turns
// scientific, while 0.00009999999999999995 rounds to 0.0001 and stays fixed. Infinity and zero are
// written without their sign.
const Row kRows[] = {
    {"zero", 0.0_ext, "0"},
    {"negative_zero", -0.0_ext, "0"},
    {"four", 4.0_ext, "4"},
    {"hundred", 100.0_ext, "100"},
    {"one_point_001", 0x1.004189374BC6A7F0p+0_ext /* 1.001 */, "1,001"},
    {"five_digits", 0x1.2F694467381D7DC0p-3_ext /* 0.14815 */, "0,14815"},
    {"negative", -0x1.2F694467381D7DC0p-3_ext /* 0.14815 */, "-0,14815"},
    {"third", 1.0_ext / 3.0_ext, "0,333333333333333"},
    {"two_thirds", 2.0_ext / 3.0_ext, "0,666666666666667"},
    {"mixed", 0x1.81CD6E631F8A0902p+13_ext /* 12345.6789 */, "12345,6789"},
    {"largest_fixed", 999999999999999.0_ext, "999999999999999"},
    {"rounds_down_to_fixed", 0x1.C6BF52633FFFB334p+49_ext /* 999999999999999.4 */,
     "999999999999999"},
    {"rounds_up_to_scientific", 999999999999999.5_ext, "1E15"},
    {"ten_to_15", 1e15_ext, "1E15"},
    {"eighteen_digits", 123456789012345678.0_ext, "1,23456789012346E17"},
    {"smallest_fixed", 0x1.A36E2EB1C432CA58p-14_ext /* 0.0001 */, "0,0001"},
    {"small_fixed", 0x1.02E4B6CE5DC684B4p-13_ext /* 0.00012345 */, "0,00012345"},
    // 15 significant digits: the 16th digit is 0, so no rounding up.
    {"fifteen_nines_small", 0x1.A36E2EB1C4307C0Cp-14_ext /* 0.0000999999999999995 */,
     "9,99999999999995E-5"},
    {"sixteenth_digit_five", 0x1.A36E2EB1C4328F50p-14_ext /* 0.00009999999999999995 */, "0,0001"},
    {"ten_to_minus_5", 0x1.4F8B588E368F0846p-17_ext /* 0.00001 */, "1E-5"},
    {"minus_ten_to_minus_5", -0x1.4F8B588E368F0846p-17_ext /* 0.00001 */, "-1E-5"},
    {"small_scientific", 0x1.9E3ABE16FC70D454p-17_ext /* 0.000012345 */, "1,2345E-5"},
    {"one_point_five_e_minus_7", 0x1.421F5F40D837641Ap-23_ext /* 1.5e-7 */, "1,5E-7"},
    {"ten_to_100", 0x1.249AD2594C37CEB0p+332_ext /* 1e100 */, "1E100"},
    {"largest", kExtendedMax, "1,18973149535723E4932"},
    {"smallest_normal", kExtendedMinNormal, "3,36210314311209E-4932"},
    {"negative_large", -0x1.AC9A7B3B7302F0FAp-996_ext /* 2.5e-300 */, "-2,5E-300"},
    {"infinity", kExtendedInfinity, "INF"},
    {"negative_infinity", -kExtendedInfinity, "INF"},
    {"nan", kExtendedQuietNaN, "NAN"},
    {"subnormal", kExtendedDenormMin, "0"},
    {"carry_into_new_digit", 0x1.3FFFFFFFFFFFFF1Ap+3_ext /* 9.9999999999999999 */, "10"},
};

TEST_F(WriteRealGeneralTest, TableWithBothSeparators) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    {
      const ScopedDecimalSeparator comma(',');
      EXPECT_EQ(WriteRealGeneral(row.value), row.text);
    }
    const ScopedDecimalSeparator point('.');
    // The texts have no digit grouping, so a comma can only be the decimal separator and swapping
    // it gives the point form.
    std::string expected = row.text;
    for (char& c : expected)
      if (c == ',') c = '.';
    EXPECT_EQ(WriteRealGeneral(row.value), expected);
  }
}

// Rounding happens twice. The digits 12345678901234549999 first become 123456789012345500 at 18
// digits, whose sixteenth digit is 5, so the 15-digit text ends in 6. Rounding once, straight to
// 15 digits, would end in 5.
TEST_F(WriteRealGeneralTest, SixteenthDigitComesFromTheEighteenDigitIntermediate) {
  const ScopedDecimalSeparator comma(',');
  EXPECT_EQ(WriteRealGeneral(ReadReal("1,2345678901234549999")), "1,23456789012346");
  EXPECT_EQ(WriteRealGeneral(ReadReal("1E-4940")), "0");
}

// The digits stand after an implied point: 0.5 is 0.5 * 10^0, hence digits "5" with exponent 0.
// Zero has exponent 0 too, so the exponent alone does not tell them apart. Infinity and NaN are
// marked by reserved exponent values, and zero and NaN drop their sign.
TEST_F(WriteRealGeneralTest, DecimalFormOfSpecialValues) {
  const DecimalForm inf = ToDecimalForm(-kExtendedInfinity);
  EXPECT_EQ(inf.exponent, DecimalForm::kInfinity);
  EXPECT_EQ(inf.digit_count, 0);
  const DecimalForm nan = ToDecimalForm(-kExtendedQuietNaN);
  EXPECT_EQ(nan.exponent, DecimalForm::kNaN);
  EXPECT_FALSE(nan.negative);
  const DecimalForm zero = ToDecimalForm(-0.0_ext);
  EXPECT_EQ(zero.exponent, 0);
  EXPECT_FALSE(zero.negative);
  const DecimalForm half = ToDecimalForm(-0.5_ext);
  EXPECT_EQ(half.exponent, 0);
  EXPECT_TRUE(half.negative);
  EXPECT_STREQ(half.digits, "5");
}

// Bit patterns the x87 format allows beyond the ordinary values.
TEST_F(WriteRealGeneralTest, UnusualBitPatternsGiveShortTextsAndNoFault) {
  // The x87 format stores the integer bit of the significand, so it can disagree with the
  // exponent. An unnormal still has a value: exponent 0x4000 means a factor of 2 and significand
  // 0x4000000000000000 is 0.5, which gives 1; likewise 4 * 0.75 gives 3.
  const struct {
    const char* name;
    Extended value;
    const char* text;
  } rows[] = {
      {"pseudo_denormal", FromBits(0x0000, 0x8000000000000001u), "0"},
      {"pseudo_infinity", FromBits(0x7FFF, 0x0000000000000000u), "NAN"},
      {"pseudo_nan", FromBits(0xFFFF, 0x4000000000000000u), "NAN"},
      {"signalling_nan", FromBits(0x7FFF, 0x8000000000000001u), "NAN"},
      {"unnormal_two", FromBits(0x4000, 0x4000000000000000u), "1"},
      {"negative_unnormal", FromBits(0xC001, 0x6000000000000000u), "-3"},
      {"pseudo_zero", FromBits(0x3FFF, 0), "0"},
      {"unnormal_below_normal_range", FromBits(0x0001, 0x0000000000000001u), "0"},
  };
  const ScopedDecimalSeparator comma(',');
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WriteRealGeneral(row.value), row.text);
    // Checked for every row, since x87 arithmetic treats several of these patterns as invalid
    // operands and could leave exception flags behind.
    EXPECT_TRUE(fpu::IsStartupEnvironment());
  }
}

}  // namespace
}  // namespace vadevuz
