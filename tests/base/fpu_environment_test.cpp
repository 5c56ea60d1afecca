#include "base/fpu_environment.h"

#include <gtest/gtest.h>

#include "base/errors.h"

namespace vadevuz {
namespace {

long double Divide(long double a, long double b) {
  const long double r = a / b;
  fpu::CheckFaults(r);
  return r;
}

long double Multiply(long double a, long double b) {
  const long double r = a * b;
  fpu::CheckFaults(r);
  return r;
}

TEST(FpuEnvironmentTest, StartupState) {
  EXPECT_EQ(fpu::kStartupControlWord, 0x1332);
  fpu::ResetEnvironment();
  EXPECT_TRUE(fpu::IsStartupEnvironment());
  // 64-bit significands and rounding to nearest, with the three faults masked in hardware.
  EXPECT_EQ(fpu::ControlWord(), 0x133F);
  volatile long double one = 1.0L;
  const long double third = one / 3.0L;
  EXPECT_EQ(third * 3.0L, 1.0L);
  EXPECT_NE(1.0L + 0x1p-63L, 1.0L);  // a 53-bit unit would lose this
}

TEST(FpuEnvironmentTest, FaultsBecomeTheirKindsAfterAReset) {
  fpu::ResetEnvironment();
  volatile long double zero = 0.0L, one = 1.0L, huge = 1e4000L;
  EXPECT_THROW(Divide(one, zero), EZeroDivide);
  EXPECT_TRUE(fpu::IsStartupEnvironment());
  EXPECT_THROW(Multiply(huge, huge), EOverflow);
  EXPECT_TRUE(fpu::IsStartupEnvironment());
  EXPECT_THROW(Divide(zero, zero), EInvalidOp);
  EXPECT_TRUE(fpu::IsStartupEnvironment());
  // Masked conditions are no fault.
  EXPECT_NO_THROW(Multiply(1e-4000L, 1e-4000L));
  EXPECT_NO_THROW(Divide(one, 3.0L));
  fpu::ResetEnvironment();
}

TEST(FpuEnvironmentTest, MaskedScopeRestoresTheCaller) {
  fpu::ResetEnvironment();
  fpu::LoadControlWord(0x0F3F);  // round toward zero, 64-bit
  {
    fpu::ScopedMaskedArithmetic masked;
    EXPECT_EQ(fpu::ControlWord(), fpu::kHardwareControlWord);
    volatile long double huge = 1e4000L;
    const long double inf = huge * huge;
    EXPECT_TRUE(masked.OverflowRaised(inf));
  }
  EXPECT_EQ(fpu::ControlWord(), 0x0F3F);
  EXPECT_EQ(fpu::StatusWord() & fpu::kAllExceptionFlags, 0);
  fpu::ResetEnvironment();
}

}  // namespace
}  // namespace vadevuz
