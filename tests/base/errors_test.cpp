/*
 * Pins the exact wording of the error kinds and how it changes on the way to a message box.
 * RaiseConvertError formats a template around the user's text and throws EConvertError; BoxText
 * and ReportedText then turn the caught error into the text for each output. A result over 4096
 * characters is replaced by a fixed message.
 */
#include "base/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace vadevuz {
namespace {

TEST(ErrorsTest, KindsCarryTheirTableMessages) {
  EXPECT_EQ(EInvalidOp().Message(), "Invalid floating point operation");
  EXPECT_EQ(EZeroDivide().Message(), "Floating point division by zero");
  EXPECT_EQ(EOverflow().Message(), "Floating point overflow");
  EXPECT_EQ(EOutOfMemory().Message(), "Out of memory");
  EXPECT_EQ(EAbort().Message(), "");
  EXPECT_EQ(ENoDisplay().Message(), "Cannot open the display");
  EXPECT_STREQ(EOverflow().KindName(), "EOverflow");
  // The reference keeps the temporary alive to the end of the test. Its static type is the base,
  // so KindName must still find the derived kind.
  const Exception& as_base = EZeroDivide();
  EXPECT_STREQ(as_base.KindName(), "EZeroDivide");
  EXPECT_NE(dynamic_cast<const EMathError*>(&as_base), nullptr);
}

// The box isolates the quoted text, whatever direction marks or quotes it holds; the reported
// text (the command line's) stays as it is.
TEST(ErrorsTest, BoxTextIsolatesTheQuotedText) {
  const struct {
    MessageId id;
    std::string text;
    std::string boxed;
  } rows[] = {
      {MessageId::InvalidFloat, "0,5\u202E",
       "'\u2068"
       "0,5\u202E\u2069' is not a valid floating point value."},
      {MessageId::InvalidInteger, "'x'", "'\u2068'x'\u2069' is not a valid integer value."},
      {MessageId::InvalidInteger, "", "'\u2068\u2069' is not a valid integer value."},
      {MessageId::InvalidFloat, std::string(4059, 'x'),
       "Format result longer than 4096 characters."},
  };
  for (const auto& row : rows) {
    try {
      RaiseConvertError(row.id, row.text);
      // Reached only when nothing was thrown; it returns from the whole test, so later rows do not
      // run.
      FAIL();
    } catch (const EConvertError& e) {
      EXPECT_EQ(BoxText(e), row.boxed);
      EXPECT_EQ(ReportedText(e.Message()).find("\u2068"), std::string::npos);
    }
  }
  EXPECT_EQ(BoxText(EOverflow()), "Floating point overflow.");
  // Quotes in a message built by hand bring no isolation, just the final period.
  EXPECT_EQ(BoxText(EConvertError("'abc' quoted by no one")), "'abc' quoted by no one.");
}

TEST(ErrorsTest, ConvertErrorQuotesTheTextUpToTheLimit) {
  try {
    RaiseConvertError(MessageId::InvalidInteger, "12a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12a' is not a valid integer value");
  }
  // The template is 31 characters without its "%s": 4065 characters fit, 4066 do not.
  EXPECT_EQ(FormatMessage(MessageId::InvalidInteger, std::string(4065, 'x'))->size(), 4096u);
  EXPECT_FALSE(FormatMessage(MessageId::InvalidInteger, std::string(4066, 'x')));
  try {
    // The floating point template has 38 characters without its "%s", and 38 + 4059 = 4097, one
    // too many.
    RaiseConvertError(MessageId::InvalidFloat, std::string(4059, 'x'));
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Format result longer than 4096 characters");
  }
}

}  // namespace
}  // namespace vadevuz
