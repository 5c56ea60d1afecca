#pragma once
// The fixture of tests that compute in the program's floating-point environment.

#include <gtest/gtest.h>

#include "base/fpu_environment.h"

namespace vadevuz::test_support {

// Each test starts from the start-up state of the x87 unit: extended precision, round to
// nearest, flags clear, whatever the test before it left behind.
class StartupFpuTest : public ::testing::Test {
 protected:
  void SetUp() override { fpu::ResetEnvironment(); }
};

}  // namespace vadevuz::test_support
