// The plans of EvaluateSeries against one another: the settled stop against the full loop, the
// summation on several threads against the one on the calling thread.

#include <dirent.h>
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <typeinfo>

#include "base/errors.h"
#include "base/fpu_environment.h"
#include "series/kernel/parallel_summation.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/settled_stop.h"
#include "tests/support/bits.h"
#include "tests/support/fpu_fixture.h"

namespace vadevuz {
namespace {

using test_support::ExpectSameBits;

using SummationPlansTest = test_support::StartupFpuTest;

struct PlanCase {
  const char* name;
  std::int32_t k;
  long double q;
  bool settles_early;  // the settled stop sums fewer terms than the full loop
};

// Each case runs in well under 10^7 terms.
constexpr PlanCase kCases[] = {
    {"k10_0_9999", 10, 0.9999L, true},
    {"k10_minus_0_9999", 10, -0.9999L, true},
    {"k5_0_9999", 5, 0.9999L, true},
    {"k7_minus_0_9999", 7, -0.9999L, true},
    {"k3_0_99999", 3, 0.99999L, true},
    {"k2_minus_0_99999", 2, -0.99999L, false},  // the sum stays small: never settles
    {"k10_0_9", 10, 0.9L, true},
    // k = 1: the sum, about 1e10, settles only shortly before the threshold is met.
    {"k1_0_99999", 1, 0.99999L, true},
    {"k1_0_999", 1, 0.999L, false},
    // 1 / (1 - q)^2 = 2^34 exactly: the sum comes up to 2^34 from below and stays below it.
    {"k1_limit_power_of_two", 1, 1.0L - 0x1p-17L, true},
    // The limit a little above 2^34: the sum crosses 2^34 at term 4 089 135 of 5 350 489.
    {"k1_crosses_power_of_two_late", 1, 0xf.fff80000000004p-4L, true},
    {"k4_tiny_q", 4, 1e-6L, false},
    {"k2_zero", 2, 0.0L, false},
    {"k10_subnormal_q", 10, 0x1p-16440L, false},
};

TEST_F(SummationPlansTest, SettledStopGivesTheSumOfTheFullLoop) {
  for (const PlanCase& row : kCases) {
    SCOPED_TRACE(row.name);
    const SeriesEvaluation full = EvaluateSeries(row.k, row.q, nullptr, SummationPlan::Full);
    const SeriesEvaluation settled =
        EvaluateSeries(row.k, row.q, nullptr, SummationPlan::OneThread);
    ExpectSameBits(settled.sum, full.sum);
    if (row.settles_early) {
      EXPECT_LT(settled.terms, full.terms);
    } else {
      EXPECT_EQ(settled.terms, full.terms);
    }
    ExpectSameBits(EvaluateSeries(row.k, row.q).sum, full.sum);
  }
}

TEST_F(SummationPlansTest, ThreadsGiveTheSumAndCountOfOneThread) {
  for (const PlanCase& row : kCases) {
    SCOPED_TRACE(row.name);
    const SettledStop settled(row.k, row.q);
    const SeriesEvaluation one = EvaluateSeries(row.k, row.q, nullptr, SummationPlan::Full);
    for (unsigned threads : {2u, 3u}) {
      SCOPED_TRACE(threads);
      const auto full = SumOnThreads(row.k, row.q, nullptr, nullptr, threads);
      ASSERT_TRUE(full.has_value());
      EXPECT_EQ(full->terms, one.terms);
      ExpectSameBits(full->sum, one.sum);
      // With the settled stop the count is that of the block end the stop is tested at.
      const auto fast = SumOnThreads(row.k, row.q, nullptr, &settled, threads);
      ASSERT_TRUE(fast.has_value());
      ExpectSameBits(fast->sum, one.sum);
      EXPECT_LE(fast->terms, one.terms);
    }
  }
}

std::string ErrorKind(const std::function<void()>& evaluate) {
  try {
    evaluate();
  } catch (const EMathError& error) {
    return typeid(error).name();
  } catch (const std::exception& error) {
    return std::string("other: ") + typeid(error).name();
  }
  return "none";
}

TEST_F(SummationPlansTest, FaultsOnThreadsRaiseTheKindOfOneThread) {
  const struct {
    std::int32_t k;
    long double q;
  } rows[] = {{10, 2.0L},
              {10, -2.0L},
              {10, 1e4000L},
              {3, -std::numeric_limits<long double>::infinity()},
              {2, std::numeric_limits<long double>::signaling_NaN()},
              {2, std::numeric_limits<long double>::quiet_NaN()}};
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<double>(row.q));
    const std::string one =
        ErrorKind([&] { EvaluateSeries(row.k, row.q, nullptr, SummationPlan::Full); });
    EXPECT_NE(one, "none");
    EXPECT_TRUE(fpu::IsStartupEnvironment());
    const SettledStop settled(row.k, row.q);
    EXPECT_EQ(ErrorKind([&] { SumOnThreads(row.k, row.q, nullptr, &settled, 2); }), one);
    EXPECT_TRUE(fpu::IsStartupEnvironment());
    EXPECT_EQ(ErrorKind([&] { EvaluateSeries(row.k, row.q); }), one);
    EXPECT_TRUE(fpu::IsStartupEnvironment());
  }
  EXPECT_EQ(ErrorKind([] { EvaluateSeries(10, 2.0L); }), typeid(EOverflow).name());
}

int ThreadsOfThisProcess() {
  int count = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(tasks);
  return count;
}

class StopAfter final : public SummationObserver {
 public:
  explicit StopAfter(int calls) : calls_left_(calls) {}
  bool KeepGoing(std::uint64_t terms) override {
    last_terms = terms;
    return --calls_left_ > 0;
  }
  std::uint64_t last_terms = 0;

 private:
  int calls_left_;
};

TEST_F(SummationPlansTest, ObserverStopsThreadsAndNoneIsLeft) {
  const int before = ThreadsOfThisProcess();
  ASSERT_GT(before, 0);
  // About 3e10 terms: it ends only by the observer.
  for (unsigned threads : {2u, 3u}) {
    StopAfter observer(5);
    const SettledStop settled(10, 0.99999999L);
    EXPECT_THROW(SumOnThreads(10, 0.99999999L, &observer, &settled, threads),
                 EvaluationInterrupted);
    EXPECT_GT(observer.last_terms, 0u);
    EXPECT_LT(observer.last_terms, 100'000u);
    EXPECT_EQ(ThreadsOfThisProcess(), before);
  }
  StopAfter observer(3);
  EXPECT_THROW(EvaluateSeries(10, 0.99999999L, &observer), EvaluationInterrupted);
  EXPECT_EQ(ThreadsOfThisProcess(), before);
}

}  // namespace
}  // namespace vadevuz
