// The series' loop on the software extended type, for its common case: q, the power of q and
// the sum positive and normal, as they stay for 0 < q < 1 (every term positive). The values stay
// in their parts (a significand and an exponent in registers) from term to term instead of being
// packed into the ten bytes and checked again by every operator: the operands are known normal,
// the exponents' range is checked once at the end of the run (the power of q only falls and the
// sum only grows), and the precision flag is raised once. Every result is the one the type's
// operators give, bit for bit, with the same flags.

#include <cstdint>
#include <optional>

#include "base/extended_bits.h"
#include "base/software_extended.h"
#include "series/kernel/term_run.h"

namespace vadevuz {
namespace {

using software_fpu::detail::MultiplyRounded;
using software_fpu::detail::PowerChain;
using software_fpu::detail::PowerStepsLeft;
using software_fpu::detail::RoundedSignificand;
using software_fpu::detail::StartPower;
using software_fpu::detail::StepPower;
__extension__ typedef unsigned __int128 Wide;

// True for a positive normal value at most `largest_exponent` (biased).
constexpr bool PositiveNormal(SoftwareExtended x, unsigned largest_exponent = kExponentField - 1) {
  return x.SignExponent() - 1u < largest_exponent && (x.Significand() & kLeadingBit) != 0;
}

}  // namespace

// The run for one k, a constant: the steps of n^k unrolled.
template <std::int32_t k>
std::optional<bool> AddTermsForPower(SoftwareExtended q, SoftwareExtended threshold, int count,
                                     TermRun<SoftwareExtended>& run) {
  // 0 < q < 1 and 0 < r < 2: the power of q stays below 2 and falls.
  if (!PositiveNormal(q, kExponentBias - 1) || !PositiveNormal(run.r, kExponentBias) ||
      !PositiveNormal(run.sum) || !PositiveNormal(threshold)) {
    return std::nullopt;
  }
  const std::uint64_t q_significand = q.Significand();
  const int q_scale = q.SignExponent() - kExponentBias;  // below 0
  const Wide threshold_key = (Wide{threshold.SignExponent()} << 64) | threshold.Significand();
  std::uint64_t n = run.n;
  std::uint64_t r = run.r.Significand();
  int r_exponent = run.r.SignExponent();
  std::uint64_t sum = run.sum.Significand();
  int sum_exponent = run.sum.SignExponent();
  std::uint64_t t = 0;
  int t_exponent = 0;
  std::uint64_t lost = 0;  // nonzero when a step was inexact
  // Adds the term of index n + 1, whose power is p * 2^(p_exponent - 63); true when the term is
  // below the threshold.
  const auto add_term = [&](std::uint64_t p, int p_exponent) __attribute__((always_inline)) {
    ++n;
    // r *= q
    r_exponent += q_scale + 1;
    r = MultiplyRounded(r, q_significand, r_exponent, lost);
    // t = p * r
    t_exponent = p_exponent + r_exponent + 1;
    t = MultiplyRounded(p, r, t_exponent, lost);
    // sum += t: the larger one first, the smaller aligned to it.
    std::uint64_t big = sum;
    std::uint64_t little = t;
    int distance = sum_exponent - t_exponent;
    if (distance < 0 || (distance == 0 && t > sum)) [[unlikely]] {
      big = t;
      little = sum;
      sum_exponent = t_exponent;
      distance = -distance;
    }
    std::uint64_t high = big;
    std::uint64_t low;
    if (distance < 64) [[likely]] {
      low = (little << 1) << (63 - distance);
      if (__builtin_add_overflow(big, little >> distance, &high)) {
        // Exact: the aligned low bits end in a zero, shifted out here.
        low = (low >> 1) | (high << 63);
        high = (high >> 1) | kLeadingBit;
        ++sum_exponent;
      }
    } else {
      // 64 places apart, the smaller one is all below the last bit; further, it is also below
      // half of it (and nonzero, so inexact).
      low = distance == 64 ? little : 1;
    }
    lost |= low;
    sum = RoundedSignificand(high, low, sum_exponent);
    return ((Wide{static_cast<std::uint64_t>(t_exponent)} << 64) | t) < threshold_key;
  };
  // The powers two at a time, side by side, their inexact steps or-ed into `lost` with the
  // others'. Should the first of a pair end the run, the second one's steps were not the loop's:
  // unless precision is raised already, the operators then form the run again.
  const bool precision_raised = (software_fpu::StatusFlags() & software_fpu::kPrecisionFlag) != 0;
  const std::uint64_t last = n + static_cast<std::uint64_t>(count);
  bool small = false;
  while (n < last && !small) {
    const bool square = k > 1 && n + 2 <= 0xFFFFFFFF;
    PowerChain first = StartPower(n + 1, k, square);
    PowerChain second = StartPower(n + 2, k, square);
#pragma GCC unroll 10
    for (std::int32_t j = PowerStepsLeft(k, square); j > 0; --j) {
      StepPower(first, lost);
      StepPower(second, lost);
    }
    small = add_term(first.significand, first.exponent);
    if (small) {
      if (!precision_raised) return std::nullopt;
    } else if (n < last) {
      small = add_term(second.significand, second.exponent);
    }
  }
  // Every power of q is at least the last (q < 1), every term at least its power of q (n^k >= 1)
  // and below 2^631 times it, every sum at most the last (positive terms): their exponents
  // were all in range when these two are.
  if (r_exponent < 1 || sum_exponent > kExponentField - 1) return std::nullopt;
  if (lost != 0) software_fpu::detail::RaiseOnce(software_fpu::kPrecisionFlag);
  run.n = n;
  run.r = SoftwareExtended::FromBits(static_cast<std::uint16_t>(r_exponent), r);
  run.sum = SoftwareExtended::FromBits(static_cast<std::uint16_t>(sum_exponent), sum);
  run.t = SoftwareExtended::FromBits(static_cast<std::uint16_t>(t_exponent), t);
  return small;
}

std::optional<bool> AddTermsInSoftware(std::int32_t k, SoftwareExtended q,
                                       SoftwareExtended threshold, int count,
                                       TermRun<SoftwareExtended>& run) {
  using Run = std::optional<bool> (*)(SoftwareExtended, SoftwareExtended, int,
                                      TermRun<SoftwareExtended>&);
  static constexpr Run kRuns[] = {&AddTermsForPower<1>, &AddTermsForPower<2>, &AddTermsForPower<3>,
                                  &AddTermsForPower<4>, &AddTermsForPower<5>, &AddTermsForPower<6>,
                                  &AddTermsForPower<7>, &AddTermsForPower<8>, &AddTermsForPower<9>,
                                  &AddTermsForPower<10>};
  if (k < 1 || k > 10) return std::nullopt;
  return kRuns[k - 1](q, threshold, count, run);
}

}  // namespace vadevuz
