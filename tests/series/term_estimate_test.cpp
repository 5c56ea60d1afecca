#include "series/kernel/term_estimate.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/extended.h"
#include "base/fpu_environment.h"
#include "series/kernel/series_sum.h"

namespace vadevuz {
namespace {

TEST(TermEstimateTest, CloseToTheCountsOfBothStops) {
  fpu::ResetEnvironment();
  const struct {
    std::int32_t k;
    Extended q;
    double tolerance;
  } rows[] = {{1, 0.5_ext, 0.02},
              {3, -0.5_ext, 0.02},
              {10, 0.5_ext, 0.02},
              {2, -0x1.CCCCCCCCCCCCCCCCp-1_ext /* 0.9 */, 0.02},
              {10, 0x1.CCCCCCCCCCCCCCCCp-1_ext /* 0.9 */, 0.02},
              {1, 0x1.FF7CED916872B020p-1_ext /* 0.999 */, 0.02},
              {10, 0x1.FF7CED916872B020p-1_ext /* 0.999 */, 0.02},
              {5, 0x1.0C6F7A0B5ED8D36Cp-20_ext /* 1e-6 */, 0.02},
              {10, -0x1.FAE147AE147AE148p-1_ext /* 0.99 */, 0.02},
              {1, 0.0_ext, 0.02},
              {1, 0x1.FFFEB074A771C970p-1_ext /* 0.99999 */, 0.02},
              {3, 0x1.FFFEB074A771C970p-1_ext /* 0.99999 */, 0.02},
              {4, 0x1.FFF2E48E8A71DE6Ap-1_ext /* 0.9999 */, 0.02},
              {2, -0x1.FFFEB074A771C970p-1_ext /* 0.99999 */, 0.02},
              // Alternating terms whose rounding sets the size of the sum: estimated roughly.
              {10, -0x1.FFF2E48E8A71DE6Ap-1_ext /* 0.9999 */, 0.05},
              {7, -0x1.FFF2E48E8A71DE6Ap-1_ext /* 0.9999 */, 0.05}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "k=" << row.k << " q=" << ToDouble(row.q));
    const std::uint64_t settled =
        EvaluateSeries(row.k, row.q, nullptr, SummationPlan::OneThread).terms;
    const std::uint64_t full = EvaluateSeries(row.k, row.q, nullptr, SummationPlan::Full).terms;
    const std::uint64_t estimate = EstimateTermCount(row.k, row.q);
    const std::uint64_t full_estimate = EstimateFullTermCount(row.k, row.q);
    EXPECT_NEAR(static_cast<double>(estimate) / static_cast<double>(settled), 1.0, row.tolerance)
        << "estimate " << estimate << " settled stop " << settled;
    EXPECT_NEAR(static_cast<double>(full_estimate) / static_cast<double>(full), 1.0, 0.02)
        << "estimate " << full_estimate << " full loop " << full;
  }
}

TEST(TermEstimateTest, EdgesOfTheRange) {
  EXPECT_EQ(EstimateTermCount(0, 0.5_ext), 0u);
  EXPECT_EQ(EstimateTermCount(4, 0.0_ext), 2u);
  // About 2.65e10 terms in the full loop for k = 10 and q = 0.99999999, a fifth of them with
  // the settled stop.
  const std::uint64_t full_run =
      EstimateFullTermCount(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */);
  EXPECT_GT(full_run, 20'000'000'000u);
  EXPECT_LT(full_run, 40'000'000'000u);
  const std::uint64_t settled_run =
      EstimateTermCount(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */);
  EXPECT_GT(settled_run, full_run / 8);
  EXPECT_LT(settled_run, full_run / 3);
  for (const Extended q : {1.0_ext, -1.0_ext, 0x1.A3750647FCAB18C2p+13287_ext /* 1e4000 */,
                           kExtendedInfinity, kExtendedQuietNaN}) {
    EXPECT_EQ(EstimateTermCount(3, q), std::uint64_t{1} << 62);
    EXPECT_EQ(EstimateFullTermCount(3, q), std::uint64_t{1} << 62);
  }
  EXPECT_GT(EstimateTermCount(3, 1.0_ext - 0x1p-40_ext), 1'000'000'000'000u);
  EXPECT_GT(EstimateTermCount(3, 1.0_ext - 0x1p-62_ext), 1'000'000'000'000u);
}

// The estimate runs before the summation, on the summing thread: it must leave the x87 flags
// alone. Converting q to double would raise them (overflow for 1e4000, invalid for a signaling
// NaN, precision and underflow for the others).
TEST(TermEstimateTest, RaisesNoX87Flag) {
  for (const Extended q :
       {0x1.CCCCCCCCCCCCCCCCp-1_ext /* 0.9 */, -0x1.FFFEB074A771C970p-1_ext /* 0.99999 */,
        0x1.A3750647FCAB18C2p+13287_ext /* 1e4000 */, 0x1p-16440_ext, 1.0_ext - 0x1p-62_ext,
        kExtendedSignalingNaN}) {
    fpu::ResetEnvironment();
    EstimateTermCount(10, q);
    EstimateFullTermCount(10, q);
    EXPECT_EQ(fpu::StatusWord() & fpu::kAllExceptionFlags, 0) << ToDouble(q);
  }
}

}  // namespace
}  // namespace vadevuz
