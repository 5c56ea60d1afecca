// The extended format in software against the x87, in one run: the dependent chain r *= q and
// the kernel's series loop on one thread (AddTerms: p = n^k, t = p * r, sum += t, until
// |t| < the stop threshold) on each type, the software type's own loop where it applies. After the
// benchmarks it prints each case's software/x87 time ratio.
//
//     build/release/bench/software_extended_bench [--benchmark_repetitions=3]
//     [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "base/extended_bits.h"
#include "base/fpu_environment.h"
#include "base/software_extended.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/term_run.h"

namespace {

using vadevuz::SoftwareExtended;

// The stop threshold: the extended value nearest to 1e-11.
constexpr long double kThreshold = 0x1.5FD7FE17964955FEp-37L;
struct Ratio {
  const char* name;
  long double value;
};
constexpr Ratio kLongRatio = {"0.999999", 0.999999L};
constexpr Ratio kShortRatio = {"0.5", 0.5L};

// The same bits in either type.
template <typename Real>
Real Make(long double value);
template <>
long double Make<long double>(long double value) {
  return value;
}
template <>
SoftwareExtended Make<SoftwareExtended>(long double value) {
  const vadevuz::ExtendedBits bits = vadevuz::BitsOf(value);
  return SoftwareExtended::FromBits(bits.sign_exponent, bits.significand);
}

vadevuz::ExtendedBits BitsOfReal(long double x) { return vadevuz::BitsOf(x); }
vadevuz::ExtendedBits BitsOfReal(SoftwareExtended x) { return x.Bits(); }

template <typename Real>
[[gnu::noinline]] Real Chain(Real r, Real q, int steps) {
  for (int i = 0; i < steps; ++i) r *= q;
  return r;
}

// The kernel's loop on one thread, a run of terms at a time as the kernel runs it.
template <typename Real>
[[gnu::noinline]] Real Series(std::int32_t k, Real q, Real threshold, std::uint64_t& terms) {
  vadevuz::TermRun<Real> run{1, Real(1), Real(1), Real(1)};
  while (!vadevuz::AddTerms(k, q, threshold, vadevuz::kTermsPerCheck, run)) {
  }
  terms = run.n;
  return run.sum;
}

// Results of both types, to check that they agree bit for bit.
std::map<std::string, vadevuz::ExtendedBits> results;

template <typename Real>
void BM_Chain(benchmark::State& state, const std::string& name) {
  vadevuz::fpu::ResetEnvironment();
  Real q = Make<Real>(kLongRatio.value);
  constexpr int kSteps = 1 << 20;
  Real r = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(q);
    r = Chain(Real(1), q, kSteps);
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(state.iterations() * kSteps);
  results[name] = BitsOfReal(r);
}

template <typename Real>
void BM_Series(benchmark::State& state, const std::string& name, std::int32_t k,
               const Ratio& ratio) {
  vadevuz::fpu::ResetEnvironment();
  Real q = Make<Real>(ratio.value);
  Real threshold = Make<Real>(kThreshold);
  std::uint64_t terms = 0;
  Real sum = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(q);
    benchmark::DoNotOptimize(threshold);
    sum = Series(k, q, threshold, terms);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["terms"] = static_cast<double>(terms);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(terms));
  results[name] = BitsOfReal(sum);
}

// Keeps each run's time per iteration by name.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // CPU time, the least of the repetitions: the machine is shared, and both run on one
    // thread.
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const double time = run.GetAdjustedCPUTime();
      const auto [at, inserted] = times_.emplace(run.benchmark_name(), time);
      if (!inserted && time < at->second) at->second = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Prints software / x87 for every case measured on both.
  void PrintRatios() const {
    for (const auto& [name, time] : times_) {
      const std::string::size_type at = name.find("<x87>");
      if (at == std::string::npos) continue;
      std::string software = name;
      software.replace(at, 5, "<software>");
      const auto found = times_.find(software);
      if (found == times_.end()) continue;
      std::string label = name;
      label.erase(at, 5);
      const bool same = results[name] == results[software];
      std::printf("software/x87 %-28s %.2f%s\n", label.c_str(), found->second / time,
                  same ? "" : "  (DIFFERENT RESULTS)");
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

template <typename Real>
void Register(const std::string& type) {
  const std::string chain = "Chain<" + type + ">";
  benchmark::RegisterBenchmark(chain.c_str(), [chain](benchmark::State& state) {
    BM_Chain<Real>(state, chain);
  })->Unit(benchmark::kMillisecond);
  const struct {
    std::int32_t k;
    const Ratio& ratio;
    benchmark::TimeUnit unit;
  } kCases[] = {{10, kLongRatio, benchmark::kMillisecond},
                {3, kShortRatio, benchmark::kMicrosecond},
                {1, kLongRatio, benchmark::kMillisecond}};
  for (const auto& c : kCases) {
    const std::string name = "Series<" + type + ">/k" + std::to_string(c.k) + "/q" + c.ratio.name;
    benchmark::RegisterBenchmark(name.c_str(), [name, c](benchmark::State& state) {
      BM_Series<Real>(state, name, c.k, c.ratio);
    })->Unit(c.unit);
  }
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Register<long double>("x87");
  Register<SoftwareExtended>("software");
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
