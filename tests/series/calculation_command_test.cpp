#include "series/calculation_command.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "series/memory_field.h"

namespace vadevuz {
namespace {

struct CommandRun {
  std::string q;
  std::string k;
  std::string result;
  bool result_visible;
  std::string error;  // message of the EConvertError, empty on success
};

CommandRun Calculate(const std::string& q, const std::string& k, const std::string& result_before = "",
              bool visible_before = true) {
  MemoryFields fields(q, k);
  fields.result.SetText(result_before);
  fields.result.SetVisible(visible_before);
  CommandRun run;
  try {
    RunCalculationCommand({fields.q, fields.k, fields.result});
  } catch (const EConvertError& e) {
    run.error = e.Message();
  }
  run.q = fields.q.Text();
  run.k = fields.k.Text();
  run.result = fields.result.Text();
  run.result_visible = fields.result.Visible();
  return run;
}

struct Row {
  const char* name;
  const char* q_typed;
  const char* k_typed;
  const char* q_after;
  const char* k_after;
  const char* result;
};

class CalculationCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { fpu::ResetEnvironment(); }
};

TEST_F(CalculationCommandTest, WorkedTableWithComma) {
  const ScopedDecimalSeparator comma(',');
  const Row rows[] = {
      {"both_empty", "", "", "0,001", "0", "S(k)= 1,001"},
      {"q_zero_replaced", "0", "1", "0,001", "1", "S(k)= 1,002"},
      {"plain", "0,5", "3", "0,5", "3", "S(k)= 52"},
      {"negative_sum", "-0,5", "3", "-0,5", "3", "S(k)= -0,14815"},
      {"q_above_range", "2", "1", "0,5", "1", "S(k)= 4"},
      {"q_below_range", "-3", "1", "-0,5", "1", "S(k)= 0,44444"},
      {"k_above_range", "0,5", "15", "0,5", "10", "S(k)= 408990252"},
      {"k_below_range", "-0,5", "-4", "-0,5", "0", "S(k)= 0,66667"},
      {"alternating", "-0,9", "2", "-0,9", "2", "S(k)= 0,01458"},
      {"scientific_result", "0,9", "10", "0,9", "10", "S(k)= 2,27019812693222E17"},
      // Further edge cases of the command.
      {"other_zero_kept", "0,0", "7", "0,0", "7", "S(k)= 1"},
      {"one_replaced", "1", "2", "0,5", "2", "S(k)= 12"},
      {"minus_one_replaced", "-1", "0", "-0,5", "0", "S(k)= 0,66667"},
      {"near_one_kept", "0,99999", "0", "0,99999", "0", "S(k)= 100000"},
      {"k_ten_kept", "0,5", "10", "0,5", "10", "S(k)= 408990252"},
      {"k_minus_one", "0,5", "-1", "0,5", "0", "S(k)= 2"},
      {"k_hex_kept", "0,5", "$A", "0,5", "$A", "S(k)= 408990252"},
      {"k_plus_and_blanks_kept", " +0,5 ", "  +03", " +0,5 ", "  +03", "S(k)= 52"},
      {"q_near_minus_one", "-0,9999999", "0", "-0,9999999", "0", "S(k)= 0,5"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandRun run = Calculate(row.q_typed, row.k_typed);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.q, row.q_after);
    EXPECT_EQ(run.k, row.k_after);
    EXPECT_EQ(run.result, row.result);
    EXPECT_TRUE(run.result_visible);
  }
}

TEST_F(CalculationCommandTest, SubstitutesFollowThePointSeparator) {
  const ScopedDecimalSeparator point('.');
  const CommandRun empty = Calculate("", "");
  EXPECT_EQ(empty.q, "0.001");
  EXPECT_EQ(empty.result, "S(k)= 1.001");
  const CommandRun above = Calculate("2", "1");
  EXPECT_EQ(above.q, "0.5");
  EXPECT_EQ(above.result, "S(k)= 4");
  const CommandRun below = Calculate("-3", "3");
  EXPECT_EQ(below.q, "-0.5");
  EXPECT_EQ(below.result, "S(k)= -0.14815");
  EXPECT_EQ(Calculate("0,5", "3").error, "'0,5' is not a valid floating point value");
}

TEST_F(CalculationCommandTest, RoundingOfSmallResults) {
  const ScopedDecimalSeparator point('.');
  // Results are rounded to five decimals; 0.00001..0.00009 are written in scientific form,
  // anything below half a unit is 0 and never a negative zero.
  EXPECT_EQ(ResultText(RoundToFiveDecimals(0.00005L)), "S(k)= 5E-5");
  EXPECT_EQ(ResultText(RoundToFiveDecimals(0.000123L)), "S(k)= 0.00012");
  EXPECT_EQ(ResultText(RoundToFiveDecimals(-0.000004L)), "S(k)= 0");
  EXPECT_EQ(ResultText(RoundToFiveDecimals(-0.000006L)), "S(k)= -1E-5");
  EXPECT_EQ(ResultText(RoundToFiveDecimals(2.5e-6L)), "S(k)= 0");
}

TEST_F(CalculationCommandTest, ConversionErrorsLeaveFieldsAsTheCommandLeftThem) {
  const ScopedDecimalSeparator comma(',');
  struct ErrorRow {
    const char* name;
    const char* q_typed;
    const char* k_typed;
    const char* q_after;
    const char* k_after;
    const char* message;
    bool result_visible;
  };
  const ErrorRow rows[] = {
      {"q_not_a_number", "abc", "", "abc", "", "'abc' is not a valid floating point value", true},
      {"q_point", "0.5", "3", "0.5", "3", "'0.5' is not a valid floating point value", true},
      {"k_not_a_number", "0,5", "12a", "0,5", "12a", "'12a' is not a valid integer value", true},
      {"k_trailing_blank", "0,5", "3 ", "0,5", "3 ", "'3 ' is not a valid integer value", true},
      {"k_decimal", "0,5", "4,0", "0,5", "4,0", "'4,0' is not a valid integer value", true},
      {"k_out_of_int_range", "0,5", "99999999999", "0,5", "99999999999",
       "'99999999999' is not a valid integer value", true},
      // A substitution hides the result field; an error after it leaves it hidden.
      {"k_error_after_q_substitute", "", "x", "0,001", "x", "'x' is not a valid integer value",
       false},
      {"k_error_after_range_substitute", "5", "-", "0,5", "-", "'-' is not a valid integer value",
       false},
  };
  for (const ErrorRow& row : rows) {
    SCOPED_TRACE(row.name);
    const CommandRun run = Calculate(row.q_typed, row.k_typed, "S(k)= 52", true);
    EXPECT_EQ(run.error, row.message);
    EXPECT_EQ(run.q, row.q_after);
    EXPECT_EQ(run.k, row.k_after);
    EXPECT_EQ(run.result, "S(k)= 52");
    EXPECT_EQ(run.result_visible, row.result_visible);
  }
}

TEST_F(CalculationCommandTest, HiddenResultStaysHiddenAfterAnEarlyError) {
  const ScopedDecimalSeparator comma(',');
  const CommandRun run = Calculate("q", "1", "S(k)= 4", false);
  EXPECT_EQ(run.error, "'q' is not a valid floating point value");
  EXPECT_FALSE(run.result_visible);
  EXPECT_EQ(run.result, "S(k)= 4");
}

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

TEST_F(CalculationCommandTest, FinalReadingsTakeTheSubstitutedTexts) {
  const ScopedDecimalSeparator comma(',');
  MemoryFields fields("7", "20");
  const CalculationOutcome outcome = RunCalculationCommand({fields.q, fields.k, fields.result});
  EXPECT_EQ(outcome.input.q, 0.5L);
  EXPECT_EQ(outcome.input.k, 10);
  EXPECT_EQ(outcome.evaluated.evaluation.terms, 105u);
}

}  // namespace
}  // namespace vadevuz
