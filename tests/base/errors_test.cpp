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
  const Exception& as_base = EZeroDivide();
  EXPECT_STREQ(as_base.KindName(), "EZeroDivide");
  EXPECT_NE(dynamic_cast<const EMathError*>(&as_base), nullptr);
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
    RaiseConvertError(MessageId::InvalidFloat, std::string(4059, 'x'));
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Format result longer than 4096 characters");
  }
}

}  // namespace
}  // namespace vadevuz
