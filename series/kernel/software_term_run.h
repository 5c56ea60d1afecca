#pragma once
// The series' loop on the software extended type (software_term_run.cpp), and n^k on the type as
// the series forms it, in steps on the significands: the kernel's one door to the type's inner
// steps.

#include <cstdint>
#include <optional>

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

}  // namespace vadevuz
