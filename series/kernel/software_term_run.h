#pragma once
// The series' steps on the software extended type in its parts, for its common case: q, the
// power of q, the terms and the sum normal, as they stay for 0 < |q| < 1 unless the sum cancels
// to zero or near it. The values stay in their parts (a significand, an exponent and a sign in
// registers) from term to term instead of being packed into the ten bytes and checked again by
// every operator: the operands are known normal, the exponents' range is checked where it can be
// left, and the precision flag is raised once. Every result is the one the type's operators
// give, bit for bit. The loop on one thread (software_term_run.cpp) and the threads
// (parallel_summation.cpp) are built of these steps.

#include <cstdint>
#include <optional>

#include "base/extended_bits.h"
#include "base/software_extended.h"
#include "series/kernel/power_chain.h"
#include "series/kernel/term_run_state.h"

namespace vadevuz {

// The software type's own loop, with the same bits and flags as the operators' loop of
// term_run.h, for 0 < |q| < 1 with every value it meets normal. Returns empty, with `run` and the
// flags untouched, when q or the run is not in that case or a value leaves the normal range: the
// operators then form those terms.
std::optional<bool> AddTermsInSoftware(std::int32_t k, SoftwareExtended q,
                                       SoftwareExtended threshold, int count,
                                       TermRun<SoftwareExtended>& run);

namespace term_parts {

using software_fpu::Parts;

// True for a normal value whose biased exponent is at most `largest_exponent`, of either sign.
constexpr bool Normal(SoftwareExtended x, unsigned largest_exponent = kExponentField - 1) {
  return x.Bits().IsNormal() && x.Bits().Exponent() <= largest_exponent;
}

// A normal value in its parts.
inline Parts PartsOf(SoftwareExtended x) {
  return {signbit(x), x.SignExponent() & kExponentField, x.Significand()};
}

inline SoftwareExtended Packed(Parts x) {
  return SoftwareExtended::FromBits(
      static_cast<std::uint16_t>((x.negative ? kSignBit : 0) | x.exponent), x.significand);
}

// The magnitude's order as one 128-bit number: exponent, then significand.
inline UInt128 MagnitudeKey(Parts x) {
  return (UInt128{static_cast<std::uint64_t>(x.exponent)} << 64) | x.significand;
}

// What stays the same through a summation.
struct RunConstants {
  std::uint64_t q_significand;
  int q_scale;  // q's unbiased exponent, below 0
  bool q_negative;
  UInt128 threshold_key;
};

// For q normal with |q| < 1 and a threshold normal and positive (InStepsCase).
inline RunConstants ConstantsOf(SoftwareExtended q, SoftwareExtended threshold) {
  return {q.Significand(), (q.SignExponent() & kExponentField) - kExponentBias, signbit(q),
          MagnitudeKey(PartsOf(threshold))};
}

// True when q and the threshold are in the steps' case: q normal with |q| < 1, the threshold
// normal and positive.
inline bool InStepsCase(SoftwareExtended q, SoftwareExtended threshold) {
  return Normal(q, kExponentBias - 1) && Normal(threshold) && !signbit(threshold);
}

// True when the power of q `r`, normal with |r| < 2, stays normal through `steps` more steps:
// each takes at most -q_scale from its exponent.
inline bool ChainStaysNormal(const RunConstants& constants, SoftwareExtended r,
                             std::uint64_t steps) {
  if (!Normal(r, kExponentBias)) return false;
  const int r_exponent = r.SignExponent() & kExponentField;
  return std::int64_t{r_exponent} + static_cast<std::int64_t>(steps) * constants.q_scale >= 1;
}

// True for a sum that a run of terms below 2^633 in magnitude (|r| < 2, n^k < 2^631) cannot
// carry out of the normal range within 2^31 terms.
inline bool SumInStepsCase(SoftwareExtended sum) { return Normal(sum, kExponentField - 3); }

// r *= q, the bits rounded off or-ed into `lost`. With kSigned clear both are positive.
template <bool kSigned>
[[gnu::always_inline]] inline void StepRatio(const RunConstants& constants, Parts& r,
                                             std::uint64_t& lost) {
  r.exponent += constants.q_scale + 1;
  r.significand =
      software_fpu::MultiplyRounded(r.significand, constants.q_significand, r.exponent, lost);
  if constexpr (kSigned) r.negative = r.negative != constants.q_negative;
}

// p * r for the power p * 2^(p_exponent - 63) of an index.
[[gnu::always_inline]] inline Parts TermOf(std::uint64_t p, int p_exponent, const Parts& r,
                                           std::uint64_t& lost) {
  Parts t;
  t.exponent = p_exponent + r.exponent + 1;
  t.significand = software_fpu::MultiplyRounded(p, r.significand, t.exponent, lost);
  t.negative = r.negative;
  return t;
}

// n^k * r for 1 <= k <= 10 and n < 2^63, the steps of the power one after another.
[[gnu::always_inline]] inline Parts TermAtIndex(std::uint64_t n, std::int32_t k, const Parts& r,
                                                std::uint64_t& lost) {
  const bool square = k > 1 && n <= 0xFFFFFFFF;
  PowerChain power = StartPower(n, k, square);
  for (std::int32_t j = PowerStepsLeft(k, square); j > 0; --j) StepPower(power, lost);
  return TermOf(power.significand, power.exponent, r, lost);
}

// True when the term `t` is below the threshold.
[[gnu::always_inline]] inline bool BelowThreshold(const RunConstants& constants, const Parts& t) {
  return MagnitudeKey(t) < constants.threshold_key;
}

// sum += t, rounded as the type's addition rounds it, the bits rounded off or-ed into `lost`;
// `left_case` set when the sum leaves the steps' case (zero, or below the normal range). With
// kSigned clear both are positive.
template <bool kSigned>
[[gnu::always_inline]] inline void AddToSum(Parts& sum, Parts t, std::uint64_t& lost,
                                            bool& left_case) {
  // The larger magnitude first, the smaller aligned to it.
  std::uint64_t big = sum.significand;
  std::uint64_t little = t.significand;
  int distance = sum.exponent - t.exponent;
  const bool t_larger = distance < 0 || (distance == 0 && t.significand > sum.significand);
  if (t_larger) [[unlikely]] {
    big = t.significand;
    little = sum.significand;
    sum.exponent = t.exponent;
    distance = -distance;
  }
  const bool subtract = kSigned && t.negative != sum.negative;
  if (subtract && t_larger) sum.negative = t.negative;
  std::uint64_t high;
  std::uint64_t low;
  left_case |=
      !software_fpu::AddMagnitudes(big, little, distance, subtract, sum.exponent, high, low);
  lost |= low;
  sum.significand = software_fpu::RoundedSignificand(high, low, sum.exponent);
}

}  // namespace term_parts
}  // namespace vadevuz
