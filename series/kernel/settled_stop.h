#pragma once

// When a summation may end before its first term below kStopThreshold: as soon as no later term
// can change a bit of the sum. The argument is in settled_stop.cpp.

#include <cstdint>

#include "base/extended.h"

namespace vadevuz {

// The settled stop is tried for 1 - |q| >= kSettledMinDistance, from the index
// SettledIndexBound(k, 1 - |q|) on (in Extended for the stop, in double for estimates).
inline constexpr Extended kSettledMinDistance = 0x1p-40_ext;
template <typename Real>
constexpr Real SettledIndexBound(std::int32_t k, Real distance) {
  return Real(3) * Real(k) / distance + Real(16);
}

class SettledStop {
 public:
  // For 1 <= k <= 10 and any q. Reads q by its bits: raises no floating-point flag and is
  // disabled for |q| >= 1 - 2^-40, NaN and infinities (those run the full loop).
  SettledStop(std::int32_t k, Extended q);

  // True when `sum`, after the term `last_term` of index `n`, is the sum the full loop ends
  // with. Ask only after the fault check that covers the terms up to n, and only with the last
  // term summed. Raises no fault flag for any argument.
  bool Holds(std::uint64_t n, Extended sum, Extended last_term) const;

  // The first index at which Holds can be true, so far past the peak of the terms that they
  // fall by a factor e^(-2 eps / 3) a term from there on; UINT64_MAX when disabled.
  std::uint64_t FirstIndex() const { return first_index_; }

 private:
  std::uint64_t first_index_;
};

}  // namespace vadevuz
