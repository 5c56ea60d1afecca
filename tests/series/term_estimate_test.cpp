#include "series/term_estimate.h"

#include <gtest/gtest.h>

#include "base/fpu_environment.h"
#include "series/series_sum.h"

namespace vadevuz {
namespace {

TEST(TermEstimateTest, CloseToTheCountsOfTheSummation) {
  fpu::ResetEnvironment();
  const struct {
    std::int32_t k;
    long double q;
  } rows[] = {{1, 0.5L}, {3, -0.5L}, {10, 0.5L}, {2, -0.9L}, {10, 0.9L}, {1, 0.999L},
              {10, 0.999L}, {5, 1e-6L}, {10, -0.99L}, {1, 0.0L}};
  for (const auto& row : rows) {
    const std::uint64_t actual = EvaluateSeries(row.k, row.q).terms;
    const std::uint64_t estimate = EstimateTermCount(row.k, row.q);
    const double ratio = static_cast<double>(estimate) / static_cast<double>(actual);
    EXPECT_NEAR(ratio, 1.0, 0.02) << "k=" << row.k << " q=" << static_cast<double>(row.q)
                                  << " estimate " << estimate << " actual " << actual;
  }
}

TEST(TermEstimateTest, EdgesOfTheRange) {
  EXPECT_EQ(EstimateTermCount(0, 0.5L), 0u);
  EXPECT_EQ(EstimateTermCount(4, 0.0L), 2u);
  // About 3e10 terms for k = 10 and q = 0.99999999.
  const std::uint64_t long_run = EstimateTermCount(10, 0.99999999L);
  EXPECT_GT(long_run, 20'000'000'000u);
  EXPECT_LT(long_run, 40'000'000'000u);
  EXPECT_EQ(EstimateTermCount(3, 1.0L), std::uint64_t{1} << 62);
  EXPECT_GT(EstimateTermCount(3, 1.0L - 0x1p-40L), 1'000'000'000'000u);
  fpu::ResetEnvironment();
  EstimateTermCount(10, 0.9L);
  EXPECT_EQ(fpu::StatusWord() & fpu::kFaultFlags, 0);
}

}  // namespace
}  // namespace vadevuz
