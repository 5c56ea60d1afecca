#include "series/kernel/series_sum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>
#include <thread>

#include "base/fpu_environment.h"
#include "series/kernel/parallel_summation.h"
#include "series/kernel/settled_stop.h"
#include "series/kernel/term_estimate.h"
#include "series/kernel/term_power.h"

namespace vadevuz {
namespace {

// Every thread has to carry the whole chain of q^(n-1), one dependent multiplication a term, and
// every term is handed from the core that forms it to the summing one. So more threads gain
// only where forming n^k costs the most. Measured on two cores (bench/series_bench): k = 10
// takes about 0.6 times the time on one thread while the other core is free (k = 8: 0.85 to
// 0.9 at best, before the summing thread formed the larger part); with the other core busy,
// threads lose.
constexpr bool kFormOnSeveralThreads = true;
constexpr std::int32_t kMinParallelExponent = 10;
constexpr std::uint64_t kMinParallelTerms = 1'000'000;
constexpr long double kMinParallelRatio = 0.9998L;
// Threads beyond these only carry the chain: the formed share per thread is already smaller
// than the chain's own latency.
constexpr unsigned kMaxThreads = 4;

// The loop on the calling thread. With `settle`, it also ends at the end of a block after which
// no term can change the sum (see settled_stop.cpp).
SeriesEvaluation SumOnOneThread(std::int32_t k, long double q, SummationObserver* observer,
                                bool settle) {
  // Made at the first block end: a sum shorter than a block does not pay for it.
  std::optional<SettledStop> settled;
  // The first term is 1^k * q^0 = 1 exactly and never stops the summation.
  std::uint64_t n = 1;
  long double r = 1.0L;
  long double sum = 1.0L;
  long double t = 1.0L;
  for (;;) {
    for (int i = 0; i < kTermsPerCheck; ++i) {
      ++n;
      const long double p = PowerOfIndex(n, k);
      r *= q;
      t = p * r;
      sum += t;
      if (std::fabs(t) < kStopThreshold) {
        fpu::CheckFaults(sum);
        return {sum, n};
      }
    }
    // An infinity or NaN never meets the stopping test, so this check also ends a faulted run.
    fpu::CheckFaults(sum);
    if (settle) {
      if (!settled) settled.emplace(k, q);
      if (settled->Holds(n, sum, t)) return {sum, n};
    }
    if (observer != nullptr && !observer->KeepGoing(n)) throw EvaluationInterrupted();
  }
}

unsigned ParallelThreads(std::int32_t k, long double q) {
  // A quick test first, so that short sums pay nothing: below this |q| every count is under
  // kMinParallelTerms. A quiet comparison: a NaN raises no more than the loop raises for it.
  if (!kFormOnSeveralThreads || k < kMinParallelExponent ||
      !std::isgreaterequal(std::fabs(q), kMinParallelRatio)) {
    return 1;
  }
  static const unsigned cores = std::min(std::thread::hardware_concurrency(), kMaxThreads);
  if (cores < 2 || EstimateTermCount(k, q) < kMinParallelTerms) return 1;
  return cores;
}

}  // namespace

SeriesEvaluation EvaluateSeries(std::int32_t k, long double q, SummationObserver* observer,
                                SummationPlan plan) {
  assert(k >= 0 && k <= 10);
  if (k == 0) {
    const long double d = 1.0L - q;
    fpu::CheckFaults(d);
    const long double s = 1.0L / d;
    fpu::CheckFaults(s);
    return {s, 0};
  }
  if (plan == SummationPlan::Full) return SumOnOneThread(k, q, observer, false);
  if (plan == SummationPlan::Fast) {
    if (const unsigned threads = ParallelThreads(k, q); threads > 1) {
      const SettledStop settled(k, q);
      // Empty when no helper thread could be started: then this one sums.
      if (const auto result = SumOnThreads(k, q, observer, &settled, threads)) return *result;
    }
  }
  return SumOnOneThread(k, q, observer, true);
}

long double SeriesSum(std::int32_t k, long double q) { return EvaluateSeries(k, q).sum; }

}  // namespace vadevuz
