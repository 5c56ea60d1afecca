#pragma once
// The series' loop on one thread, a run of terms at a time: p = n^k, r *= q, t = p * r,
// sum += t, until the first term below the stopping threshold, which is still added.
// Written on the real type, so that the x87's loop and the software type's can be timed side by
// side in one program.

#include <cstdint>
#include <optional>
#include <type_traits>

#include "base/extended.h"
#include "series/kernel/software_term_run.h"
#include "series/kernel/term_power.h"
#include "series/kernel/term_run_state.h"

namespace vadevuz {

// Forms and adds the terms n + 1, n + 2, ... of `run`: `count` of them (at least 1), or up to the
// first with |t| < threshold, and then returns true.
template <typename Real>
[[gnu::always_inline]] inline bool AddTerms(std::int32_t k, Real q, Real threshold, int count,
                                            TermRun<Real>& run) {
  if constexpr (std::is_same_v<Real, SoftwareExtended>) {
    if (const std::optional<bool> small = AddTermsInSoftware(k, q, threshold, count, run)) {
      return *small;
    }
  }
  // In locals, so that they stay in registers.
  std::uint64_t n = run.n;
  Real r = run.r;
  Real sum = run.sum;
  Real t = run.t;
  bool small = false;
  for (int i = 0; i < count; ++i) {
    ++n;
    const Real p = PowerOfIndex<Real>(n, k);
    r *= q;
    t = p * r;
    sum += t;
    if (fabs(t) < threshold) {
      small = true;
      break;
    }
  }
  run = {n, r, sum, t};
  return small;
}

}  // namespace vadevuz
