#include "numtext/scale_pow10.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base/fpu_environment.h"
#include "tests/support/bits.h"
#include "tests/support/c_library_oracle.h"

namespace vadevuz {
namespace {

using test_support::ExpectSameBits;

// Each table entry is the nearest extended value to its power of ten: compare with the C
// library's correctly rounded strtold, and 10^0..10^27 with exact products.
TEST(ScalePow10Test, TableEntriesAreNearestPowers) {
  fpu::ResetEnvironment();
  Extended exact = 1.0_ext;
  for (int e = 0; e <= 27; ++e) {
    SCOPED_TRACE(e);
    ExpectSameBits(ScalePow10(1.0_ext, e), exact);
    exact *= 10.0_ext;
  }
  std::vector<int> entries;
  for (int a = 28; a < 32; ++a) entries.push_back(a);
  for (int b = 1; b < 16; ++b) entries.push_back(32 * b);
  for (int c = 1; c < 10; ++c) entries.push_back(512 * c);
  for (int e : entries) {
    SCOPED_TRACE(e);
    const std::string text = "1e" + std::to_string(e);
    ExpectSameBits(ScalePow10(1.0_ext, e), test_support::NearestExtended(text));
    // 1 / entry, one rounded division.
    VolatileExtended entry = ScalePow10(1.0_ext, e);
    ExpectSameBits(ScalePow10(1.0_ext, -e), 1.0_ext / entry);
  }
}

// The extended value nearest to 10^n, from the C library's correctly rounded strtold.
Extended NearestPowerOfTen(int n) {
  return test_support::NearestExtended("1e" + std::to_string(n));
}

// Each step is one rounded multiplication, or for a negative exponent one rounded division:
// dividing x by 10^n and multiplying it by the rounded 1 / 10^n give other last bits for many
// significands, though not for x = 1.
TEST(ScalePow10Test, EachStepIsOneRoundedOperation) {
  fpu::ResetEnvironment();
  std::mt19937_64 random(7);
  for (int i = 0; i < 100; ++i) {
    const Extended x = test_support::FromBits(0x3FFF, random() | 0x8000000000000000u);
    for (const int n : {1, 3, 7, 19, 27, 28, 31, 32, 45, 64, 480, 511, 512, 1000, 4931}) {
      SCOPED_TRACE(n);
      const int a = n % 32, b = n / 32 % 16, c = n / 512;
      VolatileExtended small = NearestPowerOfTen(a), middle = NearestPowerOfTen(32 * b),
                       large = NearestPowerOfTen(512 * c);
      Extended up = x * small, down = x / small;
      if (b > 0) {
        up *= middle;
        down /= middle;
      }
      if (c > 0) {
        up *= large;
        down /= large;
      }
      SCOPED_TRACE(n);
      if (!ExpectSameBits(ScalePow10(x, n), up) || !ExpectSameBits(ScalePow10(x, -n), down)) {
        return;
      }
    }
  }
}

TEST(ScalePow10Test, StepsAreSmallThenMiddleThenLarge) {
  fpu::ResetEnvironment();
  VolatileExtended e3 = 1e3_ext, e320 = 0x1.03085E53E599C6ECp+1063_ext /* 1e320 */,
                   e4608 = 0x1.5C6A22C4DDAAB3E0p+15307_ext /* 1e4608 */;
  const Extended x = 0x1.199999999999999Ap+0_ext /* 1.1 */;
  ExpectSameBits(ScalePow10(x, 4931), ((x * e3) * e320) * e4608);
  ExpectSameBits(ScalePow10(x, -4931), ((x / e3) / e320) / e4608);
  ExpectSameBits(ScalePow10(x, 0), x);
  EXPECT_EQ(ScalePow10(x, -5120), 0.0_ext);
  EXPECT_EQ(ScalePow10(x, -1000000), 0.0_ext);
  EXPECT_GT(ScalePow10(1.0_ext, -4940), 0.0_ext);  // subnormal, not cut off
}

}  // namespace
}  // namespace vadevuz
