#include "series/kernel/term_estimate.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/fpu_environment.h"
#include "series/kernel/series_sum.h"

namespace vadevuz {
namespace {

TEST(TermEstimateTest, CloseToTheCountsOfBothStops) {
  fpu::ResetEnvironment();
  const struct {
    std::int32_t k;
    long double q;
    double tolerance;
  } rows[] = {{1, 0.5L, 0.02},
              {3, -0.5L, 0.02},
              {10, 0.5L, 0.02},
              {2, -0.9L, 0.02},
              {10, 0.9L, 0.02},
              {1, 0.999L, 0.02},
              {10, 0.999L, 0.02},
              {5, 1e-6L, 0.02},
              {10, -0.99L, 0.02},
              {1, 0.0L, 0.02},
              {1, 0.99999L, 0.02},
              {3, 0.99999L, 0.02},
              {4, 0.9999L, 0.02},
              {2, -0.99999L, 0.02},
              // Alternating terms whose rounding sets the size of the sum: estimated roughly.
              {10, -0.9999L, 0.05},
              {7, -0.9999L, 0.05}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "k=" << row.k << " q=" << static_cast<double>(row.q));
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
  EXPECT_EQ(EstimateTermCount(0, 0.5L), 0u);
  EXPECT_EQ(EstimateTermCount(4, 0.0L), 2u);
  // About 2.65e10 terms in the full loop for k = 10 and q = 0.99999999, a fifth of them with
  // the settled stop.
  const std::uint64_t full_run = EstimateFullTermCount(10, 0.99999999L);
  EXPECT_GT(full_run, 20'000'000'000u);
  EXPECT_LT(full_run, 40'000'000'000u);
  const std::uint64_t settled_run = EstimateTermCount(10, 0.99999999L);
  EXPECT_GT(settled_run, full_run / 8);
  EXPECT_LT(settled_run, full_run / 3);
  for (const long double q : {1.0L, -1.0L, 1e4000L, std::numeric_limits<long double>::infinity(),
                              std::numeric_limits<long double>::quiet_NaN()}) {
    EXPECT_EQ(EstimateTermCount(3, q), std::uint64_t{1} << 62);
    EXPECT_EQ(EstimateFullTermCount(3, q), std::uint64_t{1} << 62);
  }
  EXPECT_GT(EstimateTermCount(3, 1.0L - 0x1p-40L), 1'000'000'000'000u);
  EXPECT_GT(EstimateTermCount(3, 1.0L - 0x1p-62L), 1'000'000'000'000u);
}

// The estimate runs before the summation, on the summing thread: it must leave the x87 flags
// alone. Converting q to double would raise them (overflow for 1e4000, invalid for a signaling
// NaN, precision and underflow for the others).
TEST(TermEstimateTest, RaisesNoX87Flag) {
  for (const long double q : {0.9L, -0.99999L, 1e4000L, 0x1p-16440L, 1.0L - 0x1p-62L,
                              std::numeric_limits<long double>::signaling_NaN()}) {
    fpu::ResetEnvironment();
    EstimateTermCount(10, q);
    EstimateFullTermCount(10, q);
    EXPECT_EQ(fpu::StatusWord() & fpu::kAllExceptionFlags, 0) << static_cast<double>(q);
  }
}

}  // namespace
}  // namespace vadevuz
