#pragma once
// The bits of extended reals, for tests that compare results bit for bit.

#include "base/extended.h"
#include "base/extended_bits.h"

namespace vadevuz::test_support {

using vadevuz::BitsOf;
using vadevuz::ExtendedBits;
using vadevuz::FromBits;

// The same ten bytes: tells +0 from -0 and compares NaNs by their payload.
inline bool SameBits(Extended a, Extended b) { return BitsOf(a) == BitsOf(b); }

}  // namespace vadevuz::test_support
