#pragma once
// The bits of extended reals, for tests that compare results bit for bit.

#include <cstdio>
#include <string>

#include "base/extended_bits.h"

namespace vadevuz::test_support {

using vadevuz::BitsOf;
using vadevuz::ExtendedBits;
using vadevuz::FromBits;

// The same ten bytes: tells +0 from -0 and compares NaNs by their payload.
inline bool SameBits(long double a, long double b) { return BitsOf(a) == BitsOf(b); }

// The value in C's %La form, for messages.
inline std::string Hex(long double x) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%La", x);
  return buffer;
}

}  // namespace vadevuz::test_support
