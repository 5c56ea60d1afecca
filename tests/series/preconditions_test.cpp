// The preconditions the headers state are asserted: a call outside them ends the program in
// the builds with asserts (debug and sanitizer builds) instead of reading past a table.

#include <gtest/gtest.h>

#include <cstdint>

#include "base/extended.h"
#include "numtext/scale_pow10.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/settled_stop.h"
#include "series/kernel/term_estimate.h"
#include "series/kernel/term_power.h"

namespace vadevuz {
namespace {

TEST(PreconditionDeathTest, CallsOutsideTheStatedRangesAreStopped) {
#ifdef NDEBUG
  GTEST_SKIP() << "asserts are off in this build";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(SettledStop(0, 0.5_ext), "k >= 1");
  EXPECT_DEATH(SettledStop(11, 0.5_ext), "k <= 10");
  EXPECT_DEATH(PowerOfIndex(std::uint64_t{1} << 63, 2), "n <");
  EXPECT_DEATH(PowerOfIndex(2, 0), "k >= 1");
  EXPECT_DEATH(EvaluateSeries(-1, 0.5_ext), "k >= 0");
  EXPECT_DEATH(EvaluateSeries(11, 0.5_ext), "k <= 10");
  EXPECT_DEATH(EstimateTermCount(11, 0.5_ext), "k <= 10");
  EXPECT_DEATH(ScalePow10(1.0_ext, 5120), "e < ");
  // The edges themselves are inside.
  EXPECT_EQ(EvaluateSeries(10, 0.5_ext).terms, 105u);
  EXPECT_EQ(PowerOfIndex((std::uint64_t{1} << 63) - 1, 1), 0x1p63_ext - 1.0_ext);
  EXPECT_GT(ScalePow10(0x1p-16000_ext, 5119),
            0x1.2AA4F4A405BE1996p+1003_ext /* 1e302 */);  // about 3.3e302
#endif
}

}  // namespace
}  // namespace vadevuz
