#pragma once
// The series' loop on the software extended type (software_term_run.cpp), its steps in parts
// shared with the threads (parallel_summation.cpp), and n^k on the type as the series forms it,
// in steps on the significands: the kernel's one door to the type's inner steps.
//
// The steps in parts serve the common case: q, the power of q, the terms and the sum normal, as
// they stay for 0 < |q| < 1 unless the sum cancels to zero or near it. The values stay in their
// parts (a significand, an exponent and a sign in registers) from term to term instead of being
// packed into the ten bytes and checked again by every operator: the operands are known normal,
// the exponents' range is checked where it can be left, and the precision flag is raised once.
// Every result is the one the type's operators give, bit for bit.

#include <cstdint>
#include <optional>

#include "base/extended_bits.h"
#include "base/software_extended/kernel_steps.h"
#include "series/kernel/term_run_state.h"

namespace vadevuz {

// n^k by k - 1 multiplications from n, each rounded as operator* rounds it, for 1 <= n < 2^63
// and 1 <= k <= 10, in steps that several chains can take side by side (one chain's dependent
// products then overlap the others'). The powers stay normal, so the steps need none of
// operator*'s checks and keep the significand and the exponent apart. While n^2 < 2^64 the first
// step is an exact integer square (the same bits as the rounded step, which loses nothing).
struct PowerChain {
  std::uint64_t index;        // n's significand
  std::uint64_t significand;  // of the power so far
  int exponent;               // n^k = significand * 2^(exponent - 63) once every step is taken
};

// The steps StartPower leaves: k - 2 after an exact square, else k - 1.
constexpr std::int32_t PowerStepsLeft(std::int32_t k, bool square) { return k - 1 - square; }

// n, or n^2 when `square` (k >= 2 and n < 2^32, which the caller tests once for its chains).
[[gnu::always_inline]] inline PowerChain StartPower(std::uint64_t n, std::int32_t k, bool square) {
  const int index_shift = __builtin_clzll(n);
  const int index_exponent = 63 - index_shift;  // n = index * 2^(index_exponent - 63)
  PowerChain chain{n << index_shift, n << index_shift, 0};
  // Every step adds n's exponent and 1, less 1 when it shifts (software_fpu::MultiplyRounded).
  chain.exponent = k * index_exponent + k - 1;
  if (square) {
    const std::uint64_t power = n * n;
    const int shift = __builtin_clzll(power);
    chain.significand = power << shift;
    chain.exponent += 63 - shift - 2 * index_exponent - 1;
  }
  return chain;
}

// One rounded step: the power times n, the bits rounded off or-ed into `lost`. kNarrowIndex:
// n < 2^32, so its significand's low 32 bits are zero.
template <bool kNarrowIndex = false>
[[gnu::always_inline]] inline void StepPower(PowerChain& chain, std::uint64_t& lost) {
  chain.significand = software_fpu::MultiplyRounded<kNarrowIndex>(chain.significand, chain.index,
                                                                  chain.exponent, lost);
}

// n^k by the steps of PowerChain: the same bits and the same flags as k - 1 operator*s
// (precision when any step was inexact).
[[gnu::always_inline]] inline SoftwareExtended PowerOfWhole(std::uint64_t n, std::int32_t k) {
  const bool square = k > 1 && n <= 0xFFFFFFFF;
  PowerChain power = StartPower(n, k, square);
  std::uint64_t lost = 0;
  for (std::int32_t j = PowerStepsLeft(k, square); j > 0; --j) StepPower(power, lost);
  if (lost != 0) software_fpu::RaiseOnce(software_fpu::kPrecisionFlag);
  return SoftwareExtended::FromBits(static_cast<std::uint16_t>(kExponentBias + power.exponent),
                                    power.significand);
}

// The software type's own loop (software_term_run.cpp), with the same bits and flags as the
// operators' loop (AddTerms in term_run.h), for 0 < |q| < 1 with every value it meets normal.
// Returns empty, with `run` and the flags untouched, when q or the run is not in that case or a
// value leaves the normal range: the operators then form those terms.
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
  return software_fpu::MagnitudeKey(static_cast<std::uint64_t>(x.exponent), x.significand);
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
#pragma GCC unroll 10
  for (std::int32_t j = PowerStepsLeft(k, square); j > 0; --j) StepPower(power, lost);
  return TermOf(power.significand, power.exponent, r, lost);
}

// The powers of two indices n0 < n1 < 2^63 side by side, for TermOf: each one's dependent
// products overlap the other's.
struct PowerPair {
  PowerChain first;
  PowerChain second;
};
[[gnu::always_inline]] inline PowerPair PowersSideBySide(std::uint64_t n0, std::uint64_t n1,
                                                         std::int32_t k, std::uint64_t& lost) {
  const bool square = k > 1 && n1 <= 0xFFFFFFFF;
  PowerPair pair{StartPower(n0, k, square), StartPower(n1, k, square)};
#pragma GCC unroll 10
  for (std::int32_t j = PowerStepsLeft(k, square); j > 0; --j) {
    StepPower(pair.first, lost);
    StepPower(pair.second, lost);
  }
  return pair;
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

// AddToSum with signs, its most common case on the threads first: a term of the sum's sign 1 to
// 63 places below it, whose aligned addition carries out of no bit. That case takes no swap, no
// subtraction and no shift back, and is the one the summing thread meets at almost every term;
// the same bits as AddToSum in every case.
[[gnu::always_inline]] inline void AddToSumBelow(Parts& sum, Parts t, std::uint64_t& lost,
                                                 bool& left_case) {
  const unsigned distance = static_cast<unsigned>(sum.exponent - t.exponent);
  if (distance - 1 < 63 && t.negative == sum.negative) [[likely]] {
    std::uint64_t high;
    if (!__builtin_add_overflow(sum.significand, t.significand >> distance, &high)) [[likely]] {
      const std::uint64_t low = t.significand << (64 - distance);
      lost |= low;
      sum.significand = software_fpu::RoundedSignificand(high, low, sum.exponent);
      return;
    }
  }
  AddToSum<true>(sum, t, lost, left_case);
}

}  // namespace term_parts
}  // namespace vadevuz
