#pragma once
// When a summation may end before its first term below kStopThreshold: as soon as no later term
// can change a bit of the sum. The argument is in settled_stop.cpp.

#include <cstdint>

#include "base/extended.h"

namespace vadevuz {

// The settled stop is tried for 1 - |q| >= kSettledMinDistance, from the first index above
// SettledIndexBound(k, 1 - |q|) on (step 1 of the argument in settled_stop.cpp). The stop
// computes the bound in whole numbers, the term estimates in double.
inline constexpr Extended kSettledMinDistance = 0x1p-40_ext;
inline constexpr std::uint64_t kIndexBoundMargin = 16;
constexpr double SettledIndexBound(std::int32_t k, double distance) {
  return 3.0 * k / distance + static_cast<double>(kIndexBoundMargin);
}

// The one grid of term indices at which every plan asks the settled stop, whatever its thread
// layout, processor or build: 1 + j * kSettledGridTerms for j >= 1. So the count of terms
// summed, like the sum, is the same everywhere. A multiple of the fault-check run of the loop on
// one thread and of every thread layout's block (both asserted where they are defined).
inline constexpr std::uint64_t kSettledGridTerms = 24576;
constexpr bool OnSettledGrid(std::uint64_t n) { return n > 1 && (n - 1) % kSettledGridTerms == 0; }

class SettledStop {
 public:
  // For 1 <= k <= 10 (asserted) and any q. Reads q by its bits and computes in whole numbers:
  // raises no floating-point flag. Disabled for |q| > 1 - 2^-40, NaN and infinities (those run
  // the full loop).
  SettledStop(std::int32_t k, Extended q);

  // True when `sum`, after the term `last_term` of index `n`, is the sum the full loop ends
  // with. Ask only after the fault check that covers the terms up to n, and only with the last
  // term summed. Reads its arguments by their bits: raises no floating-point flag.
  bool Holds(std::uint64_t n, Extended sum, Extended last_term) const;

  // The first index at which Holds can be true, so far past the peak of the terms that they
  // fall by a factor e^(-2 eps / 3) a term from there on; UINT64_MAX when disabled.
  std::uint64_t FirstIndex() const { return first_index_; }

 private:
  std::uint64_t first_index_;
};

}  // namespace vadevuz
