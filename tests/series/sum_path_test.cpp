#include "series/kernel/sum_path.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "base/fpu_environment.h"
#include "series/kernel/exact_path.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/term_run.h"
#include "tests/support/bits.h"

namespace vadevuz {
namespace {

using test_support::DescribeBits;
using test_support::ExpectSameBits;

TEST(PathCheckpointsTest, TenThenTwentyADecade) {
  std::vector<std::uint64_t> first;
  for (std::uint64_t n = 1; n <= 1200; n = NextPathCheckpoint(n)) first.push_back(n);
  const std::vector<std::uint64_t> expected = {
      1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  13,  14,  16,  18,  20,   22,
      25,  28,  32,  36,  40,  45,  50,  56,  63,  71,  79,  89,  100, 112, 126, 141,  158,
      178, 200, 224, 251, 282, 316, 355, 398, 447, 501, 562, 631, 708, 794, 891, 1000, 1120};
  EXPECT_EQ(first, expected);
  EXPECT_TRUE(IsPathCheckpoint(8910000000000000000u));
  EXPECT_FALSE(IsPathCheckpoint(8910000000000000001u));
  EXPECT_FALSE(IsPathCheckpoint(0));
  EXPECT_EQ(NextPathCheckpoint(8910000000000000000u), std::numeric_limits<std::uint64_t>::max());
}

// The loop's running sum after each of `indices` (ascending), term by term.
std::vector<Extended> PlainLoopSums(std::int32_t k, Extended q,
                                    const std::vector<std::uint64_t>& indices) {
  std::vector<Extended> sums;
  TermRun<Extended> run{1, 1.0_ext, 1.0_ext, 1.0_ext};
  for (const std::uint64_t n : indices) {
    while (run.n < n) AddTerms(k, q, kStopThreshold, 1, run);
    sums.push_back(run.sum);
  }
  return sums;
}

struct PathCase {
  std::int32_t k;
  Extended q;
  SummationPlan plan;
  unsigned threads;
};

// Short, long on one thread and on threads (settled), alternating and cancelling, the full loop.
const PathCase kPathCases[] = {
    {1, 0.5_ext, SummationPlan::Fast, 0},
    {10, 0x1.999999999999999Ap-4_ext /* 0.1 */, SummationPlan::Fast, 0},
    {3, -0x1.126145E9ECD56314p-2_ext /* near a root of A_3 */, SummationPlan::Fast, 0},
    {4, 0x1.FAE147AE147AE148p-1_ext /* 0.99 */, SummationPlan::Full, 0},
    {4, -0x1.FFFEB074A771C970p-1_ext /* -0.99999 */, SummationPlan::Fast, 1},
    {4, -0x1.FFFEB074A771C970p-1_ext, SummationPlan::Fast, 4},
    {2, 0x1.FFFEB074A771C970p-1_ext /* 0.99999 */, SummationPlan::Fast, 2},
    {2, 0x1.FFFEB074A771C970p-1_ext, SummationPlan::Fast, 3},
    {5, -0x1.FFF2E48E8A71DE6Ap-1_ext /* -0.9999 */, SummationPlan::OneThread, 0},
};

TEST(SumPathTest, RecordedSumsAreThePlainLoopsBitForBit) {
  fpu::ResetEnvironment();
  for (const PathCase& c : kPathCases) {
    SCOPED_TRACE(testing::Message()
                 << "k=" << c.k << " q=" << DescribeBits(c.q) << " threads=" << c.threads);
    PathRecorder recorder(nullptr);
    const SeriesEvaluation evaluation = EvaluateSeries(c.k, c.q, &recorder, c.plan, c.threads);
    const SumPath path = recorder.Finish(c.k, c.q, evaluation);
    ASSERT_FALSE(path.points.empty());
    std::vector<std::uint64_t> summed;
    for (const PathPoint& point : path.points) {
      if (point.n <= evaluation.terms) {
        summed.push_back(point.n);
      } else {
        // After a settled stop, the result: the loop would have kept it.
        ExpectSameBits(point.sum, evaluation.sum);
      }
    }
    ASSERT_EQ(summed.back(), evaluation.terms);
    const std::vector<Extended> loop = PlainLoopSums(c.k, c.q, summed);
    for (std::size_t i = 0; i < summed.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "n=" << summed[i]);
      ExpectSameBits(path.points[i].sum, loop[i]);
    }
    // Every checkpoint up to the end is there, or the first observer call after it.
    for (std::uint64_t n = 1; n <= 10 && n <= evaluation.terms; ++n) {
      EXPECT_EQ(path.points[static_cast<std::size_t>(n - 1)].n, n);
    }
    EXPECT_EQ(path.points.back().n, path.loop_end);
    if (c.plan == SummationPlan::Fast && c.k == 2) {  // 0.99999: a sum that settles
      EXPECT_EQ(path.settled_index, evaluation.terms);
      // The estimated end against the full loop's own.
      const SeriesEvaluation full = EvaluateSeries(c.k, c.q, nullptr, SummationPlan::Full);
      EXPECT_LE(path.loop_end, full.terms + 1);
      EXPECT_GE(path.loop_end + 1, full.terms);
      ExpectSameBits(full.sum, evaluation.sum);
    }
    if (c.plan == SummationPlan::Full) {
      EXPECT_EQ(path.settled_index, 0u);
    }
  }
}

// The same indices and bits with every plan and thread count: the path is part of the output.
TEST(SumPathTest, SameWithEveryPlanAndThreadCount) {
  fpu::ResetEnvironment();
  constexpr std::int32_t k = 2;
  const Extended q = 0x1.FFFEB074A771C970p-1_ext;  // 0.99999: settles after 4 million terms
  const auto path_of = [&](SummationPlan plan, unsigned threads) {
    PathRecorder recorder(nullptr);
    return recorder.Finish(k, q, EvaluateSeries(k, q, &recorder, plan, threads));
  };
  const SumPath one = path_of(SummationPlan::OneThread, 0);
  for (const unsigned threads : {0u, 1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(testing::Message() << "threads=" << threads);
    const SumPath other = path_of(SummationPlan::Fast, threads);
    ASSERT_EQ(other.points.size(), one.points.size());
    for (std::size_t i = 0; i < one.points.size(); ++i) {
      EXPECT_EQ(other.points[i].n, one.points[i].n);
      ExpectSameBits(other.points[i].sum, one.points[i].sum);
    }
    EXPECT_EQ(other.settled_index, one.settled_index);
    EXPECT_EQ(other.loop_end, one.loop_end);
  }
}

// Stops at its first call.
class StopAtOnce final : public SummationObserver {
 public:
  bool KeepGoing(std::uint64_t) override { return false; }
};

TEST(SumPathTest, RecorderPassesInterruptionOn) {
  fpu::ResetEnvironment();
  StopAtOnce stop;
  PathRecorder recorder(&stop);
  EXPECT_THROW(EvaluateSeries(3, 0x1.FAE147AE147AE148p-1_ext /* 0.99 */, &recorder),
               EvaluationInterrupted);
}

// S_n exactly at a tie between two extended values (found in exact rationals): rounded to
// even, up and down; and the program's sums there.
struct TieCase {
  std::int32_t k;
  Extended q;
  std::uint64_t n;
  Extended rounded;
};
const TieCase kTies[] = {
    {1, 0.5_ext, 66, 0x1.FFFFFFFFFFFFFFF0p+1_ext},
    {4, 0.5_ext, 57, 0x1.2BFFFFFFFF4671B4p+8_ext},
    {1, -0.5_ext, 67, 0x1.C71C71C71C71C734p-2_ext},
    {8, -0.5_ext, 63, -0x1.0346BBBF0E15522Cp+2_ext},
    {9, -0.5_ext, 63, -0x1.BA09E31179023D5Cp+2_ext},
    {9, 0.75_ext, 18, 0x1.4DEF5012D84DF3C0p+32_ext},
};

TEST(ExactPathTest, PartialSumsAtTiesRoundToEven) {
  for (const TieCase& c : kTies) {
    SCOPED_TRACE(testing::Message() << "k=" << c.k << " n=" << c.n);
    SumPath path;
    path.k = c.k;
    path.q = c.q;
    path.points = {{c.n, c.rounded}};
    const PathAnalysis analysis = AnalysePath(path);
    ASSERT_EQ(analysis.rows.size(), 1u);
    ExpectSameBits(analysis.rows[0].exact, c.rounded);
    // The sum given is the rounded tie: half a unit away from S_n, not zero.
    EXPECT_NE(analysis.rows[0].rounding_error.sign, 0);
  }
}

TEST(ExactPathTest, ErrorsOfAShortSum) {
  // q = 1/2, k = 1: S_n = 4 - (n + 2) / 2^(n-1), S = 4; the loop's sums are exact up to n = 64.
  SumPath path;
  path.k = 1;
  path.q = 0.5_ext;
  path.points = {{1, 1.0_ext}, {3, 2.75_ext}, {64, 4.0_ext}};
  const PathAnalysis analysis = AnalysePath(path);
  ExpectSameBits(analysis.limit, 4.0_ext);
  ExpectSameBits(analysis.rows[1].exact, 2.75_ext);
  EXPECT_EQ(analysis.rows[0].rounding_error.sign, 0);
  EXPECT_EQ(analysis.rows[0].truncation_error.Text(), "7.50e-01");  // (4 - 1) / 4
  EXPECT_EQ(analysis.rows[1].truncation_error.Text(), "3.13e-01");  // 1.25 / 4
  // S_64 = 4 - 66 / 2^63: the sum 4 is 66 / 2^65 = 1.79e-18 of S above it.
  EXPECT_EQ(analysis.rows[2].rounding_error.Text(), "1.79e-18");
  EXPECT_EQ(analysis.condition_number.Text(), "1.00e+00");
}

TEST(ExactPathTest, ConditionNumberOfAnAlternatingSeries) {
  // k = 0, q = -1/2: (1 / (1 - 1/2)) / (1 / (1 + 1/2)) = 3; no sums for the closed form.
  SumPath path;
  path.k = 0;
  path.q = -0.5_ext;
  path.closed_form = true;
  path.points = {{1, 0.0_ext}, {2, 0.0_ext}};
  const PathAnalysis analysis = AnalysePath(path);
  EXPECT_EQ(analysis.condition_number.Text(), "3.00e+00");
  EXPECT_FALSE(analysis.rows[1].has_sum);
  ExpectSameBits(analysis.rows[1].exact, 0.5_ext);
  EXPECT_EQ(analysis.rounding_bound.sign, 0);
}

TEST(DecimalMagnitudeTest, ThreeDigitsInEveryRange) {
  struct Case {
    DecimalMagnitude value;
    const char* text;
  };
  const Case cases[] = {{{0, 0.0, 0}, "0"},
                        {{1, 1.0, 0}, "1.00e+00"},
                        {{-1, 9.996, -5}, "-1.00e-04"},
                        {{1, 2.345678, 400}, "2.35e+400"},
                        {{1, 1.5, -1234}, "1.50e-1234"}};
  for (const Case& c : cases) EXPECT_EQ(c.value.Text(), c.text);
  EXPECT_DOUBLE_EQ((DecimalMagnitude{-1, 2.5, -3}).Value(), -2.5e-3);
  EXPECT_EQ((DecimalMagnitude{1, 2.0, 3}).Times(5.0).Text(), "1.00e+04");
}

}  // namespace
}  // namespace vadevuz
