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
#include "series/kernel/term_run.h"

namespace vadevuz {
namespace {

// Threads pay for their start and hand-off only on long sums: below this |q| every count is
// under kMinParallelTerms.
constexpr std::uint64_t kMinParallelTerms = 1'000'000;
constexpr Extended kMinParallelRatio = 0x1.FFE5C91D14E3BCD4p-1_ext /* 0.9998 */;

// The loop on the calling thread. With `settle_every` (a multiple of kTermsPerCheck; 0 for
// none) it also ends at the end of a block of that many terms after which no term can change the
// sum (see settled_stop.cpp); blocks begin at index 2, as the threads' do.
SeriesEvaluation SumOnOneThread(std::int32_t k, Extended q, SummationObserver* observer,
                                std::uint64_t settle_every) {
  // Made at the first block end: a sum shorter than a block does not pay for it.
  std::optional<SettledStop> settled;
  // The first term is 1^k * q^0 = 1 exactly and never stops the summation.
  TermRun<Extended> run{1, 1.0_ext, 1.0_ext, 1.0_ext};
  for (;;) {
    const bool small = AddTerms(k, q, kStopThreshold, kTermsPerCheck, run);
    // An infinity or NaN never meets the stopping test, so this check also ends a faulted run.
    fpu::CheckFaults(run.sum);
    if (small) return {run.sum, run.n};
    if (settle_every != 0 && (run.n - 1) % settle_every == 0) {
      if (!settled) settled.emplace(k, q);
      if (settled->Holds(run.n, run.sum, run.t)) return {run.sum, run.n};
    }
    if (observer != nullptr && !observer->KeepGoing(run.n)) throw EvaluationInterrupted();
  }
}

// The layout of the threads for a long sum, or empty for one thread.
std::optional<ThreadLayout> ParallelLayout(std::int32_t k, Extended q) {
  // A quick test first, so that short sums pay nothing. A quiet comparison: a NaN raises no
  // more than the loop raises for it.
  if (!IsGreaterEqual(fabs(q), kMinParallelRatio)) return std::nullopt;
  static const unsigned cores = std::thread::hardware_concurrency();
  const std::optional<ThreadLayout> layout = FastestLayout(k, cores);
  if (!layout || EstimateTermCount(k, q) < kMinParallelTerms) return std::nullopt;
  return layout;
}

}  // namespace

SeriesEvaluation EvaluateSeries(std::int32_t k, Extended q, SummationObserver* observer,
                                SummationPlan plan) {
  assert(k >= 0 && k <= 10);
  if (k == 0) {
    const Extended d = 1.0_ext - q;
    fpu::CheckFaults(d);
    const Extended s = 1.0_ext / d;
    fpu::CheckFaults(s);
    return {s, 0};
  }
  if (plan == SummationPlan::Full) return SumOnOneThread(k, q, observer, 0);
  if (plan == SummationPlan::Fast) {
    if (const std::optional<ThreadLayout> layout = ParallelLayout(k, q)) {
      // Where one thread is faster it still tests the settled stop only where the threads would
      // (their blocks are whole runs of kTermsPerCheck): the count is the same as theirs, so
      // every processor prints the same.
      if constexpr (kOneThreadOutrunsThreads) {
        return SumOnOneThread(k, q, observer, BlockTerms(*layout));
      }
      const SettledStop settled(k, q);
      // Empty when no helper thread could be started: then this one sums.
      if (const auto result = SumOnThreads(k, q, observer, &settled, *layout)) return *result;
    }
  }
  return SumOnOneThread(k, q, observer, kTermsPerCheck);
}

Extended SeriesSum(std::int32_t k, Extended q) { return EvaluateSeries(k, q).sum; }

}  // namespace vadevuz
