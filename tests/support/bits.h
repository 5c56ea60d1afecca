#pragma once
// The bits of extended reals, for tests that compare results bit for bit.

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "base/extended.h"
#include "base/extended_bits.h"
#include "numtext/hex_form.h"

namespace vadevuz::test_support {

using vadevuz::BitsOf;
using vadevuz::ExtendedBits;
using vadevuz::FromBits;

// The same ten bytes: tells +0 from -0 and compares NaNs by their payload.
inline bool SameBits(Extended a, Extended b) { return BitsOf(a) == BitsOf(b); }

// A value in C's %La form.
inline std::string HexText(Extended x) { return HexForm(x); }

// A value as %La and its two fields, which also tell NaN payloads and unnormals apart.
inline std::string DescribeBits(Extended x) {
  const ExtendedBits bits = BitsOf(x);
  char fields[32];
  std::snprintf(fields, sizeof fields, " [%04x %016llx]", bits.sign_exponent,
                static_cast<unsigned long long>(bits.significand));
  return HexText(x) + fields;
}

// A failure at the caller's line unless `actual` has the bits of `expected`, printing both;
// returns whether they agree (a long loop may stop at its first difference). The caller's
// place comes from the compilers' builtins, which GCC and Clang both have (Clang's
// std::source_location is missing with this library).
inline bool ExpectSameBits(Extended actual, Extended expected, const char* file = __builtin_FILE(),
                           int line = __builtin_LINE()) {
  if (SameBits(actual, expected)) return true;
  ADD_FAILURE_AT(file, line) << "bits differ\n  actual:   " << DescribeBits(actual)
                             << "\n  expected: " << DescribeBits(expected);
  return false;
}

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
