#pragma once
// How many terms a summation will take, known before it starts: for progress reports.

#include <cstdint>

#include "base/extended.h"

namespace vadevuz {

// Where the summation of the plans Fast and OneThread ends: the first block end, past the peak
// margin of the settled stop, whose term falls below a quarter of the spacing of the sum (its
// size from the closed form, or from the rounding of alternating terms), or the full count if
// that comes first. For 0 <= k <= 10 (asserted) and |q| < 1; computed in double from the bits
// of q, so it runs no x87 instruction. Close to, not always equal to, the count reached. 0 for
// k = 0 (closed form); saturates at 2^62 for |q| so close to 1 that the count would exceed it.
std::uint64_t EstimateTermCount(std::int32_t k, Extended q);

// The same for the plan Full: the first n >= 2 with n^k * |q|^(n-1) < kStopThreshold.
std::uint64_t EstimateFullTermCount(std::int32_t k, Extended q);

}  // namespace vadevuz
