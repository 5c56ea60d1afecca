// The plans of EvaluateSeries against one another: the settled stop against the full loop, the
// summation on several threads against the one on the calling thread.

#include <dirent.h>
#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <typeinfo>
#include <utility>

#include "base/errors.h"
#include "base/fpu_environment.h"
#include "series/kernel/parallel_summation.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/settled_stop.h"
#include "series/kernel/term_power.h"
#include "series/kernel/term_run.h"
#include "tests/support/bits.h"
#include "tests/support/fpu_fixture.h"

namespace vadevuz {
namespace {

using test_support::DescribeBits;
using test_support::ExpectSameBits;

using SummationPlansTest = test_support::StartupFpuTest;

struct PlanCase {
  const char* name;
  std::int32_t k;
  Extended q;
  bool settles_early;  // the settled stop sums fewer terms than the full loop
};

// Each case runs in well under 10^7 terms.
constexpr PlanCase kCases[] = {
    {"k10_0_9999", 10, 0x1.FFF2E48E8A71DE6Ap-1_ext /* 0.9999 */, true},
    {"k10_minus_0_9999", 10, -0x1.FFF2E48E8A71DE6Ap-1_ext /* 0.9999 */, true},
    {"k5_0_9999", 5, 0x1.FFF2E48E8A71DE6Ap-1_ext /* 0.9999 */, true},
    {"k7_minus_0_9999", 7, -0x1.FFF2E48E8A71DE6Ap-1_ext /* 0.9999 */, true},
    {"k3_0_99999", 3, 0x1.FFFEB074A771C970p-1_ext /* 0.99999 */, true},
    {"k2_minus_0_99999", 2, -0x1.FFFEB074A771C970p-1_ext /* 0.99999 */,
     false},  // the sum stays small: never settles
    // 886 terms: shorter than the settled stop's grid.
    {"k10_0_9", 10, 0x1.CCCCCCCCCCCCCCCCp-1_ext /* 0.9 */, false},
    // k = 1: the sum, about 1e10, settles only shortly before the threshold is met.
    {"k1_0_99999", 1, 0x1.FFFEB074A771C970p-1_ext /* 0.99999 */, true},
    {"k1_0_999", 1, 0x1.FF7CED916872B020p-1_ext /* 0.999 */, false},
    // 1 / (1 - q)^2 = 2^34 exactly: the sum comes up to 2^34 from below and stays below it; it
    // settles within the last stretch of the grid.
    {"k1_limit_power_of_two", 1, 0x1.FFFCp-1_ext /* 1 - 2^-17 */, false},
    // The limit a little above 2^34: the sum crosses 2^34 at term 4 089 135 of 5 350 489.
    {"k1_crosses_power_of_two_late", 1, 0xf.fff80000000004p-4_ext, true},
    {"k4_tiny_q", 4, 0x1.0C6F7A0B5ED8D36Cp-20_ext /* 1e-6 */, false},
    {"k2_zero", 2, 0.0_ext, false},
    {"k10_subnormal_q", 10, 0x1p-16440_ext, false},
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

std::string LayoutText(ThreadLayout layout) {
  return std::to_string(layout.threads) + " threads, " + std::to_string(layout.own) + " of " +
         std::to_string(layout.group) + " terms formed by the summing thread";
}

// Every k has a layout of as many threads as processors for 2, 3 and 4 of them, the largest
// for more, none for one; and every layout there is, is chosen somewhere.
TEST_F(SummationPlansTest, EveryExponentHasALayoutForTwoToFourProcessors) {
  for (std::int32_t k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(FastestLayout(k, 1).has_value());
    EXPECT_FALSE(FastestLayout(k, 0).has_value());
    for (unsigned cores = 2; cores <= 8; ++cores) {
      SCOPED_TRACE(cores);
      const std::optional<ThreadLayout> layout = FastestLayout(k, cores);
      ASSERT_TRUE(layout.has_value());
      EXPECT_EQ(layout->threads, std::min(cores, kMaxThreads));
      EXPECT_NE(BlockTerms(*layout), 0u);
      EXPECT_EQ(kSettledGridTerms % BlockTerms(*layout), 0u);
    }
  }
  for (const ThreadLayout layout : kThreadLayouts) {
    SCOPED_TRACE(LayoutText(layout));
    bool chosen = false;
    for (std::int32_t k = 1; k <= 10; ++k) {
      chosen = chosen || FastestLayout(k, layout.threads) == layout;
    }
    EXPECT_TRUE(chosen);
  }
  EXPECT_FALSE(FastestLayout(0, 2).has_value());
  EXPECT_FALSE(FastestLayout(11, 2).has_value());
}

// The layouts the program runs for k on 2, 3 and 4 cores, on one table.
TEST_F(SummationPlansTest, ThreadsGiveTheSumAndCountOfOneThread) {
  for (const PlanCase& row : kCases) {
    SCOPED_TRACE(row.name);
    const SettledStop settled(row.k, row.q);
    const SeriesEvaluation one = EvaluateSeries(row.k, row.q, nullptr, SummationPlan::Full);
    const SeriesEvaluation settled_one =
        EvaluateSeries(row.k, row.q, nullptr, SummationPlan::OneThread);
    for (const unsigned cores : {2u, 3u, 4u}) {
      const std::optional<ThreadLayout> layout = FastestLayout(row.k, cores);
      ASSERT_TRUE(layout.has_value());
      const ThreadLayout threads = *layout;
      SCOPED_TRACE(LayoutText(threads));
      EXPECT_EQ(threads.threads, cores);
      const auto full = SumOnThreads(row.k, row.q, nullptr, nullptr, threads);
      ASSERT_TRUE(full.has_value());
      EXPECT_EQ(full->terms, one.terms);
      ExpectSameBits(full->sum, one.sum);
      // With the settled stop, the count of the loop on one thread that asks it on the same
      // grid.
      const auto fast = SumOnThreads(row.k, row.q, nullptr, &settled, threads);
      ASSERT_TRUE(fast.has_value());
      ExpectSameBits(fast->sum, one.sum);
      EXPECT_EQ(fast->terms, settled_one.terms);
    }
  }
}

// Every k, each with its own kernels on the threads, with ratios of either sign and scattered
// significands, 1 - |q| between 2^-14 and 2^-11 (about 2 * 10^5 to 3 * 10^6 terms): the fixed
// cases' ratios are all near 1 - 10^-d.
TEST_F(SummationPlansTest, ThreadsGiveTheSumOfOneThreadForEveryExponent) {
  std::mt19937_64 random(20261218);
  for (int i = 0; i < 20; ++i) {
    const std::int32_t k = 1 + i / 2;
    const int distance = 11 + static_cast<int>(random() % 3);  // 1 - |q| = below / 2^64
    const std::uint64_t below = (random() >> distance) | (std::uint64_t{1} << (63 - distance));
    const bool negative = i % 2 != 0;
    // q = (2^64 - below) * 2^-64: the exponent of [1/2, 1), the significand 2^64 - below.
    const Extended q = ExtendedConstant(
        static_cast<std::uint16_t>((negative ? kSignBit : 0) | (kExponentBias - 1)), 0 - below);
    SCOPED_TRACE(DescribeBits(q) + " k=" + std::to_string(k));
    const SeriesEvaluation one = EvaluateSeries(k, q, nullptr, SummationPlan::Full);
    for (const unsigned cores : {2u, 3u, 4u}) {
      const ThreadLayout layout = *FastestLayout(k, cores);
      SCOPED_TRACE(LayoutText(layout));
      const auto threads = SumOnThreads(k, q, nullptr, nullptr, layout);
      ASSERT_TRUE(threads.has_value());
      EXPECT_EQ(threads->terms, one.terms);
      if (!ExpectSameBits(threads->sum, one.sum)) return;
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
    Extended q;
  } rows[] = {{10, 2.0_ext},
              {10, -2.0_ext},
              {10, 0x1.A3750647FCAB18C2p+13287_ext /* 1e4000 */},
              {3, -kExtendedInfinity},
              {2, kExtendedSignalingNaN},
              {2, kExtendedQuietNaN}};
  for (const auto& row : rows) {
    SCOPED_TRACE(ToDouble(row.q));
    const std::string one =
        ErrorKind([&] { EvaluateSeries(row.k, row.q, nullptr, SummationPlan::Full); });
    EXPECT_NE(one, "none");
    EXPECT_TRUE(fpu::IsStartupEnvironment());
    const SettledStop settled(row.k, row.q);
    for (const ThreadLayout threads : kThreadLayouts) {
      SCOPED_TRACE(LayoutText(threads));
      EXPECT_EQ(ErrorKind([&] { SumOnThreads(row.k, row.q, nullptr, &settled, threads); }), one);
      EXPECT_TRUE(fpu::IsStartupEnvironment());
    }
    EXPECT_EQ(ErrorKind([&] { EvaluateSeries(row.k, row.q); }), one);
    EXPECT_TRUE(fpu::IsStartupEnvironment());
  }
  EXPECT_EQ(ErrorKind([] { EvaluateSeries(10, 2.0_ext); }), typeid(EOverflow).name());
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

// The threads of this process once those that have been joined are gone: the kernel wakes a
// joining thread before it takes the exiting one out of /proc, so the count may lag a little.
// A thread that is still running (not joined) keeps it up for the whole wait.
int ThreadsOfThisProcessAfterJoins(int expected) {
  int count = ThreadsOfThisProcess();
  for (int i = 0; i < 100 && count != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    count = ThreadsOfThisProcess();
  }
  return count;
}

// The threads of this process while no summation runs, once a thread has been started and
// joined: a sanitizer starts a thread of its own beside the program's first.
int ThreadsAtRest() {
  std::thread([] {}).join();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return ThreadsOfThisProcess();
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
  const int before = ThreadsAtRest();
  ASSERT_GT(before, 0);
  // About 3e10 terms: it ends only by the observer.
  for (const ThreadLayout threads : kThreadLayouts) {
    SCOPED_TRACE(LayoutText(threads));
    StopAfter observer(5);
    const SettledStop settled(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */);
    EXPECT_THROW(SumOnThreads(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */, &observer, &settled,
                              threads),
                 EvaluationInterrupted);
    EXPECT_GT(observer.last_terms, 0u);
    EXPECT_LT(observer.last_terms, 100'000u);
    EXPECT_EQ(ThreadsOfThisProcessAfterJoins(before), before);
  }
  StopAfter observer(3);
  EXPECT_THROW(EvaluateSeries(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */, &observer),
               EvaluationInterrupted);
  EXPECT_EQ(ThreadsOfThisProcessAfterJoins(before), before);
}

// Counts the threads of the process while the summation runs.
class ThreadCounter final : public SummationObserver {
 public:
  bool KeepGoing(std::uint64_t) override {
    seen = std::max(seen, ThreadsOfThisProcess());
    return true;
  }
  int seen = 0;
};

// The program's plan gives the same sum and count with any number of threads and without one
// set, the same as one thread's, and runs as many threads as it is told (wasm32 has none, and no
// threads to count). 0.99999 with k = 3 is long enough for the threads (about 4.3 * 10^6 terms).
TEST_F(SummationPlansTest, FastPlanCountsTheSameOnAnyNumberOfThreads) {
  constexpr std::int32_t k = 3;
  constexpr Extended q = 0x1.FFFEB074A771C970p-1_ext /* 0.99999 */;
  const int before = kSummationThreads ? ThreadsAtRest() : 0;
  const SeriesEvaluation one = EvaluateSeries(k, q, nullptr, SummationPlan::OneThread);
  for (unsigned threads = 0; threads <= kMaxThreads; ++threads) {
    SCOPED_TRACE(threads);
    ThreadCounter counter;
    const SeriesEvaluation fast = EvaluateSeries(k, q, &counter, SummationPlan::Fast, threads);
    EXPECT_EQ(fast.terms, one.terms);
    ExpectSameBits(fast.sum, one.sum);
    if (kSummationThreads && threads != 0) {
      EXPECT_EQ(counter.seen, before + static_cast<int>(threads) - 1);
    }
  }
}

#ifdef __linux__
// The calling thread's affinity mask, for the span of a scope: the threads it starts inherit it.
class ScopedAffinity {
 public:
  ScopedAffinity() { sched_getaffinity(0, sizeof saved_, &saved_); }
  ~ScopedAffinity() { sched_setaffinity(0, sizeof saved_, &saved_); }
  ScopedAffinity(const ScopedAffinity&) = delete;
  ScopedAffinity& operator=(const ScopedAffinity&) = delete;
  const cpu_set_t& Saved() const { return saved_; }
  // The first `count` processors of the saved mask; false when it has fewer.
  bool Keep(int count) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
      if (CPU_ISSET(cpu, &saved_)) {
        CPU_SET(cpu, &set);
        ++kept;
      }
    }
    return kept == count && sched_setaffinity(0, sizeof set, &set) == 0;
  }

 private:
  cpu_set_t saved_;
};

// The program's plan starts as many threads as the process may use processors, up to the
// largest layout: none beside its own on one. 0.99999 with k = 3, about 4.3 * 10^6 terms.
TEST_F(SummationPlansTest, FastPlanRunsOnTheProcessorsItMayUse) {
  constexpr std::int32_t k = 3;
  constexpr Extended q = 0x1.FFFEB074A771C970p-1_ext /* 0.99999 */;
  const int before = ThreadsAtRest();
  const SeriesEvaluation one = EvaluateSeries(k, q, nullptr, SummationPlan::OneThread);
  ScopedAffinity affinity;
  const int allowed = CPU_COUNT(&affinity.Saved());
  for (const int processors : {1, 2, 3, 4, 5}) {
    if (processors > allowed) break;
    SCOPED_TRACE(processors);
    ASSERT_TRUE(affinity.Keep(processors));
    ThreadCounter counter;
    const SeriesEvaluation fast = EvaluateSeries(k, q, &counter);
    ExpectSameBits(fast.sum, one.sum);
    EXPECT_EQ(fast.terms, one.terms);
    // A cgroup quota may allow fewer; never more.
    const int threads = std::min<int>(processors, kMaxThreads);
    EXPECT_LE(counter.seen, before + threads - 1);
    if (processors == 1) {
      EXPECT_EQ(counter.seen, before);
    }
  }
}
#endif

// The sum of the terms with index up to `last`, as the specified loop forms them, and the last
// of them.
struct PartialSum {
  Extended sum;
  Extended last_term;
};
PartialSum SumUpTo(std::int32_t k, Extended q, std::uint64_t last) {
  Extended r = 1.0_ext, sum = 1.0_ext, t = 1.0_ext;
  for (std::uint64_t n = 2; n <= last; ++n) {
    r *= q;
    t = PowerOfIndex(n, k) * r;
    sum += t;
  }
  return {sum, t};
}

// On threads, as on one, the settled stop is asked on its grid only: the count is the first
// index of the grid at which it holds.
TEST_F(SummationPlansTest, ThreadsSettleOnTheFirstGridIndexThatHolds) {
  // Settled well before the first small term.
  const PlanCase rows[] = {
      {"k10_0_9999", 10, 0x1.FFF2E48E8A71DE6Ap-1_ext /* 0.9999 */, true},
      {"k10_minus_0_9999", 10, -0x1.FFF2E48E8A71DE6Ap-1_ext /* 0.9999 */, true},
      {"k3_0_99999", 3, 0x1.FFFEB074A771C970p-1_ext /* 0.99999 */, true}};
  for (const PlanCase& row : rows) {
    SCOPED_TRACE(row.name);
    const SettledStop settled(row.k, row.q);
    for (const ThreadLayout threads : kThreadLayouts) {
      SCOPED_TRACE(LayoutText(threads));
      constexpr std::uint64_t block = kSettledGridTerms;
      const auto fast = SumOnThreads(row.k, row.q, nullptr, &settled, threads);
      ASSERT_TRUE(fast.has_value());
      ASSERT_TRUE(OnSettledGrid(fast->terms)) << fast->terms << " is not on the grid";
      const PartialSum at_end = SumUpTo(row.k, row.q, fast->terms);
      ExpectSameBits(at_end.sum, fast->sum);
      EXPECT_TRUE(settled.Holds(fast->terms, at_end.sum, at_end.last_term));
      if (fast->terms > block + 1) {
        const PartialSum before = SumUpTo(row.k, row.q, fast->terms - block);
        EXPECT_FALSE(settled.Holds(fast->terms - block, before.sum, before.last_term));
      }
    }
  }
}

// The grid itself: this sum settles at 1 + 413 * kSettledGridTerms, an odd multiple, where a
// grid twice as coarse would go on to 10 174 465 terms. The same count on one thread and on
// several.
TEST_F(SummationPlansTest, SettlesAtAnOddMultipleOfTheGrid) {
  for (const SummationPlan plan : {SummationPlan::OneThread, SummationPlan::Fast}) {
    const SeriesEvaluation evaluation =
        EvaluateSeries(5, -0x1.FFFEB074A771C970p-1_ext /* 0.99999 */, nullptr, plan);
    EXPECT_EQ(evaluation.terms, 10'149'889u);
  }
}

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Helper 1 sleeps in every block it takes on (or in the first `blocks`) while this is in scope,
// as a starved helper does.
class LateHelper {
 public:
  explicit LateHelper(std::chrono::microseconds per_block,
                      std::uint64_t blocks = ~std::uint64_t{0}) {
    DelayHelperForTesting(per_block, blocks);
  }
  ~LateHelper() { DelayHelperForTesting(std::chrono::microseconds(0)); }
  LateHelper(const LateHelper&) = delete;
  LateHelper& operator=(const LateHelper&) = delete;
};

// The times are generous: the machine may be shared. What they catch is a summing thread that
// waits for the late helper, block after block, or at the end.
TEST_F(SummationPlansTest, LateHelperHoldsNothingBack) {
  constexpr std::int32_t k = 10;
  constexpr Extended q = 0x1.FFF2E48E8A71DE6Ap-1_ext /* 0.9999 */;
  const SettledStop settled(k, q);
  const Clock::time_point one_start = Clock::now();
  const SeriesEvaluation one = EvaluateSeries(k, q, nullptr, SummationPlan::OneThread);
  const double one_seconds = SecondsSince(one_start);
  const LateHelper late(std::chrono::milliseconds(20));
  for (const ThreadLayout threads : kThreadLayouts) {
    SCOPED_TRACE(LayoutText(threads));
    const Clock::time_point start = Clock::now();
    const auto result = SumOnThreads(k, q, nullptr, &settled, threads);
    const double seconds = SecondsSince(start);
    ASSERT_TRUE(result.has_value());
    ExpectSameBits(result->sum, one.sum);
    // Waiting for the helper would cost its 20 ms in every block.
    const double blocks = double(result->terms) / double(BlockTerms(threads));
    EXPECT_LT(seconds, 4 * one_seconds + 0.5 * blocks * 0.020)
        << "one thread: " << one_seconds << " s";
  }
}

// A helper late once skips ahead to the summing thread with its chain, and forms the later
// shares from there: the same bits.
TEST_F(SummationPlansTest, HelperLateOnceCatchesUp) {
  for (const auto& [k, q] : {std::pair{10, 0x1.FFF2E48E8A71DE6Ap-1_ext /* 0.9999 */},
                             std::pair{1, 0x1.FFFEB074A771C970p-1_ext /* 0.99999 */}}) {
    const SeriesEvaluation one = EvaluateSeries(k, q, nullptr, SummationPlan::Full);
    const LateHelper late(std::chrono::microseconds(500), 1);
    for (const ThreadLayout threads : kThreadLayouts) {
      SCOPED_TRACE(LayoutText(threads));
      const auto result = SumOnThreads(k, q, nullptr, nullptr, threads);
      ASSERT_TRUE(result.has_value());
      ExpectSameBits(result->sum, one.sum);
      EXPECT_EQ(result->terms, one.terms);
    }
  }
}

// Stops once it has been called `calls` times, and notes when.
class StopAndTime final : public SummationObserver {
 public:
  explicit StopAndTime(int calls) : calls_left_(calls) {}
  bool KeepGoing(std::uint64_t) override {
    if (--calls_left_ > 0) return true;
    stopped_at = Clock::now();
    return false;
  }
  Clock::time_point stopped_at;

 private:
  int calls_left_;
};

TEST_F(SummationPlansTest, InterruptionWithALateHelperIsPrompt) {
  const int before = ThreadsAtRest();
  const LateHelper late(std::chrono::milliseconds(20));
  const SettledStop settled(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */);
  for (const ThreadLayout threads : kThreadLayouts) {
    SCOPED_TRACE(LayoutText(threads));
    StopAndTime observer(20);
    EXPECT_THROW(SumOnThreads(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */, &observer, &settled,
                              threads),
                 EvaluationInterrupted);
    EXPECT_LT(SecondsSince(observer.stopped_at), 0.25);
    EXPECT_EQ(ThreadsOfThisProcessAfterJoins(before), before);
  }
}

// Takes its time at every block, as a summing thread the scheduler starves.
class SlowObserver final : public SummationObserver {
 public:
  bool KeepGoing(std::uint64_t) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return --calls_left_ > 0;
  }

 private:
  int calls_left_ = 20;
};

double CpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Helpers that have filled the ring sleep until the summing thread frees a row. Measured over
// 20 blocks of 20 ms, each helper's work between two (a share, a short spin) is a small part of
// the span with any core count or sanitizer; a helper spinning all along takes its core's share.
TEST_F(SummationPlansTest, HelpersWaitingForASlowSummingThreadSleep) {
  const SettledStop settled(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */);
  // The summing thread forming none of the terms, on two threads; some of them, on four.
  for (const std::optional<ThreadLayout> threads : {FastestLayout(10, 2), FastestLayout(10, 4)}) {
    ASSERT_TRUE(threads.has_value());
    SCOPED_TRACE(LayoutText(*threads));
    SlowObserver observer;
    // The process's time less this thread's: the helpers' (the only other threads).
    const double helpers_start =
        CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const Clock::time_point start = Clock::now();
    EXPECT_THROW(SumOnThreads(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */, &observer, &settled,
                              *threads),
                 EvaluationInterrupted);
    const double helpers_seconds =
        CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - helpers_start;
    EXPECT_LT(helpers_seconds, 0.2 * (threads->threads - 1) * SecondsSince(start));
  }
}

}  // namespace
}  // namespace vadevuz
