#pragma once
// How many terms a summation will take, known before it starts: for progress reports.

#include <cstdint>

namespace vadevuz {

// The first n >= 2 with n^k * |q|^(n-1) < 1e-11, for 1 <= k <= 10 and |q| < 1, computed in
// double (it raises no fault flag). Close to, not always equal to, the count the extended
// summation reaches. 0 for k = 0 (closed form); saturates at 2^62 for |q| so close to 1 that
// the count would exceed it.
std::uint64_t EstimateTermCount(std::int32_t k, long double q);

}  // namespace vadevuz
