#include "numtext/scale_pow10.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/fpu_environment.h"
#include "tests/support/bits.h"

namespace vadevuz {
namespace {

using test_support::SameBits;

// Each table entry is the nearest extended value to its power of ten: compare with the C
// library's correctly rounded strtold, and 10^0..10^27 with exact products.
TEST(ScalePow10Test, TableEntriesAreNearestPowers) {
  fpu::ResetEnvironment();
  long double exact = 1.0L;
  for (int e = 0; e <= 27; ++e) {
    EXPECT_TRUE(SameBits(ScalePow10(1.0L, e), exact)) << e;
    exact *= 10.0L;
  }
  std::vector<int> entries;
  for (int a = 28; a < 32; ++a) entries.push_back(a);
  for (int b = 1; b < 16; ++b) entries.push_back(32 * b);
  for (int c = 1; c < 10; ++c) entries.push_back(512 * c);
  for (int e : entries) {
    const std::string text = "1e" + std::to_string(e);
    EXPECT_TRUE(SameBits(ScalePow10(1.0L, e), std::strtold(text.c_str(), nullptr))) << e;
    // 1 / entry, one rounded division.
    volatile long double entry = ScalePow10(1.0L, e);
    EXPECT_TRUE(SameBits(ScalePow10(1.0L, -e), 1.0L / entry)) << -e;
  }
}

TEST(ScalePow10Test, StepsAreSmallThenMiddleThenLarge) {
  fpu::ResetEnvironment();
  volatile long double e3 = 1e3L, e320 = 1e320L, e4608 = 1e4608L;
  const long double x = 1.1L;
  EXPECT_TRUE(SameBits(ScalePow10(x, 4931), ((x * e3) * e320) * e4608));
  EXPECT_TRUE(SameBits(ScalePow10(x, -4931), ((x / e3) / e320) / e4608));
  EXPECT_TRUE(SameBits(ScalePow10(x, 0), x));
  EXPECT_EQ(ScalePow10(x, -5120), 0.0L);
  EXPECT_EQ(ScalePow10(x, -1000000), 0.0L);
  EXPECT_GT(ScalePow10(1.0L, -4940), 0.0L);  // subnormal, not cut off
}

}  // namespace
}  // namespace vadevuz
