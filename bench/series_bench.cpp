// Times SeriesSum, with its fault checks, against a bare loop of the same arithmetic, and
// prints the cost per term of each and their ratio.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/fpu_environment.h"
#include "series/series_sum.h"

namespace {

// The summation with no fault checks and no observer: the floor SeriesSum is measured against.
[[gnu::noinline]] long double BareSeriesSum(std::int32_t k, long double q, std::uint64_t& terms) {
  std::uint64_t n = 1;
  long double r = 1.0L, sum = 1.0L;
  for (;;) {
    ++n;
    const long double index = static_cast<long double>(n);
    long double p = 1.0L;
    for (std::int32_t j = 0; j < k; ++j) p *= index;
    r *= q;
    const long double t = p * r;
    sum += t;
    if (std::fabs(t) < vadevuz::kStopThreshold) break;
  }
  terms = n;
  return sum;
}

void BM_SeriesSum(benchmark::State& state) {
  const auto k = static_cast<std::int32_t>(state.range(0));
  vadevuz::fpu::ResetEnvironment();
  std::uint64_t terms = 0;
  for (auto _ : state) {
    const vadevuz::SeriesEvaluation result = vadevuz::EvaluateSeries(k, 0.999L);
    benchmark::DoNotOptimize(result.sum);
    terms = result.terms;
  }
  state.counters["terms"] = static_cast<double>(terms);
  state.counters["per_term"] = benchmark::Counter(
      static_cast<double>(terms), benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
}

// What the window's worker does every few hundred terms: publish the count, read the stop flag.
class WorkerLikeObserver final : public vadevuz::SummationObserver {
 public:
  bool KeepGoing(std::uint64_t terms) override {
    terms_.store(terms, std::memory_order_relaxed);
    return !stop_.load(std::memory_order_relaxed);
  }

 private:
  std::atomic<std::uint64_t> terms_{0};
  std::atomic<bool> stop_{false};
};

void BM_SeriesSumObserved(benchmark::State& state) {
  const auto k = static_cast<std::int32_t>(state.range(0));
  vadevuz::fpu::ResetEnvironment();
  WorkerLikeObserver observer;
  std::uint64_t terms = 0;
  for (auto _ : state) {
    const vadevuz::SeriesEvaluation result = vadevuz::EvaluateSeries(k, 0.999L, &observer);
    benchmark::DoNotOptimize(result.sum);
    terms = result.terms;
  }
  state.counters["terms"] = static_cast<double>(terms);
}

void BM_BareLoop(benchmark::State& state) {
  const auto k = static_cast<std::int32_t>(state.range(0));
  vadevuz::fpu::ResetEnvironment();
  std::uint64_t terms = 0;
  for (auto _ : state) {
    const long double sum = BareSeriesSum(k, 0.999L, terms);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["terms"] = static_cast<double>(terms);
  state.counters["per_term"] = benchmark::Counter(
      static_cast<double>(terms), benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
}

BENCHMARK(BM_SeriesSum)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_SeriesSumObserved)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->Repetitions(9);
BENCHMARK(BM_BareLoop)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond)->Repetitions(9);

// Keeps the median real time of every run besides printing it as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        median_ns_[run.run_name.function_name + "/" + run.run_name.args] =
            run.GetAdjustedRealTime() * 1e3 / run.counters.at("terms");
      }
    }
  }
  void PrintRatios() const {
    std::printf("\nper-term time (median of repetitions) and ratio to the bare loop:\n");
    for (const char* k : {"1", "10"}) {
      const double bare = median_ns_.at(std::string("BM_BareLoop/") + k);
      const double checked = median_ns_.at(std::string("BM_SeriesSum/") + k);
      const double observed = median_ns_.at(std::string("BM_SeriesSumObserved/") + k);
      std::printf(
          "  k=%-2s q=0.999  bare %.3f ns/term  SeriesSum %.3f (ratio %.3f)  with the worker's "
          "observer %.3f (ratio %.3f)\n",
          k, bare, checked, checked / bare, observed, observed / bare);
    }
  }

 private:
  std::map<std::string, double> median_ns_;
};

}  // namespace

int main(int argc, char** argv) {
  // Interleave the repetitions of the loops, so that a noisy neighbour on a shared machine
  // slows them alike; a flag given on the command line still wins.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
