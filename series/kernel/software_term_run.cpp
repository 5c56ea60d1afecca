// The series' loop on the software extended type, for its common case (software_term_run.h),
// a run of terms at a time: two powers of the index formed side by side, then the terms.

#include "series/kernel/software_term_run.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "base/extended_bits.h"
#include "base/software_extended/kernel_steps.h"
#include "series/kernel/term_run_state.h"

namespace vadevuz {

// The run for one k. Not internal: the compiler may merge a static function into its one caller,
// and each k's run is to stay a function of its own, which the wasm engines optimise alone
// (see cmake/wasm32-emscripten.cmake).
template <std::int32_t k, bool kSigned>
std::optional<bool> AddTermsForPower(SoftwareExtended q, SoftwareExtended threshold, int count,
                                     TermRun<SoftwareExtended>& run);

namespace {

using namespace term_parts;

// The loop's values between two terms.
struct RunState {
  std::uint64_t n;
  Parts r;
  Parts sum;
  Parts t;
  std::uint64_t lost = 0;  // nonzero when a step was inexact
  bool left_case = false;  // a sum the run does not take: zero, or below the normal range
};

// Adds the term of index n + 1, whose power is p * 2^(p_exponent - 63): r *= q, t = p * r,
// sum += t. True when the term is below the threshold.
template <bool kSigned>
[[gnu::always_inline]] inline bool AddTerm(const RunConstants& run, std::uint64_t p, int p_exponent,
                                           RunState& state) {
  ++state.n;
  StepRatio<kSigned>(run, state.r, state.lost);
  state.t = TermOf(p, p_exponent, state.r, state.lost);
  AddToSum<kSigned>(state.sum, state.t, state.lost, state.left_case);
  return BelowThreshold(run, state.t);
}

// True when the loop takes the run: q, the power of q and the sum normal and in range, the
// threshold normal and positive; with kSigned clear, all positive.
template <bool kSigned>
bool InLoopCase(SoftwareExtended q, SoftwareExtended threshold, int count,
                const TermRun<SoftwareExtended>& run) {
  // |q| < 1 and |r| < 2: the power of q stays below 2 in magnitude and falls, every term is at
  // least its power of q in magnitude (n^k >= 1) and below 2^632, so a run's sums stay below
  // 2^16384 when the first one is below 2^16382.
  if (!Normal(q, kExponentBias - 1) || !Normal(run.r, kExponentBias) ||
      !Normal(run.sum, kExponentField - 3) || !Normal(threshold) || signbit(threshold)) {
    return false;
  }
  if (!kSigned && (signbit(q) || signbit(run.r) || signbit(run.sum))) return false;
  // Each step takes at most -q_scale from the power of q's exponent: it stays normal through
  // the whole run when it does through `count` such steps.
  const int q_scale = (q.SignExponent() & kExponentField) - kExponentBias;
  const int r_exponent = run.r.SignExponent() & kExponentField;
  return std::int64_t{r_exponent} + std::int64_t{count} * q_scale >= 1;
}

// The terms after state.n up to index `last`, or up to the first one below the threshold (then
// true). The powers two at a time, side by side. The second one's inexact steps count only once
// its term is added: a run may end on the first of a pair. kNarrowIndices: every index the run
// forms is below 2^32, so both the exact square and the narrow product hold for each.
template <std::int32_t k, bool kSigned, bool kNarrowIndices>
[[gnu::always_inline]] inline bool AddTermPairs(const RunConstants& constants, std::uint64_t last,
                                                RunState& state) {
  bool small = false;
  while (state.n < last && !small) {
    const bool square = k > 1 && (kNarrowIndices || state.n + 2 <= 0xFFFFFFFF);
    PowerChain first = StartPower(state.n + 1, k, square);
    PowerChain second = StartPower(state.n + 2, k, square);
    std::uint64_t second_lost = 0;
#pragma GCC unroll 10
    for (std::int32_t j = PowerStepsLeft(k, square); j > 0; --j) {
      StepPower<kNarrowIndices>(first, state.lost);
      StepPower<kNarrowIndices>(second, second_lost);
    }
    small = AddTerm<kSigned>(constants, first.significand, first.exponent, state);
    if (!small && state.n < last) {
      state.lost |= second_lost;
      small = AddTerm<kSigned>(constants, second.significand, second.exponent, state);
    }
  }
  return small;
}

}  // namespace

// The run for one k, a constant (the steps of n^k unrolled), with signs (kSigned) or with q, the
// power of q and the sum all positive. With q < 0 the power of q and the terms alternate in sign,
// and the sum's magnitude can fall as well as grow.
template <std::int32_t k, bool kSigned>
std::optional<bool> AddTermsForPower(SoftwareExtended q, SoftwareExtended threshold, int count,
                                     TermRun<SoftwareExtended>& run) {
  if (!InLoopCase<kSigned>(q, threshold, count, run)) return std::nullopt;
  const RunConstants constants{q.Significand(), (q.SignExponent() & kExponentField) - kExponentBias,
                               signbit(q), MagnitudeKey(PartsOf(threshold))};
  RunState state{run.n, PartsOf(run.r), PartsOf(run.sum), Parts{false, 0, 0}};
  const std::uint64_t last = state.n + static_cast<std::uint64_t>(count);
  // A pair's second index is at most last + 1. Only the products from 32-bit halves gain from
  // knowing the indices narrow; elsewhere one loop serves every run.
  const bool small = kWideProductFromHalves && last + 1 <= 0xFFFFFFFF
                         ? AddTermPairs<k, kSigned, kWideProductFromHalves>(constants, last, state)
                         : AddTermPairs<k, kSigned, false>(constants, last, state);
  if (state.left_case) return std::nullopt;
  if (state.lost != 0) software_fpu::RaiseOnce(software_fpu::kPrecisionFlag);
  run = {state.n, Packed(state.r), Packed(state.sum), Packed(state.t)};
  return small;
}

namespace {

// The run of AddTermsForPower for k = 1 + one of kPowers... (a whole from 0 to 9); empty for
// any other k.
template <bool kSigned, std::int32_t... kPowers>
std::optional<bool> AddTermsForAnyPower(std::integer_sequence<std::int32_t, kPowers...>,
                                        std::int32_t k, SoftwareExtended q,
                                        SoftwareExtended threshold, int count,
                                        TermRun<SoftwareExtended>& run) {
  std::optional<bool> small;
  const auto run_if_chosen = [&]<std::int32_t kPower>() {
    if (k != kPower) return false;
    small = AddTermsForPower<kPower, kSigned>(q, threshold, count, run);
    return true;
  };
  (run_if_chosen.template operator()<kPowers + 1>() || ...);
  return small;
}

constexpr auto kPowers = std::make_integer_sequence<std::int32_t, 10>{};

}  // namespace

std::optional<bool> AddTermsInSoftware(std::int32_t k, SoftwareExtended q,
                                       SoftwareExtended threshold, int count,
                                       TermRun<SoftwareExtended>& run) {
  if (signbit(q) || signbit(run.r) || signbit(run.sum)) {
    return AddTermsForAnyPower<true>(kPowers, k, q, threshold, count, run);
  }
  return AddTermsForAnyPower<false>(kPowers, k, q, threshold, count, run);
}

}  // namespace vadevuz
