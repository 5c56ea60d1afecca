#include "series/kernel/term_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Just below 1, where 1 - |q| is read off the significand: the estimate for q = 0,9999999 and
// k = 10 against the count the whole loop reaches there (2 413 728 072 terms, half a minute of
// `vadevuz-calc --full --trace`), as close as the percentage and the time left need it.
TEST(TermEstimateTest, JustBelowOneAgainstTheWholeLoopsCount) {
  constexpr double kWholeLoopTerms = 2'413'728'072.0;
  const std::uint64_t estimate = EstimateFullTermCount(10, 0xf.ffffe5280d65435p-4_ext);
  EXPECT_NEAR(static_cast<double>(estimate) / kWholeLoopTerms, 1.0, 0.02) << estimate;
}

// The first n >= 2 with n^k * (1 - eps)^(n-1) below 1e-11, found by bisection on the logarithm
// of the term in long double: far past the terms any loop here can reach.
double FirstTermBelowThreshold(int k, long double eps) {
  const long double log_threshold = logl(1e-11L);
  const auto log_term = [&](long double n) { return k * logl(n) + (n - 1) * log1pl(-eps); };
  long double below = std::max(2.0L, k / eps);  // the peak of the terms, or the first term
  long double above = 2 * below;
  while (log_term(above) >= log_threshold) above *= 2;
  while (above - below > 1) {
    const long double middle = floorl((below + above) / 2);
    (log_term(middle) < log_threshold ? above : below) = middle;
  }
  return static_cast<double>(above);
}

// Where 1 - |q| is a few units of the last place of a double near 1, the estimate must take it
// from q's significand: the logarithm of |q| in double would lose most of it.
TEST(TermEstimateTest, FarCloserToOneThanAnyLoopReaches) {
  const struct {
    int places;
    Extended eps;
  } rows[] = {{30, 0x1p-30_ext}, {52, 0x1p-52_ext}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << "q = 1 - 2^-" << row.places);
    const double oracle = FirstTermBelowThreshold(10, ldexpl(1.0L, -row.places));
    const std::uint64_t estimate = EstimateFullTermCount(10, 1.0_ext - row.eps);
    EXPECT_NEAR(static_cast<double>(estimate) / oracle, 1.0, 0.02) << estimate;
  }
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
