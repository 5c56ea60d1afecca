// Times the summation plans side by side: the full loop, the settled stop on one thread, the
// program's plan Fast and the settled stop with the terms formed on every core, for long sums, and
// prints each case's time and its ratio to the full loop. Also the loop with its fault checks
// against a bare loop of the same arithmetic, and short sums against that bare loop (the summation
// as it was before the plans).
//
//     build/release/bench/series_bench [--benchmark_filter=...]
//
// A single long case, e.g. k = 10, q = 0.99999999 with Fast (about 5e9 terms):
//     build/release/bench/series_bench --benchmark_filter='BM_Plan/10/0.99999999/Fast'

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/extended.h"
#include "base/fpu_environment.h"
#include "series/kernel/parallel_summation.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/settled_stop.h"

namespace {

using vadevuz::Extended;
using vadevuz::SummationPlan;
using vadevuz::operator""_ext;

// The summation with no fault checks and no observer: the loop SeriesSum had before its plans.
[[gnu::noinline]] Extended BareSeriesSum(std::int32_t k, Extended q, std::uint64_t& terms) {
  std::uint64_t n = 1;
  Extended r = 1.0_ext, sum = 1.0_ext;
  for (;;) {
    ++n;
    const Extended index = static_cast<Extended>(n);
    Extended p = 1.0_ext;
    for (std::int32_t j = 0; j < k; ++j) p *= index;
    r *= q;
    const Extended t = p * r;
    sum += t;
    if (fabs(t) < vadevuz::kStopThreshold) break;
  }
  terms = n;
  return sum;
}

void SetTermCounters(benchmark::State& state, std::uint64_t terms) {
  state.counters["terms"] = static_cast<double>(terms);
  state.counters["per_term"] =
      benchmark::Counter(static_cast<double>(terms), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void RunPlan(benchmark::State& state, std::int32_t k, Extended q, SummationPlan plan) {
  vadevuz::fpu::ResetEnvironment();
  std::uint64_t terms = 0;
  for (auto _ : state) {
    const vadevuz::SeriesEvaluation result = vadevuz::EvaluateSeries(k, q, nullptr, plan);
    benchmark::DoNotOptimize(result.sum);
    terms = result.terms;
  }
  SetTermCounters(state, terms);
}

// The settled stop with the terms formed on every core (what Fast does when that path is on).
void RunOnEveryCore(benchmark::State& state, std::int32_t k, Extended q) {
  vadevuz::fpu::ResetEnvironment();
  const vadevuz::SettledStop settled(k, q);
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
  std::uint64_t terms = 0;
  for (auto _ : state) {
    const auto result = vadevuz::SumOnThreads(k, q, nullptr, &settled, threads);
    benchmark::DoNotOptimize(result->sum);
    terms = result->terms;
  }
  SetTermCounters(state, terms);
}

void RunBare(benchmark::State& state, std::int32_t k, Extended q) {
  vadevuz::fpu::ResetEnvironment();
  std::uint64_t terms = 0;
  for (auto _ : state) {
    const Extended sum = BareSeriesSum(k, q, terms);
    benchmark::DoNotOptimize(sum);
  }
  SetTermCounters(state, terms);
}

// What the window's worker does every block: publish the count, read the stop flag.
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

void RunObserved(benchmark::State& state, std::int32_t k, Extended q) {
  vadevuz::fpu::ResetEnvironment();
  WorkerLikeObserver observer;
  std::uint64_t terms = 0;
  for (auto _ : state) {
    const vadevuz::SeriesEvaluation result =
        vadevuz::EvaluateSeries(k, q, &observer, SummationPlan::Full);
    benchmark::DoNotOptimize(result.sum);
    terms = result.terms;
  }
  SetTermCounters(state, terms);
}

struct Ratio {
  const char* text;
  Extended value;
};
constexpr Ratio kLongRatios[] = {{"0.99999", 0x1.FFFEB074A771C970p-1_ext /* 0.99999 */},
                                 {"0.999999", 0x1.FFFFDE7210BE9424p-1_ext /* 0.999999 */}};
constexpr std::int32_t kLongExponents[] = {1, 3, 10};
constexpr const char* kPlanNames[] = {"Full", "OneThread", "Fast", "EveryCore"};
constexpr SummationPlan kPlans[] = {SummationPlan::Full, SummationPlan::OneThread,
                                    SummationPlan::Fast};
// Short sums: the parallel path never starts for them.
constexpr struct {
  std::int32_t k;
  Ratio q;
} kShortSums[] = {{3, {"0.5", 0.5_ext}}, {10, {"0.9", 0x1.CCCCCCCCCCCCCCCCp-1_ext /* 0.9 */}}};

std::string CaseName(const char* kind, std::int32_t k, const char* q, const char* plan) {
  return std::string(kind) + "/" + std::to_string(k) + "/" + q + (plan[0] ? "/" : "") + plan;
}

void RegisterBenchmarks() {
  for (const Ratio& q : kLongRatios) {
    for (const std::int32_t k : kLongExponents) {
      for (int i = 0; i < 4; ++i) {
        benchmark::RegisterBenchmark(CaseName("BM_Plan", k, q.text, kPlanNames[i]).c_str(),
                                     [k, q, i](benchmark::State& state) {
                                       if (i < 3) {
                                         RunPlan(state, k, q.value, kPlans[i]);
                                       } else {
                                         RunOnEveryCore(state, k, q.value);
                                       }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(5);
      }
    }
  }
  // One case far beyond the others (minutes in the full loop), to be picked by a filter.
  benchmark::RegisterBenchmark("BM_Plan/10/0.99999999/Fast",
                               [](benchmark::State& state) {
                                 RunPlan(state, 10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */,
                                         SummationPlan::Fast);
                               })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::RegisterBenchmark("BM_Plan/10/0.99999999/EveryCore",
                               [](benchmark::State& state) {
                                 RunOnEveryCore(state, 10,
                                                0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */);
                               })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  for (const auto& row : kShortSums) {
    for (int i = 0; i < 3; i += 2) {
      benchmark::RegisterBenchmark(
          CaseName("BM_Short", row.k, row.q.text, kPlanNames[i]).c_str(),
          [row, i](benchmark::State& state) { RunPlan(state, row.k, row.q.value, kPlans[i]); })
          ->Unit(benchmark::kMicrosecond)
          ->Repetitions(9);
    }
    benchmark::RegisterBenchmark(
        CaseName("BM_Short", row.k, row.q.text, "Bare").c_str(),
        [row](benchmark::State& state) { RunBare(state, row.k, row.q.value); })
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(9);
  }
  for (const std::int32_t k : {1, 10}) {
    benchmark::RegisterBenchmark(CaseName("BM_Checked", k, "0.999", "").c_str(),
                                 [k](benchmark::State& state) {
                                   RunPlan(state, k, 0x1.FF7CED916872B020p-1_ext /* 0.999 */,
                                           SummationPlan::Full);
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(9);
    benchmark::RegisterBenchmark(CaseName("BM_Observed", k, "0.999", "").c_str(),
                                 [k](benchmark::State& state) {
                                   RunObserved(state, k, 0x1.FF7CED916872B020p-1_ext /* 0.999 */);
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(9);
    benchmark::RegisterBenchmark(CaseName("BM_Bare", k, "0.999", "").c_str(),
                                 [k](benchmark::State& state) {
                                   RunBare(state, k, 0x1.FF7CED916872B020p-1_ext /* 0.999 */);
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->Repetitions(9);
  }
}

// Keeps the median real time and the term count of every case besides printing them as usual.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool single = run.repetitions <= 1 && run.run_type == Run::RT_Iteration;
      if (single || (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")) {
        cases_[run.run_name.function_name] = {
            run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1e6 : 1e3),
            run.counters.at("terms")};
      }
    }
  }
  void PrintRatios() const {
    std::printf("\nmedian times; ratio to the full loop of the same case:\n");
    for (const Ratio& q : kLongRatios) {
      for (const std::int32_t k : kLongExponents) {
        const Case* full = Find(CaseName("BM_Plan", k, q.text, "Full"));
        if (full == nullptr) continue;
        std::printf("  k=%-2d q=%-9s Full %9.2f ms (%.0f terms)", k, q.text, full->ns / 1e6,
                    full->terms);
        for (const char* plan : {"OneThread", "Fast", "EveryCore"}) {
          if (const Case* c = Find(CaseName("BM_Plan", k, q.text, plan))) {
            std::printf("  %s %9.2f ms (%.0f terms, ratio %.3f)", plan, c->ns / 1e6, c->terms,
                        c->ns / full->ns);
          }
        }
        std::printf("\n");
      }
    }
    for (const char* plan : {"Fast", "EveryCore"}) {
      if (const Case* c = Find(std::string("BM_Plan/10/0.99999999/") + plan)) {
        std::printf("  k=10 q=0.99999999 %s %.2f s (%.0f terms)\n", plan, c->ns / 1e9, c->terms);
      }
    }
    std::printf("short sums, ratio to the bare loop (the loop before the plans):\n");
    for (const auto& row : kShortSums) {
      const Case* bare = Find(CaseName("BM_Short", row.k, row.q.text, "Bare"));
      const Case* full = Find(CaseName("BM_Short", row.k, row.q.text, "Full"));
      const Case* fast = Find(CaseName("BM_Short", row.k, row.q.text, "Fast"));
      if (bare == nullptr || full == nullptr || fast == nullptr) continue;
      std::printf(
          "  k=%-2d q=%-4s bare %.3f us  Full %.3f us (ratio %.3f)  Fast %.3f us (%.0f terms, "
          "ratio %.3f)\n",
          row.k, row.q.text, bare->ns / 1e3, full->ns / 1e3, full->ns / bare->ns, fast->ns / 1e3,
          fast->terms, fast->ns / bare->ns);
    }
    std::printf("the full loop with its checks, per term, against the bare loop (q=0.999):\n");
    for (const std::int32_t k : {1, 10}) {
      const Case* bare = Find(CaseName("BM_Bare", k, "0.999", ""));
      const Case* checked = Find(CaseName("BM_Checked", k, "0.999", ""));
      const Case* observed = Find(CaseName("BM_Observed", k, "0.999", ""));
      if (bare == nullptr || checked == nullptr || observed == nullptr) continue;
      const double per_bare = bare->ns / bare->terms;
      const double per_checked = checked->ns / checked->terms;
      const double per_observed = observed->ns / observed->terms;
      std::printf(
          "  k=%-2d bare %.3f ns/term  checked %.3f (ratio %.3f)  with the worker's observer %.3f "
          "(ratio %.3f)\n",
          k, per_bare, per_checked, per_checked / per_bare, per_observed, per_observed / per_bare);
    }
  }

 private:
  struct Case {
    double ns;
    double terms;
  };
  const Case* Find(const std::string& name) const {
    const auto found = cases_.find(name);
    return found == cases_.end() ? nullptr : &found->second;
  }
  std::map<std::string, Case> cases_;
};

}  // namespace

int main(int argc, char** argv) {
  RegisterBenchmarks();
  // Interleave the repetitions, so that a noisy neighbour on a shared machine slows the plans
  // alike; a flag given on the command line still wins. The longest case runs only when a
  // filter asks for it.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char filter[] = "--benchmark_filter=-BM_Plan/10/0.99999999";
  args.insert(args.begin() + 1, interleave);
  args.insert(args.begin() + 1, filter);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
