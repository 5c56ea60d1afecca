/*
 * Runs the calculation command on in-memory fields and checks the texts, the result's visibility
 * and any error message it leaves. Calculate serves the table tests: it prepares the fields, runs
 * the command and turns either outcome into a CommandRun. Other tests call the rounding and the
 * result text directly, or inspect the returned outcome. The decimal separator is shared state
 * that has to be set before the command runs, because it governs both the reading and the writing
 * of numbers.
 */
#include "series/command/calculation_command.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "series/command/memory_field.h"
#include "tests/support/bits.h"
#include "tests/support/fpu_fixture.h"

namespace vadevuz {
namespace {

// The fields as the command left them, filled in after a failure as well as after a success.
struct CommandRun {
  std::string q;
  std::string k;
  std::string result;
  bool result_visible;
  std::string error;  // message of the EConvertError, empty on success
};

// Ends a summation that runs far beyond the longest of these cases (886 terms), as one does
// when a q of 1 or more slips through: the case fails instead of summing for ever.
class RunawayStop final : public SummationObserver {
 public:
  bool KeepGoing(std::uint64_t terms) override { return terms < 100000; }
};

// The result's text and visibility are set after the fields exist with their q and k, so any later
// change to them comes from the command itself.
CommandRun Calculate(const std::string& q, const std::string& k,
                     const std::string& result_before = "", bool visible_before = true) {
  MemoryFields fields(q, k);
  fields.result.SetText(result_before);
  fields.result.SetVisible(visible_before);
  CommandRun run;
  RunawayStop runaway;
  try {
    // The observer is handed over as a pointer to a local, which is declared outside the try block
    // and so outlives the whole run.
    RunCalculationCommand({fields.q, fields.k, fields.result},
                          {.observer_for = [&](const SeriesInput&) { return &runaway; }});
  } catch (const EConvertError& e) {
    run.error = e.Message();
  } catch (const EvaluationInterrupted&) {
    // Matches no expected message, so a stopped summation fails its row with a readable reason.
    // Exceptions of other types are not caught here and end the test.
    run.error = "(a summation that does not end)";
  }
  run.q = fields.q.Text();
  run.k = fields.k.Text();
  run.result = fields.result.Text();
  run.result_visible = fields.result.Visible();
  return run;
}

struct Row {
  const char* name;
  char separator;
  const char* q_typed;
  const char* k_typed;
  const char* q_after;
  const char* k_after;
  const char* result;
};

using CalculationCommandTest = test_support::StartupFpuTest;

constexpr Row kRows[] = {
    // The worked table.
    {"both_empty", ',', "", "", "0,001", "0", "S(k)= 1,001"},
    {"q_zero_replaced", ',', "0", "1", "0,001", "1", "S(k)= 1,002"},
    {"plain", ',', "0,5", "3", "0,5", "3", "S(k)= 52"},
    {"negative_sum", ',', "-0,5", "3", "-0,5", "3", "S(k)= -0,14815"},
    {"q_above_range", ',', "2", "1", "0,5", "1", "S(k)= 4"},
    {"q_below_range", ',', "-3", "1", "-0,5", "1", "S(k)= 0,44444"},
    {"k_above_range", ',', "0,5", "15", "0,5", "10", "S(k)= 408990252"},
    {"k_below_range", ',', "-0,5", "-4", "-0,5", "0", "S(k)= 0,66667"},
    {"alternating", ',', "-0,9", "2", "-0,9", "2", "S(k)= 0,01458"},
    {"scientific_result", ',', "0,9", "10", "0,9", "10", "S(k)= 2,27019812693222E17"},
    // Further edge cases of the command.
    {"other_zero_kept", ',', "0,0", "7", "0,0", "7", "S(k)= 1"},
    {"one_replaced", ',', "1", "2", "0,5", "2", "S(k)= 12"},
    {"minus_one_replaced", ',', "-1", "0", "-0,5", "0", "S(k)= 0,66667"},
    {"near_one_kept", ',', "0,99999", "0", "0,99999", "0", "S(k)= 100000"},
    {"k_ten_kept", ',', "0,5", "10", "0,5", "10", "S(k)= 408990252"},
    {"k_minus_one", ',', "0,5", "-1", "0,5", "0", "S(k)= 2"},
    {"k_hex_kept", ',', "0,5", "$A", "0,5", "$A", "S(k)= 408990252"},
    {"k_plus_and_blanks_kept", ',', " +0,5 ", "  +03", " +0,5 ", "  +03", "S(k)= 52"},
    {"q_near_minus_one", ',', "-0,9999999", "0", "-0,9999999", "0", "S(k)= 0,5"},
    // The substitutes follow the point separator.
    {"point_both_empty", '.', "", "", "0.001", "0", "S(k)= 1.001"},
    {"point_q_above_range", '.', "2", "1", "0.5", "1", "S(k)= 4"},
    {"point_q_below_range", '.', "-3", "3", "-0.5", "3", "S(k)= -0.14815"},
};

TEST_F(CalculationCommandTest, WorkedTable) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // Set before Calculate, since the typed q, the substituted text and the result all use this
    // separator.
    const ScopedDecimalSeparator separator(row.separator);
    const CommandRun run = Calculate(row.q_typed, row.k_typed);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.q, row.q_after);
    EXPECT_EQ(run.k, row.k_after);
    EXPECT_EQ(run.result, row.result);
    // A substitution hides the result on the way, so for those rows this shows that the command
    // brings it back.
    EXPECT_TRUE(run.result_visible);
  }
}

// The shift is 10^19, which lies between 2^63 and 2^64, where neighbouring extended values are
// exactly 1 apart. A sum in that range can therefore hold only whole units of 0.00001. The unscale
// factor is the extended value for 0.00001, which is not exact, so its bits decide the last bits
// of rounded results.
TEST_F(CalculationCommandTest, RoundingConstantsHaveTheirBits) {
  EXPECT_EQ(kRoundingScale, 100000.0_ext);
  const test_support::ExtendedBits shift = test_support::BitsOf(kRoundingShift);
  EXPECT_EQ(shift.sign_exponent, 0x403E);
  EXPECT_EQ(shift.significand, 0x8AC7230489E80000u);
  const test_support::ExtendedBits unscale = test_support::BitsOf(kRoundingUnscale);
  EXPECT_EQ(unscale.sign_exponent, 0x3FEE);
  EXPECT_EQ(unscale.significand, 0xA7C5AC471B478423u);
}

// From tools/reference_series.py --round5 (exact rationals, each step rounded to extended);
// the inputs are the extended values nearest to the decimals named.
TEST_F(CalculationCommandTest, RoundToFiveDecimalsBitForBit) {
  // As an example, 0.000123 is 12.3 units, which rounds to 12, and 12 times the unscale factor
  // gives the expected bits. They have the same significand as three_units because 12 is 3 * 4.
  // The last row comes back one last bit lower, a difference of 1/64 at that size.
  const struct {
    const char* name;
    Extended s;
    Extended rounded;
  } rows[] = {
      // 3 * (nearest to 1e-5) is not the nearest to 3e-5: the unscale multiplies.
      {"three_units", 0x1.F75104D551D68C6Ap-16_ext, 0x1.F75104D551D68C68p-16_ext},
      {"0.000123", 0x1.01F31F46ED245B2Ap-13_ext, 0x1.F75104D551D68C68p-14_ext},
      {"1.000015", 0x1.0000FBA8826AA8ECp+0_ext, 0x1.00014F8B588E368Ep+0_ext},
      {"five_units", 0x1.A36E2EB1C432CA58p-15_ext, 0x1.A36E2EB1C432CA58p-15_ext},
      {"below_half_unit_negative", -0x1.0C6F7A0B5ED8D36Cp-18_ext, 0.0_ext},
      {"above_half_unit_negative", -0x1.92A737110E453D20p-18_ext, -0x1.4F8B588E368F0846p-17_ext},
      {"quarter_unit", 0x1.4F8B588E368F0846p-19_ext, 0.0_ext},
      // Halves of a unit go to the even neighbour.
      {"half_unit_to_zero", 0x1.4F8B588E368F0846p-18_ext, 0.0_ext},
      {"one_and_a_half_units_to_two", 0x1.F75104D551D68C6Ap-17_ext, 0x1.4F8B588E368F0846p-16_ext},
      {"two_and_a_half_units_to_two", 0x1.A36E2EB1C432CA58p-16_ext, 0x1.4F8B588E368F0846p-16_ext},
      {"minus_one_and_a_half_units", -0x1.F75104D551D68C6Ap-17_ext, -0x1.4F8B588E368F0846p-16_ext},
      // Sums of the worked values.
      {"k1_half_sum", 0x1.FFFFFFFFFA600000p+1_ext, 0x1.0000000000000000p+2_ext},
      {"k3_minus_half_sum", -0x1.2F684BD9F6E4A000p-3_ext, -0x1.2F694467381D7DC0p-3_ext},
      {"k10_half_sum", 0x1.860B22C000000006p+28_ext, 0x1.860B22C000000000p+28_ext},
      {"12345.678905", 0x1.81CD6E65BEA0BA20p+13_ext, 0x1.81CD6E631F8A0902p+13_ext},
      {"-2000000.0000049", -0x1.E848000005235570p+20_ext, -0x1.E848000000000000p+20_ext},
      // Beyond 7.7e17 units the shifted value keeps halves; beyond 2^64 it loses whole units.
      {"below_minus_7.8e12", -0x1.C6050EAC0007E6B4p+42_ext, -0x1.C6050EAC0007E6B0p+42_ext},
      {"k10_0.9_sum", 0x1.9344A88E471105B0p+57_ext, 0x1.9344A88E471105AEp+57_ext},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Extended rounded = RoundToFiveDecimals(row.s);
    // Comparing bits instead of values also tells a positive zero from a negative one, which
    // matters for the rows that round to 0.
    test_support::ExpectSameBits(rounded, row.rounded);
  }
}

TEST_F(CalculationCommandTest, SmallResultsAreWrittenAsRounded) {
  const ScopedDecimalSeparator point('.');
  // 0.00001..0.00009 are written in scientific form; below half a unit the result is 0, a
  // positive zero also for negative sums.
  const struct {
    Extended s;
    const char* text;
  } rows[] = {
      {0x1.A36E2EB1C432CA58p-15_ext /* 0.00005 */, "S(k)= 5E-5"},
      {0x1.01F31F46ED245B2Ap-13_ext /* 0.000123 */, "S(k)= 0.00012"},
      {-0x1.0C6F7A0B5ED8D36Cp-18_ext /* 0.000004 */, "S(k)= 0"},
      {-0x1.92A737110E453D20p-18_ext /* 0.000006 */, "S(k)= -1E-5"},
      {0x1.4F8B588E368F0846p-19_ext /* 2.5e-6 */, "S(k)= 0"},
      {0x1.A36E2EB1C432CA58p-14_ext /* 0.0001 */, "S(k)= 0.0001"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    // The text is made from the rounded value: -0.000006 is -0.6 units, becomes -1 unit and is
    // written as -1E-5, whereas -0.000004 is -0.4 units and gives 0.
    const Extended rounded = RoundToFiveDecimals(row.s);
    EXPECT_EQ(ResultText(rounded), row.text);
    // Needs signbit because -0 equals 0 in a comparison, and the text cannot show it either, as
    // both zeros are written as 0.
    EXPECT_FALSE(rounded == 0.0_ext && signbit(rounded)) << "a negative zero";
  }
}

TEST_F(CalculationCommandTest, ConversionErrorsLeaveFieldsAsTheCommandLeftThem) {
  struct ErrorRow {
    const char* name;
    char separator;
    const char* q_typed;
    const char* k_typed;
    const char* q_after;
    const char* k_after;
    const char* message;
    // Expected visibility if the result was shown before the command.
    bool result_visible;
  };
  // q is read and substituted before k is looked at. A bad q therefore leaves an empty k empty,
  // while a bad k leaves q already replaced, as with "5" turning into "0,5". A k too large for an
  // int is an error and is not cut to 10.
  const ErrorRow rows[] = {
      {"q_not_a_number", ',', "abc", "", "abc", "", "'abc' is not a valid floating point value",
       true},
      {"q_point", ',', "0.5", "3", "0.5", "3", "'0.5' is not a valid floating point value", true},
      {"q_letter", ',', "q", "1", "q", "1", "'q' is not a valid floating point value", true},
      {"q_comma_with_point", '.', "0,5", "3", "0,5", "3",
       "'0,5' is not a valid floating point value", true},
      {"k_not_a_number", ',', "0,5", "12a", "0,5", "12a", "'12a' is not a valid integer value",
       true},
      {"k_trailing_blank", ',', "0,5", "3 ", "0,5", "3 ", "'3 ' is not a valid integer value",
       true},
      {"k_decimal", ',', "0,5", "4,0", "0,5", "4,0", "'4,0' is not a valid integer value", true},
      {"k_out_of_int_range", ',', "0,5", "99999999999", "0,5", "99999999999",
       "'99999999999' is not a valid integer value", true},
      // A substitution hides the result field; an error after it leaves it hidden.
      {"k_error_after_q_substitute", ',', "", "x", "0,001", "x", "'x' is not a valid integer value",
       false},
      {"k_error_after_range_substitute", ',', "5", "-", "0,5", "-",
       "'-' is not a valid integer value", false},
  };
  for (const ErrorRow& row : rows) {
    // A result field hidden before the command stays hidden: the error comes before it is shown.
    for (const bool visible_before : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (visible_before ? ", shown before" : ", hidden before"));
      const ScopedDecimalSeparator separator(row.separator);
      const CommandRun run = Calculate(row.q_typed, row.k_typed, "S(k)= 52", visible_before);
      EXPECT_EQ(run.error, row.message);
      EXPECT_EQ(run.q, row.q_after);
      EXPECT_EQ(run.k, row.k_after);
      // The earlier result text survives an error, even where the field ends up hidden.
      EXPECT_EQ(run.result, "S(k)= 52");
      EXPECT_EQ(run.result_visible, visible_before && row.result_visible);
    }
  }
}

// A changed q or k makes the displayed result stale, so it is hidden; setting the same text again
// must not do that. The result is shown again before k changes, otherwise the last check would
// pass on the hiding caused by q.
TEST_F(CalculationCommandTest, SettingEqualTextNotifiesNothing) {
  MemoryFields fields("0,5", "3");
  fields.result.SetVisible(true);
  fields.q.SetText("0,5");
  EXPECT_TRUE(fields.result.Visible());
  fields.q.SetText("0,6");
  EXPECT_FALSE(fields.result.Visible());
  fields.result.SetVisible(true);
  fields.k.SetText("4");
  EXPECT_FALSE(fields.result.Visible());
}

// The outcome carries the values of the substituted texts, 0.5 and 10, not the typed 7 and 20. The
// term count confirms that the sum itself ran on them.
TEST_F(CalculationCommandTest, FinalReadingsTakeTheSubstitutedTexts) {
  const ScopedDecimalSeparator comma(',');
  MemoryFields fields("7", "20");
  const CalculationOutcome outcome = RunCalculationCommand({fields.q, fields.k, fields.result});
  EXPECT_EQ(outcome.input.q, 0.5_ext);
  EXPECT_EQ(outcome.input.k, 10);
  EXPECT_EQ(outcome.evaluated.evaluation.terms, 105u);
}

}  // namespace
}  // namespace vadevuz
