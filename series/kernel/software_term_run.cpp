// The series' loop on the software extended type, for its common case: q, the power of q and
// the sum normal, as they stay for 0 < |q| < 1 unless the sum cancels to zero or near it. The
// values stay in their parts (a significand, an exponent and a sign in registers) from term to
// term instead of being packed into the ten bytes and checked again by every operator: the
// operands are known normal, the exponents' range is checked where it can be left, and the
// precision flag is raised once. Every result is the one the type's operators give, bit for bit,
// with the same flags.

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

// True for a normal value whose biased exponent is at most `largest_exponent`, of either sign.
constexpr bool Normal(SoftwareExtended x, unsigned largest_exponent = kExponentField - 1) {
  return (x.SignExponent() & kExponentField) - 1u < largest_exponent &&
         (x.Significand() & kLeadingBit) != 0;
}

SoftwareExtended Packed(bool negative, int exponent, std::uint64_t significand) {
  return SoftwareExtended::FromBits(
      static_cast<std::uint16_t>((negative ? kSignBit : 0) | exponent), significand);
}

}  // namespace

// The run for one k, a constant (the steps of n^k unrolled), with signs (kSigned) or with q, the
// power of q and the sum all positive. With q < 0 the power of q and the terms alternate in sign,
// and the sum's magnitude can fall as well as grow.
template <std::int32_t k, bool kSigned>
std::optional<bool> AddTermsForPower(SoftwareExtended q, SoftwareExtended threshold, int count,
                                     TermRun<SoftwareExtended>& run) {
  // |q| < 1 and |r| < 2: the power of q stays below 2 in magnitude and falls, every term is at
  // least its power of q in magnitude (n^k >= 1) and below 2^632, so a run's sums stay below
  // 2^16384 when the first one is below 2^16382.
  if (!Normal(q, kExponentBias - 1) || !Normal(run.r, kExponentBias) ||
      !Normal(run.sum, kExponentField - 3) || !Normal(threshold) || signbit(threshold)) {
    return std::nullopt;
  }
  const bool q_negative = signbit(q);
  if (!kSigned && (q_negative || signbit(run.r) || signbit(run.sum))) return std::nullopt;
  const std::uint64_t q_significand = q.Significand();
  const int q_scale = (q.SignExponent() & kExponentField) - kExponentBias;  // below 0
  const UInt128 threshold_key = (UInt128{threshold.SignExponent()} << 64) | threshold.Significand();
  std::uint64_t n = run.n;
  std::uint64_t r = run.r.Significand();
  int r_exponent = run.r.SignExponent() & kExponentField;
  // Each step takes at most -q_scale from the power of q's exponent: it stays normal through
  // the whole run when it does through `count` such steps. Else the operators form the run.
  if (std::int64_t{r_exponent} + std::int64_t{count} * q_scale < 1) return std::nullopt;
  bool r_negative = signbit(run.r);
  std::uint64_t sum = run.sum.Significand();
  int sum_exponent = run.sum.SignExponent() & kExponentField;
  bool sum_negative = signbit(run.sum);
  std::uint64_t t = 0;
  int t_exponent = 0;
  std::uint64_t lost = 0;  // nonzero when a step was inexact
  bool left_case = false;  // a sum the run does not take: zero, or below the normal range
  // Adds the term of index n + 1, whose power is p * 2^(p_exponent - 63); true when the term is
  // below the threshold.
  const auto add_term = [&](std::uint64_t p, int p_exponent) __attribute__((always_inline)) {
    ++n;
    // r *= q
    r_exponent += q_scale + 1;
    r = MultiplyRounded(r, q_significand, r_exponent, lost);
    if constexpr (kSigned) r_negative = r_negative != q_negative;
    // t = p * r
    t_exponent = p_exponent + r_exponent + 1;
    t = MultiplyRounded(p, r, t_exponent, lost);
    // sum += t: the larger magnitude first, the smaller aligned to it.
    std::uint64_t big = sum;
    std::uint64_t little = t;
    int distance = sum_exponent - t_exponent;
    const bool t_larger = distance < 0 || (distance == 0 && t > sum);
    if (t_larger) [[unlikely]] {
      big = t;
      little = sum;
      sum_exponent = t_exponent;
      distance = -distance;
    }
    std::uint64_t high = big;
    std::uint64_t low;
    if (!kSigned || r_negative == sum_negative) [[likely]] {
      if (distance < 64) [[likely]] {
        low = (little << 1) << (63 - distance);
        if (__builtin_add_overflow(big, little >> distance, &high)) {
          // Exact: the aligned low bits end in a zero, shifted out here.
          low = (low >> 1) | (high << 63);
          high = (high >> 1) | kLeadingBit;
          ++sum_exponent;
        }
      } else {
        // 64 places apart, the smaller one is all below the last bit; further, it is also
        // below half of it (and nonzero, so inexact).
        low = distance == 64 ? little : 1;
      }
    } else {
      // The difference of the magnitudes, with the larger one's sign.
      if (t_larger) sum_negative = r_negative;
      if (distance <= 64) {
        // Exact in 128 bits, then shifted back to a leading bit.
        const std::uint64_t small_high = distance < 64 ? little >> distance : 0;
        const std::uint64_t small_low = distance < 64 ? (little << 1) << (63 - distance) : little;
        low = std::uint64_t{0} - small_low;
        high = big - small_high - (small_low != 0);
        if (high == 0) [[unlikely]] {
          left_case = true;  // cancelled to zero, or to the low half alone
          high = kLeadingBit;
        }
        const int shift = __builtin_clzll(high);
        if (shift != 0) {
          high = (high << shift) | (low >> (64 - shift));
          low <<= shift;
          sum_exponent -= shift;
        }
        left_case |= sum_exponent < 1;
      } else {
        // Less than half of the larger one's last bit (less than a quarter 66 places apart):
        // the difference rounds back to it, inexact, unless the larger one is a power of two
        // 65 places apart.
        left_case |= distance == 65 && big == kLeadingBit;
        low = 1;
      }
    }
    lost |= low;
    sum = RoundedSignificand(high, low, sum_exponent);
    return ((UInt128{static_cast<std::uint64_t>(t_exponent)} << 64) | t) < threshold_key;
  };
  // The powers two at a time, side by side. The second one's inexact steps count only once its
  // term is added: a run may end on the first of a pair.
  const std::uint64_t last = n + static_cast<std::uint64_t>(count);
  bool small = false;
  while (n < last && !small) {
    const bool square = k > 1 && n + 2 <= 0xFFFFFFFF;
    PowerChain first = StartPower(n + 1, k, square);
    PowerChain second = StartPower(n + 2, k, square);
    std::uint64_t second_lost = 0;
#pragma GCC unroll 10
    for (std::int32_t j = PowerStepsLeft(k, square); j > 0; --j) {
      StepPower(first, lost);
      StepPower(second, second_lost);
    }
    small = add_term(first.significand, first.exponent);
    if (!small && n < last) {
      lost |= second_lost;
      small = add_term(second.significand, second.exponent);
    }
  }
  if (left_case) return std::nullopt;
  if (lost != 0) software_fpu::detail::RaiseOnce(software_fpu::kPrecisionFlag);
  run.n = n;
  run.r = Packed(r_negative, r_exponent, r);
  run.sum = Packed(sum_negative, sum_exponent, sum);
  run.t = Packed(r_negative, t_exponent, t);
  return small;
}

std::optional<bool> AddTermsInSoftware(std::int32_t k, SoftwareExtended q,
                                       SoftwareExtended threshold, int count,
                                       TermRun<SoftwareExtended>& run) {
  using Run =
      std::optional<bool> (*)(SoftwareExtended, SoftwareExtended, int, TermRun<SoftwareExtended>&);
  static constexpr Run kRuns[2][10] = {
      {&AddTermsForPower<1, false>, &AddTermsForPower<2, false>, &AddTermsForPower<3, false>,
       &AddTermsForPower<4, false>, &AddTermsForPower<5, false>, &AddTermsForPower<6, false>,
       &AddTermsForPower<7, false>, &AddTermsForPower<8, false>, &AddTermsForPower<9, false>,
       &AddTermsForPower<10, false>},
      {&AddTermsForPower<1, true>, &AddTermsForPower<2, true>, &AddTermsForPower<3, true>,
       &AddTermsForPower<4, true>, &AddTermsForPower<5, true>, &AddTermsForPower<6, true>,
       &AddTermsForPower<7, true>, &AddTermsForPower<8, true>, &AddTermsForPower<9, true>,
       &AddTermsForPower<10, true>}};
  if (k < 1 || k > 10) return std::nullopt;
  const bool signed_run = signbit(q) || signbit(run.r) || signbit(run.sum);
  return kRuns[signed_run][k - 1](q, threshold, count, run);
}

}  // namespace vadevuz
