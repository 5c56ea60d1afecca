#include "base/fpu_environment.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "tests/support/bits.h"

namespace vadevuz {
namespace {

Extended Divide(Extended a, Extended b) {
  const Extended r = a / b;
  fpu::CheckFaults(r);
  return r;
}

Extended Multiply(Extended a, Extended b) {
  const Extended r = a * b;
  fpu::CheckFaults(r);
  return r;
}

// Three sums whose roundings tell the precision and the rounding mode apart: 1 + 2^-64 is a
// tie at 64 bits (to even: 1), 1 + 3 * 2^-65 lies above it (nearest: 1 + 2^-63), and
// (1 + 2^-63) + 2^-64 is a tie that goes up to the even 1 + 2^-62. With 53-bit significands
// all three give 1.
struct TellingSums {
  Extended tie_down, above_tie, tie_up;
};

TellingSums SumsUnderTheCurrentControlWord() {
  VolatileExtended one = 1.0_ext, half_unit = 0x1p-64_ext, three_quarters = 0x3p-65_ext,
                   one_and_unit = 1.0_ext + 0x1p-63_ext;
  return {one + half_unit, one + three_quarters, one_and_unit + half_unit};
}

TEST(FpuEnvironmentTest, StartupState) {
  EXPECT_EQ(fpu::kStartupControlWord, 0x1332);
  fpu::ResetEnvironment();
  EXPECT_TRUE(fpu::IsStartupEnvironment());
  // 64-bit significands and rounding to nearest, with the three faults masked in hardware.
  EXPECT_EQ(fpu::ControlWord(), 0x133F);
  const TellingSums sums = SumsUnderTheCurrentControlWord();
  EXPECT_EQ(sums.tie_down, 1.0_ext);
  EXPECT_EQ(sums.above_tie, 1.0_ext + 0x1p-63_ext);
  EXPECT_EQ(sums.tie_up, 1.0_ext + 0x1p-62_ext);
}

#if !defined(VADEVUZ_SOFTWARE_EXTENDED)
// The sums above see every other precision and rounding mode of the x87 (the software type
// has only the program's).
TEST(FpuEnvironmentTest, TellingSumsSeeOtherModes) {
  const struct {
    const char* name;
    std::uint16_t control_word;
    TellingSums sums;
  } rows[] = {
      {"nearest_64", 0x133F, {1.0_ext, 1.0_ext + 0x1p-63_ext, 1.0_ext + 0x1p-62_ext}},
      {"nearest_53", 0x123F, {1.0_ext, 1.0_ext, 1.0_ext}},
      {"down_64", 0x173F, {1.0_ext, 1.0_ext, 1.0_ext + 0x1p-63_ext}},
      {"up_64", 0x1B3F, {1.0_ext + 0x1p-63_ext, 1.0_ext + 0x1p-63_ext, 1.0_ext + 0x1p-62_ext}},
      {"toward_zero_64", 0x1F3F, {1.0_ext, 1.0_ext, 1.0_ext + 0x1p-63_ext}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fpu::ResetEnvironment();
    fpu::LoadControlWord(row.control_word);
    const TellingSums sums = SumsUnderTheCurrentControlWord();
    fpu::ResetEnvironment();
    EXPECT_EQ(sums.tie_down, row.sums.tie_down);
    EXPECT_EQ(sums.above_tie, row.sums.above_tie);
    EXPECT_EQ(sums.tie_up, row.sums.tie_up);
  }
}

#endif

TEST(FpuEnvironmentTest, FaultsBecomeTheirKindsAfterAReset) {
  fpu::ResetEnvironment();
  VolatileExtended zero = 0.0_ext, one = 1.0_ext,
                   huge = 0x1.A3750647FCAB18C2p+13287_ext /* 1e4000 */;
  EXPECT_THROW(Divide(one, zero), EZeroDivide);
  EXPECT_TRUE(fpu::IsStartupEnvironment());
  EXPECT_THROW(Multiply(huge, huge), EOverflow);
  EXPECT_TRUE(fpu::IsStartupEnvironment());
  EXPECT_THROW(Divide(zero, zero), EInvalidOp);
  EXPECT_TRUE(fpu::IsStartupEnvironment());
  // Masked conditions are no fault: an underflow to zero (its flag raised) and an inexact
  // quotient.
  constexpr std::uint16_t kUnderflowFlag = 0x0010;
  VolatileExtended tiny = 0x1.387AE70C9E700B80p-13288_ext /* 1e-4000 */, three = 3.0_ext;
  Extended product = 1.0_ext;
  EXPECT_NO_THROW(product = Multiply(tiny, tiny));
  EXPECT_EQ(product, 0.0_ext);
  EXPECT_NE(fpu::StatusWord() & kUnderflowFlag, 0);
  EXPECT_NO_THROW(Divide(one, three));
  fpu::ResetEnvironment();
}

TEST(FpuEnvironmentTest, MaskedScopeRestoresTheCaller) {
  fpu::ResetEnvironment();
  fpu::LoadControlWord(0x0F3F);  // round toward zero, 64-bit
  {
    fpu::ScopedMaskedArithmetic masked;
    EXPECT_EQ(fpu::ControlWord(), fpu::kHardwareControlWord);
    VolatileExtended huge = 0x1.A3750647FCAB18C2p+13287_ext /* 1e4000 */;
    const Extended inf = huge * huge;
    EXPECT_TRUE(masked.OverflowRaised(inf));
  }
  EXPECT_EQ(fpu::ControlWord(), 0x0F3F);
  EXPECT_EQ(fpu::StatusWord() & fpu::kAllExceptionFlags, 0);
  fpu::ResetEnvironment();
}

}  // namespace
}  // namespace vadevuz
