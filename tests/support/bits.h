#pragma once
// The bits of extended reals, for tests that compare results bit for bit.

#include <ostream>

#include "base/extended.h"
#include "base/extended_bits.h"
#include "numtext/hex_form.h"

namespace vadevuz::test_support {

using vadevuz::BitsOf;
using vadevuz::ExtendedBits;
using vadevuz::FromBits;

// The same ten bytes: tells +0 from -0 and compares NaNs by their payload.
inline bool SameBits(Extended a, Extended b) { return BitsOf(a) == BitsOf(b); }

}  // namespace vadevuz::test_support

namespace vadevuz {
// An operand the compiler must not fold into a constant, so that the operation and its flags
// happen at run time on the x87. The software type's operations are plain C++ with their flags:
// whatever the compiler folds of them, the flags stay.
#if defined(VADEVUZ_SOFTWARE_EXTENDED)
using VolatileExtended = Extended;
#else
using VolatileExtended = volatile Extended;
#endif
}  // namespace vadevuz

#if defined(VADEVUZ_SOFTWARE_EXTENDED)
namespace vadevuz {

// Test messages show a software value in its %La form.
inline std::ostream& operator<<(std::ostream& out, const SoftwareExtended& x) {
  return out << HexForm(x);
}
}  // namespace vadevuz
#endif
