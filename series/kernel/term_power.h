#pragma once
// n^k as the series forms it: k multiplications from 1, each rounded to extended.

#include <cassert>
#include <cstdint>

#include "base/extended.h"

namespace vadevuz {

// 1 * n is exact, so the chain starts at n and rounds k - 1 times; k >= 1, n < 2^63 (converted
// as a signed integer, without the fix-up an unsigned one needs).
[[gnu::always_inline]] inline Extended PowerOfIndex(std::uint64_t n, std::int32_t k) {
  assert(k >= 1 && n < (std::uint64_t{1} << 63));
  const Extended index = static_cast<Extended>(static_cast<std::int64_t>(n));
  Extended p = index;
  for (std::int32_t j = 1; j < k; ++j) p *= index;
  return p;
}

}  // namespace vadevuz
