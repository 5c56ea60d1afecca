#pragma once
// n^k as the series forms it: k multiplications from 1, each rounded to extended.

#include <cassert>
#include <cstdint>
#include <type_traits>

#include "base/extended.h"
#include "series/kernel/software_term_run.h"

namespace vadevuz {

// 1 * n is exact, so the chain starts at n and rounds k - 1 times; k >= 1, n < 2^63 (converted
// as a signed integer, without the fix-up an unsigned one needs). While n^2 < 2^63 the first
// rounding is exact: n * n is formed in integers, which is cheaper and the same value.
// The software type has its own loop of the same multiplications (PowerOfWhole). `Real` is
// Extended but where the two types are timed side by side.
template <typename Real = Extended>
[[gnu::always_inline]] inline Real PowerOfIndex(std::uint64_t n, std::int32_t k) {
  assert(k >= 1 && n < (std::uint64_t{1} << 63));
  if constexpr (std::is_same_v<Real, SoftwareExtended>) {
    return PowerOfWhole(n, k);
  } else {
    const Real index = static_cast<Real>(static_cast<std::int64_t>(n));
    constexpr std::uint64_t kSquareExact = 3037000499;  // the largest n with n^2 < 2^63
    if (k == 1) return index;
    Real p =
        n <= kSquareExact ? static_cast<Real>(static_cast<std::int64_t>(n * n)) : index * index;
    for (std::int32_t j = 2; j < k; ++j) p *= index;
    return p;
  }
}

}  // namespace vadevuz
