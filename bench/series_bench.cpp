// Times the summation plans side by side: the full loop, the settled stop on one thread and the
// program's plan Fast for long sums, and every layout the program runs for k = 1 to 10, against
// the chain's floor: a dependent chain of extended multiplications r *= q, timed in the same run,
// which every summation has to carry and no number of cores can shorten. Prints each case's time
// per term and its ratio to the floor. Also the loop with its fault checks against a bare loop of
// the same arithmetic, and short sums against that bare loop (the summation as it was before the
// plans).
//
//     build/release/bench/series_bench [--benchmark_filter=...]
//
// A single long case, e.g. k = 10, q = 0.99999999 with Fast (about 5e9 terms):
//     build/release/bench/series_bench --benchmark_filter='BM_Plan/10/0.99999999/Fast'

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <utility>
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
using std::fabs;  // the software type brings its own, found by its namespace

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

// The settled stop on the threads of `layout`.
void RunLayout(benchmark::State& state, std::int32_t k, Extended q, vadevuz::ThreadLayout layout) {
  vadevuz::fpu::ResetEnvironment();
  const vadevuz::SettledStop settled(k, q);
  std::uint64_t terms = 0;
  for (auto _ : state) {
    const auto result = vadevuz::SumOnThreads(k, q, nullptr, &settled, layout);
    benchmark::DoNotOptimize(result->sum);
    terms = result->terms;
  }
  SetTermCounters(state, terms);
}

// The long sum run with a starved helper.
constexpr Extended kStarvedRatio = 0x1.FFFFDE7210BE9424p-1_ext /* 0.999999 */;

// Stops after `calls` blocks and notes when.
class StopAfterBlocks final : public vadevuz::SummationObserver {
 public:
  explicit StopAfterBlocks(int calls) : calls_left_(calls) {}
  bool KeepGoing(std::uint64_t) override {
    if (--calls_left_ > 0) return true;
    stopped_at = std::chrono::steady_clock::now();
    return false;
  }
  std::chrono::steady_clock::time_point stopped_at;

 private:
  int calls_left_;
};

// An interruption while helper 1 sleeps 20 ms in every block it has taken on (as a starved
// helper does): the time from the observer's stop to the return with every thread joined.
void RunInterruptLate(benchmark::State& state, vadevuz::ThreadLayout layout) {
  vadevuz::fpu::ResetEnvironment();
  const vadevuz::SettledStop settled(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */);
  vadevuz::DelayHelperForTesting(std::chrono::milliseconds(20));
  double worst_ms = 0;
  for (auto _ : state) {
    StopAfterBlocks observer(200);
    try {
      vadevuz::SumOnThreads(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */, &observer, &settled,
                            layout);
    } catch (const vadevuz::EvaluationInterrupted&) {
    }
    const std::chrono::duration<double, std::milli> ended =
        std::chrono::steady_clock::now() - observer.stopped_at;
    worst_ms = std::max(worst_ms, ended.count());
  }
  vadevuz::DelayHelperForTesting(std::chrono::microseconds(0));
  state.counters["stop_ms"] = worst_ms;
  state.counters["terms"] = 0;
}

// Starvation by the scheduler, as on a busy desktop: the helpers share core 1 with a busy
// thread of normal priority and run at niceness 19, the summing thread has core 0 to itself.
// The summing thread starts on core 1 at niceness 19, so that its helpers inherit both, and moves
// to core 0 at niceness 0 at its first block end (lowering a niceness needs root).
bool PinThisThread(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof set, &set) == 0;
}
bool SetThisThreadsNiceness(int niceness) {
  return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness) == 0;
}

class BusyCore {
 public:
  explicit BusyCore(int cpu)
      : thread_([this, cpu] {
          PinThisThread(cpu);
          while (!stop_.load(std::memory_order_relaxed)) {
          }
        }) {}
  ~BusyCore() {
    stop_.store(true);
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class StarvingObserver final : public vadevuz::SummationObserver {
 public:
  bool KeepGoing(std::uint64_t) override {
    if (!moved_) {
      moved_ = true;
      moved_ok = PinThisThread(0) && SetThisThreadsNiceness(0);
    }
    if (!stop.load(std::memory_order_relaxed)) return true;
    stopped_at = std::chrono::steady_clock::now();
    return false;
  }
  std::atomic<bool> stop{false};
  std::chrono::steady_clock::time_point stopped_at;
  bool moved_ok = false;

 private:
  bool moved_ = false;
};

// One summation on a starved helper: `interrupt_after` > 0 interrupts it then. Returns the
// time from the start to the return (every thread joined), or from the interruption to it.
double StarvedRun(std::int32_t k, Extended q, vadevuz::ThreadLayout layout, int niceness,
                  std::chrono::milliseconds interrupt_after, bool& ok) {
  const vadevuz::SettledStop settled(k, q);
  StarvingObserver observer;
  BusyCore busy(1);
  std::chrono::steady_clock::time_point start, end;
  std::thread summing([&] {
    vadevuz::fpu::ResetEnvironment();
    ok = PinThisThread(1) && SetThisThreadsNiceness(niceness);
    start = std::chrono::steady_clock::now();
    try {
      benchmark::DoNotOptimize(vadevuz::SumOnThreads(k, q, &observer, &settled, layout));
    } catch (const vadevuz::EvaluationInterrupted&) {
    }
    end = std::chrono::steady_clock::now();
  });
  if (interrupt_after.count() > 0) {
    std::this_thread::sleep_for(interrupt_after);
    observer.stop.store(true);
  }
  summing.join();
  ok = ok && observer.moved_ok;
  const auto from = interrupt_after.count() > 0 ? observer.stopped_at : start;
  return std::chrono::duration<double, std::milli>(end - from).count();
}

// The long sum with its helper starved (its time against the plain run's is printed), and
// the worst time from an interruption under the same starvation to every thread joined.
void RunStarved(benchmark::State& state, vadevuz::ThreadLayout layout, int niceness) {
  vadevuz::fpu::ResetEnvironment();
  double sum_ms = 0;
  double plain_ms = 0;
  double worst_stop_ms = 0;
  for (auto _ : state) {
    const vadevuz::SettledStop settled(10, kStarvedRatio);
    const auto plain_start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(vadevuz::SumOnThreads(10, kStarvedRatio, nullptr, &settled, layout));
    plain_ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - plain_start)
            .count();
    bool ok = false;
    sum_ms = StarvedRun(10, kStarvedRatio, layout, niceness, std::chrono::milliseconds(0), ok);
    for (int i = 0; ok && i < 5; ++i) {
      worst_stop_ms =
          std::max(worst_stop_ms, StarvedRun(10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */,
                                             layout, niceness, std::chrono::milliseconds(150), ok));
    }
    if (!ok) {
      state.SkipWithError("cannot pin threads or set their niceness (needs root and 2 cores)");
      return;
    }
  }
  state.counters["sum_ms"] = sum_ms;
  state.counters["plain_ms"] = plain_ms;
  state.counters["stop_ms"] = worst_stop_ms;
  state.counters["terms"] = 0;
}

// The chain every thread carries: one dependent multiplication a term.
[[gnu::noinline]] Extended Chain(Extended q, std::uint64_t steps) {
  Extended r = 1.0_ext;
  for (std::uint64_t i = 0; i < steps; ++i) r *= q;
  return r;
}

constexpr std::uint64_t kChainSteps = 100'000'000;

void RunChain(benchmark::State& state) {
  vadevuz::fpu::ResetEnvironment();
  for (auto _ : state)
    benchmark::DoNotOptimize(Chain(0x1.FFFFFCA501ACA86Ap-1_ext /* 0.9999999 */, kChainSteps));
  SetTermCounters(state, kChainSteps);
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
constexpr std::int32_t kLongExponents[] = {1, 3, 6, 10};
constexpr const char* kPlanNames[] = {"Full", "OneThread", "Fast"};
constexpr SummationPlan kPlans[] = {SummationPlan::Full, SummationPlan::OneThread,
                                    SummationPlan::Fast};
// The layouts are compared at this ratio, for every k: run them on as many processors as they
// have threads (taskset -c 4,5 for two, ...), a layout of N threads with the filter
// 'BM_Chain|BM_Layout/.*/N-'. A candidate is measured by adding it to kFastestLayouts.
constexpr Ratio kLayoutRatio = {"0.999999", 0x1.FFFFDE7210BE9424p-1_ext /* 0.999999 */};
// Short sums: the parallel path never starts for them.
constexpr struct {
  std::int32_t k;
  Ratio q;
} kShortSums[] = {{3, {"0.5", 0.5_ext}}, {10, {"0.9", 0x1.CCCCCCCCCCCCCCCCp-1_ext /* 0.9 */}}};

std::string CaseName(const char* kind, std::int32_t k, const char* q, const std::string& plan) {
  return std::string(kind) + "/" + std::to_string(k) + "/" + q + (plan.empty() ? "" : "/") + plan;
}

std::string LayoutName(vadevuz::ThreadLayout layout) {
  return std::to_string(layout.threads) + "-" + std::to_string(layout.group) + "-" +
         std::to_string(layout.own);
}

// The layouts are compared by their fastest repetition: on a shared machine the others are
// slowed by neighbours more than by the layout.
double MinOf(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

void RegisterBenchmarks() {
  benchmark::RegisterBenchmark("BM_Chain", RunChain)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(5);
  for (const Ratio& q : kLongRatios) {
    for (const std::int32_t k : kLongExponents) {
      for (int i = 0; i < 3; ++i) {
        benchmark::RegisterBenchmark(
            CaseName("BM_Plan", k, q.text, kPlanNames[i]).c_str(),
            [k, q, i](benchmark::State& state) { RunPlan(state, k, q.value, kPlans[i]); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(5);
      }
    }
  }
  for (std::int32_t k = 1; k <= 10; ++k) {
    benchmark::RegisterBenchmark(CaseName("BM_Layout", k, kLayoutRatio.text, "1").c_str(),
                                 [k](benchmark::State& state) {
                                   RunPlan(state, k, kLayoutRatio.value, SummationPlan::OneThread);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(5)
        ->ComputeStatistics("min", MinOf);
    for (const vadevuz::ThreadLayout layout : vadevuz::kThreadLayouts) {
      benchmark::RegisterBenchmark(
          CaseName("BM_Layout", k, kLayoutRatio.text, LayoutName(layout)).c_str(),
          [k, layout](benchmark::State& state) { RunLayout(state, k, kLayoutRatio.value, layout); })
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1)
          ->Repetitions(5)
          ->ComputeStatistics("min", MinOf);
    }
  }
  for (const vadevuz::ThreadLayout layout : vadevuz::kThreadLayouts) {
    benchmark::RegisterBenchmark(
        ("BM_InterruptLate/" + LayoutName(layout)).c_str(),
        [layout](benchmark::State& state) { RunInterruptLate(state, layout); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
  // The window's threads run at niceness 10; 19 is the lowest priority there is.
  for (const int niceness : {10, 19}) {
    const auto layout = vadevuz::FastestLayout(10, 2);
    if (!layout) break;
    benchmark::RegisterBenchmark(
        ("BM_Starved/" + LayoutName(*layout) + "/niceness:" + std::to_string(niceness)).c_str(),
        [layout, niceness](benchmark::State& state) { RunStarved(state, *layout, niceness); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  // One case far beyond the others (minutes in the full loop), to be picked by a filter.
  benchmark::RegisterBenchmark("BM_Plan/10/0.99999999/Fast",
                               [](benchmark::State& state) {
                                 RunPlan(state, 10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */,
                                         SummationPlan::Fast);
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
      const bool layout = run.run_name.function_name.rfind("BM_Layout", 0) == 0;
      if (single || (run.run_type == Run::RT_Aggregate &&
                     run.aggregate_name == (layout ? "min" : "median"))) {
        const double to_ns = run.time_unit == benchmark::kMillisecond ? 1e6 : 1e3;
        if (const auto stop = run.counters.find("stop_ms"); stop != run.counters.end()) {
          stop_ms_[run.run_name.function_name] = stop->second;
        }
        if (const auto sum = run.counters.find("sum_ms"); sum != run.counters.end()) {
          starved_[run.run_name.function_name] = {sum->second, run.counters.at("plain_ms")};
        }
        cases_[run.run_name.function_name] = {run.GetAdjustedRealTime() * to_ns,
                                              run.GetAdjustedCPUTime() * to_ns,
                                              run.counters.at("terms")};
      }
    }
  }
  void PrintRatios() const {
    if (const Case* chain = Find("BM_Chain")) {
      PrintAgainstFloor(*chain);
    } else {
      std::printf("\nno floor: run BM_Chain with the long cases\n");
    }
    for (const vadevuz::ThreadLayout layout : vadevuz::kThreadLayouts) {
      const auto found = stop_ms_.find("BM_InterruptLate/" + LayoutName(layout));
      if (found == stop_ms_.end()) continue;
      std::printf(
          "  interruption with helper 1 asleep 20 ms a block, %s: threads ended in %.2f ms\n",
          LayoutName(layout).c_str(), found->second);
    }
    for (const auto& [name, starved] : starved_) {
      std::printf(
          "  %s, k=10: helper starved (core shared with a busy thread): q=0.999999 "
          "in %.1f ms against %.1f ms plain (%.2f x); an interruption ended every thread in "
          "%.2f ms at worst\n",
          name.c_str(), starved.first, starved.second, starved.first / starved.second,
          stop_ms_.at(name));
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
    double cpu_ns;  // of the summing thread (the benchmark's own)
    double terms;
  };
  // The long sums and the layouts, per term and against the chain's floor.
  void PrintAgainstFloor(const Case& chain) const {
    const double floor = chain.ns / chain.terms;
    std::printf("\nmedian times; the floor, the chain r *= q: %.3f ns a step\n", floor);
    const auto per_term = [&](const Case& c) {
      return std::make_pair(c.ns / c.terms, c.ns / c.terms / floor);
    };
    for (const Ratio& q : kLongRatios) {
      for (const std::int32_t k : kLongExponents) {
        std::printf("  k=%-2d q=%-9s", k, q.text);
        for (const char* plan : kPlanNames) {
          if (const Case* c = Find(CaseName("BM_Plan", k, q.text, plan))) {
            const auto [ns, ratio] = per_term(*c);
            std::printf("  %s %8.2f ms %10.0f terms %6.3f ns/term (%.2f x floor)", plan,
                        c->ns / 1e6, c->terms, ns, ratio);
          }
        }
        std::printf("\n");
      }
    }
    if (const Case* c = Find("BM_Plan/10/0.99999999/Fast")) {
      const auto [ns, ratio] = per_term(*c);
      std::printf("  k=10 q=0.99999999 Fast %.2f s (%.0f terms, %.3f ns/term, %.2f x floor)\n",
                  c->ns / 1e9, c->terms, ns, ratio);
    }
    // The summing thread never sleeps: it spins for a share or forms it itself. So its CPU time
    // is the time of the summation on a machine where it has a core, and neighbours that take
    // the cores away (a shared machine) show in the wall time far more than in it.
    const double cpu_floor = chain.cpu_ns / chain.terms;
    std::printf(
        "layouts (threads-group-own; 1: one thread), q=%s, fastest of 5: the summing thread's CPU "
        "ns/term (x the chain's CPU time a step, %.3f ns), wall ns/term\n",
        kLayoutRatio.text, cpu_floor);
    for (std::int32_t k = 1; k <= 10; ++k) {
      std::printf("  k=%-2d", k);
      const auto print = [&](const std::string& name, const Case& c) {
        std::printf("  %s %.3f (%.2f) %.3f", name.c_str(), c.cpu_ns / c.terms,
                    c.cpu_ns / c.terms / cpu_floor, c.ns / c.terms);
      };
      if (const Case* one = Find(CaseName("BM_Layout", k, kLayoutRatio.text, "1"))) {
        print("1", *one);
      }
      for (const vadevuz::ThreadLayout layout : vadevuz::kThreadLayouts) {
        const std::string name = LayoutName(layout);
        if (const Case* c = Find(CaseName("BM_Layout", k, kLayoutRatio.text, name)))
          print(name, *c);
      }
      std::printf("\n");
    }
  }

  const Case* Find(const std::string& name) const {
    const auto found = cases_.find(name);
    return found == cases_.end() ? nullptr : &found->second;
  }
  std::map<std::string, Case> cases_;
  std::map<std::string, double> stop_ms_;
  std::map<std::string, std::pair<double, double>> starved_;  // starved and plain ms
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
