// What the threads' work costs on one processor in the software type's steps in parts, the
// figures that bound the long sums on several threads (docs/software-threads.md, "What bounds
// it"):
// - Chain/in_parts: the step r *= q, each waiting for the one before: the floor of every thread
//   that carries the chain. (The floor of the goals, the chain of the type's operators, is
//   Chain<software> of software_extended_bench, to be run beside this.)
// - ChainAndTerms/k/every: the chain with a term n^k * r formed at every step, each from the
//   chain's value, as one thread forms them all.
// - Terms/k/one_at_a_time and Terms/k/side_by_side: terms for consecutive indices from one
//   power of q, with no chain: what forming a term costs when the processor may overlap one term
//   with the next, its powers formed one after another or two side by side.
// - Sum: the summing thread's addition alone, sum += t for terms in memory.
// Every case reports ns per term (per step for the chains).
//
//     build/release/bench/term_cost_bench

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/fpu_environment.h"
#include "base/software_extended.h"
#include "series/kernel/software_term_run.h"

namespace {

using vadevuz::SoftwareExtended;
namespace term_parts = vadevuz::term_parts;

constexpr std::uint64_t kTerms = 1 << 22;
// Far into a long sum with q = 0.9999999, where its terms are formed.
constexpr std::uint64_t kFirstIndex = 100'000'000;

const term_parts::RunConstants& Constants() {
  // 0.9999999, and the smallest normal value as the threshold (the steps need a normal one).
  static const term_parts::RunConstants constants =
      term_parts::ConstantsOf(SoftwareExtended::FromBits(0x3FFE, 0xFFFFFCA501ACA86Aull),
                              SoftwareExtended::FromBits(0x0001, 0x8000000000000000ull));
  return constants;
}

term_parts::Parts StartingPower() { return {false, 0x3FF0, 0xC90FDAA22168C235ull}; }

void SetPerTerm(benchmark::State& state) {
  state.counters["per_term"] = benchmark::Counter(
      static_cast<double>(kTerms),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ChainInParts(benchmark::State& state) {
  for (auto _ : state) {
    term_parts::Parts r = StartingPower();
    std::uint64_t lost = 0;
    for (std::uint64_t i = 0; i < kTerms; ++i) term_parts::StepRatio<true>(Constants(), r, lost);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(lost);
  }
  SetPerTerm(state);
}

// Times `form_run(lost, kept)`, which forms kTerms terms, or-ing what they round off into `lost`
// and their significands xor-ed into `kept`, which keeps them from being left out.
template <typename FormRun>
void TimeTerms(benchmark::State& state, FormRun form_run) {
  for (auto _ : state) {
    std::uint64_t lost = 0, kept = 0;
    form_run(lost, kept);
    benchmark::DoNotOptimize(kept);
    benchmark::DoNotOptimize(lost);
  }
  SetPerTerm(state);
}

template <std::int32_t kPower>
void BM_ChainAndTerms(benchmark::State& state) {
  TimeTerms(state, [](std::uint64_t& lost, std::uint64_t& kept) {
    term_parts::Parts r = StartingPower();
    for (std::uint64_t n = kFirstIndex; n < kFirstIndex + kTerms; ++n) {
      term_parts::StepRatio<true>(Constants(), r, lost);
      kept ^= term_parts::TermAtIndex(n, kPower, r, lost).significand;
    }
  });
}

template <std::int32_t kPower>
void BM_TermsOneAtATime(benchmark::State& state) {
  TimeTerms(state, [](std::uint64_t& lost, std::uint64_t& kept) {
    const term_parts::Parts r = StartingPower();
    for (std::uint64_t n = kFirstIndex; n < kFirstIndex + kTerms; ++n) {
      kept ^= term_parts::TermAtIndex(n, kPower, r, lost).significand;
    }
  });
}

template <std::int32_t kPower>
void BM_TermsSideBySide(benchmark::State& state) {
  TimeTerms(state, [](std::uint64_t& lost, std::uint64_t& kept) {
    const term_parts::Parts r = StartingPower();
    for (std::uint64_t n = kFirstIndex; n < kFirstIndex + kTerms; n += 2) {
      const term_parts::PowerPair pair = term_parts::PowersSideBySide(n, n + 1, kPower, lost);
      // Written out: a loop over the two copies them through memory.
      kept ^= term_parts::TermOf(pair.first.significand, pair.first.exponent, r, lost).significand;
      kept ^=
          term_parts::TermOf(pair.second.significand, pair.second.exponent, r, lost).significand;
    }
  });
}

// The summing thread's addition, sum += t in order, the terms (those of k = 1 from the chain)
// read from memory this thread wrote.
void BM_Sum(benchmark::State& state) {
  static const std::vector<term_parts::Parts> terms = [] {
    std::vector<term_parts::Parts> formed(kTerms);
    term_parts::Parts r = StartingPower();
    std::uint64_t lost = 0;
    for (std::uint64_t i = 0; i < kTerms; ++i) {
      term_parts::StepRatio<true>(Constants(), r, lost);
      formed[i] = term_parts::TermAtIndex(kFirstIndex + i, 1, r, lost);
    }
    return formed;
  }();
  for (auto _ : state) {
    term_parts::Parts sum{false, 0x4040, 0x8000000000000000ull};
    std::uint64_t lost = 0;
    bool left_case = false;
    for (const term_parts::Parts& t : terms) term_parts::AddToSumBelow(sum, t, lost, left_case);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(lost);
    benchmark::DoNotOptimize(left_case);
  }
  SetPerTerm(state);
}

template <std::int32_t kPower>
void RegisterPower() {
  const std::string k = std::to_string(kPower);
  benchmark::RegisterBenchmark(("ChainAndTerms/" + k + "/every").c_str(), BM_ChainAndTerms<kPower>);
  benchmark::RegisterBenchmark(("Terms/" + k + "/one_at_a_time").c_str(),
                               BM_TermsOneAtATime<kPower>);
  benchmark::RegisterBenchmark(("Terms/" + k + "/side_by_side").c_str(),
                               BM_TermsSideBySide<kPower>);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  vadevuz::fpu::ResetEnvironment();
  benchmark::RegisterBenchmark("Chain/in_parts", BM_ChainInParts);
  benchmark::RegisterBenchmark("Sum", BM_Sum);
  RegisterPower<1>();
  RegisterPower<3>();
  RegisterPower<6>();
  RegisterPower<10>();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
