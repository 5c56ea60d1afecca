#include "series/kernel/series_sum.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <optional>

#include "base/fpu_environment.h"
#include "base/usable_processors.h"
#include "series/kernel/parallel_summation.h"
#include "series/kernel/settled_stop.h"
#include "series/kernel/term_estimate.h"
#include "series/kernel/term_run.h"

namespace vadevuz {
namespace {

// Threads pay for their start and hand-off only on long sums: below this |q| every count is
// under kMinParallelTerms.
constexpr std::uint64_t kMinParallelTerms = 1'000'000;
constexpr Extended kMinParallelRatio = 0x1.FFE5C91D14E3BCD4p-1_ext /* 0.9998 */;

static_assert(kSettledGridTerms % kTermsPerCheck == 0);

// The loop on the calling thread, run by run of kTermsPerCheck terms. With `settle` it also
// ends at an index on the settled stop's grid after which no term can change the sum (see
// settled_stop.cpp), as the threads do.
SeriesEvaluation SumOnOneThread(std::int32_t k, Extended q, SummationObserver* observer,
                                bool settle) {
  // Made at the first grid index: a sum shorter than that does not pay for it.
  std::optional<SettledStop> settled;
  // The first term is 1^k * q^0 = 1 exactly and never stops the summation.
  TermRun<Extended> run{1, 1.0_ext, 1.0_ext, 1.0_ext};
  for (;;) {
    const bool small = AddTerms(k, q, kStopThreshold, kTermsPerCheck, run);
    // An infinity or NaN never meets the stopping test, so this check also ends a faulted run.
    fpu::CheckFaults(run.sum);
    if (small) return {run.sum, run.n};
    if (settle && OnSettledGrid(run.n)) {
      if (!settled) settled.emplace(k, q);
      if (settled->Holds(run.n, run.sum, run.t)) return {run.sum, run.n};
    }
    if (observer != nullptr && !observer->KeepGoingAfter(run.n, run.sum))
      throw EvaluationInterrupted();
  }
}

// The layout of the threads for a long sum on `threads` threads (0: as many as the process has
// processors), or empty for one thread.
std::optional<ThreadLayout> ParallelLayout(std::int32_t k, Extended q, unsigned threads) {
  // A quick test first, so that short sums pay nothing. A quiet comparison: a NaN raises no
  // more than the loop raises for it.
  if (!IsGreaterEqual(fabs(q), kMinParallelRatio) || threads == 1) return std::nullopt;
  if (EstimateTermCount(k, q) < kMinParallelTerms) return std::nullopt;
  return FastestLayout(k, threads != 0 ? threads : UsableProcessors());
}

}  // namespace

SeriesEvaluation EvaluateSeries(std::int32_t k, Extended q, SummationObserver* observer,
                                SummationPlan plan, unsigned threads) {
  assert(k >= 0 && k <= 10 && threads <= kMaxThreads);
  if (k == 0) {
    const Extended d = 1.0_ext - q;
    fpu::CheckFaults(d);
    const Extended s = 1.0_ext / d;
    fpu::CheckFaults(s);
    return {s, 0};
  }
  if (plan == SummationPlan::Full) return SumOnOneThread(k, q, observer, false);
  if (plan == SummationPlan::Fast) {
    if (const std::optional<ThreadLayout> layout = ParallelLayout(k, q, threads)) {
      // The settled stop is asked on the same grid either way: the same count as the threads'.
      if constexpr (!kSummationThreads) return SumOnOneThread(k, q, observer, true);
      const SettledStop settled(k, q);
      // Empty when no helper thread could be started: then this one sums.
      if (const auto result = SumOnThreads(k, q, observer, &settled, *layout)) return *result;
    }
  }
  return SumOnOneThread(k, q, observer, true);
}

Extended SeriesSum(std::int32_t k, Extended q) { return EvaluateSeries(k, q).sum; }

}  // namespace vadevuz
