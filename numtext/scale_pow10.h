#pragma once

// The power-of-ten step shared by ReadReal and WriteRealGeneral.

#include <cstdint>

#include "base/extended.h"

namespace vadevuz {

// x scaled by 10^e in up to three rounded steps, always in the order 10^(e mod 32), then
// 10^(32*b), then 10^(512*c) with |e| = 512c + 32b + a: multiplications for e > 0, divisions
// for e < 0. Returns x for e = 0 and 0 for e <= -5120. Callers pass e < 5120. Runs in the
// caller's floating-point environment and may overflow or underflow there.
Extended ScalePow10(Extended x, std::int64_t e);

}  // namespace vadevuz
