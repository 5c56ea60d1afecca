#pragma once
// The value of the whole infinite series S(k) = sum over n >= 1 of n^k * q^(n-1), from its
// closed form, correctly rounded: what the truncated summation approximates.

#include <cstdint>

#include "base/extended.h"
#include "series/kernel/eulerian.h"

namespace vadevuz {

// S(k) for 0 <= k <= 10 and -1 < q < 1: 1 / (1 - q) for k = 0, A_k(q) / (1 - q)^(k+1) for k >= 1,
// evaluated exactly on the exact value of q (subnormals included) and rounded once to extended,
// to nearest with ties to even. Outside that range it returns +infinity for q >= 1 (the series
// diverges to it) and a quiet NaN for q <= -1, a NaN q and k outside 0..10.
// Computes in its own floating-point environment (fpu::ScopedMaskedArithmetic), in exact
// integers: raises no error, returns with the x87 flags clear and the caller's control word
// unchanged, and its result does not depend on that control word. Allocates (exact integers of
// up to some 200 000 bits for subnormal q).
Extended SeriesLimit(std::int32_t k, Extended q);

}  // namespace vadevuz
