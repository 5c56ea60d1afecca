// The path of the sum: what recording costs a long sum (the same sum with and without the
// recorder, side by side in one run), and the exact part for the hardest q and k.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "base/fpu_environment.h"
#include "series/kernel/exact_path.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/sum_path.h"
#include "series/kernel/term_estimate.h"

namespace vadevuz {
namespace {

// 0.99999, k = 2: a sum that settles after some 3 million terms.
constexpr Extended kLongQ = 0x1.FFFEB074A771C970p-1_ext;

// Counts calls, as a progress observer does.
class CountingObserver final : public SummationObserver {
 public:
  bool KeepGoing(std::uint64_t terms) override {
    benchmark::DoNotOptimize(terms);
    return true;
  }
};

// The long sum without and with the recorder, in turns within each iteration so that the
// machine's load falls on both alike; `ratio` is the fastest recorded run over the fastest
// plain one.
void BM_RecordingCost(benchmark::State& state) {
  fpu::ResetEnvironment();
  const auto threads = static_cast<unsigned>(state.range(0));
  using Clock = std::chrono::steady_clock;
  Clock::duration fastest_plain = Clock::duration::max();
  Clock::duration fastest_recorded = Clock::duration::max();
  for (auto _ : state) {
    CountingObserver progress;
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(EvaluateSeries(2, kLongQ, &progress, SummationPlan::Fast, threads));
    const Clock::time_point middle = Clock::now();
    PathRecorder recorder(&progress);
    const SeriesEvaluation evaluation =
        EvaluateSeries(2, kLongQ, &recorder, SummationPlan::Fast, threads);
    benchmark::DoNotOptimize(recorder.Finish(2, kLongQ, evaluation));
    const Clock::time_point end = Clock::now();
    fastest_plain = std::min(fastest_plain, middle - start);
    fastest_recorded = std::min(fastest_recorded, end - middle);
  }
  state.counters["plain_ms"] = std::chrono::duration<double, std::milli>(fastest_plain).count();
  state.counters["recorded_ms"] =
      std::chrono::duration<double, std::milli>(fastest_recorded).count();
  state.counters["ratio"] = std::chrono::duration<double>(fastest_recorded).count() /
                            std::chrono::duration<double>(fastest_plain).count();
}
BENCHMARK(BM_RecordingCost)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("threads")
    ->Iterations(40)
    ->Unit(benchmark::kMillisecond);

// The exact partial sums along a path as long as the loop of q = 0.99999999, k = 10, would
// record (no sum is run: the program's sums are taken as the limit).
void BM_ExactPath(benchmark::State& state) {
  const auto k = static_cast<std::int32_t>(state.range(0));
  const Extended q = state.range(1) > 0 ? 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */
                                        : -0x1.FFFFFFAA19C4773Ep-1_ext;
  SumPath path;
  path.k = k;
  path.q = q;
  path.loop_end = EstimateFullTermCount(k, q);
  for (std::uint64_t n = 1; n <= path.loop_end; n = NextPathCheckpoint(n)) {
    path.points.push_back({n, 1.0_ext});
  }
  path.points.push_back({path.loop_end, 1.0_ext});
  path.terms = path.loop_end;
  for (auto _ : state) benchmark::DoNotOptimize(AnalysePath(path));
  state.counters["rows"] = static_cast<double>(path.points.size());
}
BENCHMARK(BM_ExactPath)->ArgsProduct({{1, 4, 10}, {1, -1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vadevuz

BENCHMARK_MAIN();
