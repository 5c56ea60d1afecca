/*
 * Checks ReadInteger's accepted syntax, its 32-bit range and the exact text of its errors.
 * Accepted texts are compared by value, while refused ones go through ErrorOf, which hands back
 * the error's message for comparison.
 */
#include "numtext/read_integer.h"

#include <gtest/gtest.h>

#include <string>

#include "base/errors.h"
#include "numtext/decimal_separator.h"
#include "tests/support/conversion_error.h"

namespace vadevuz {
namespace {

std::string ErrorOf(std::string_view text) {
  return test_support::ConversionErrorOf(ReadInteger, text);
}

TEST(ReadIntegerTest, AcceptedTexts) {
  const struct {
    const char* text;
    std::int32_t value;
  } rows[] = {
      {"   42", 42},
      {"+7", 7},
      {"-0", 0},
      {"0000000042", 42},
      {"$1F", 31},
      {"$ff", 255},
      {"$FFFFFFFF", -1},
      {"$80000000", -2147483647 - 1},
      {"$0000000000A", 10},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"  $7fffffff", 2147483647},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ReadInteger(row.text), row.value);
  }
}

TEST(ReadIntegerTest, RefusedTexts) {
  // With the comma in force, "4,0" shows that even the current separator is refused in an integer.
  const ScopedDecimalSeparator comma(',');
  for (const char* text :
       {"2147483648", "-2147483649", "4294967296", "21474836470", "$100000000", "-$10",
        "+$10",       "$",           "+",          "-",           "42 ",        "4,0",
        "4.0",        "1E2",         "",           "   ",         "\t1",        "+-1",
        "- 1",        "$G",          "0x10",       "1\xC2\xB2",   "$-1"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ErrorOf(text), "'" + std::string(text) + "' is not a valid integer value");
  }
}

// The message adds 31 characters to the text, so 4065 + 31 = 4096 just fits and one more gives the
// length error instead. The last check shows that the limit is on the message, not the input: 5001
// valid characters still read as 7.
TEST(ReadIntegerTest, MessageLimit) {
  const std::string longest = std::string(4064, '1') + "x";  // 4065 characters
  EXPECT_EQ(ErrorOf(longest), "'" + longest + "' is not a valid integer value");
  EXPECT_EQ(ErrorOf(longest + "x"), "Format result longer than 4096 characters");
  EXPECT_EQ(ReadInteger(std::string(5000, '0') + "7"), 7);
}

}  // namespace
}  // namespace vadevuz
