#pragma once
// The bits of extended reals, for tests that compare results bit for bit.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/extended_bits.h"

namespace vadevuz::test_support {

using vadevuz::BitsOf;
using vadevuz::ExtendedBits;
using vadevuz::FromBits;

// The same ten bytes: tells +0 from -0 and compares NaNs by their payload.
inline bool SameBits(long double a, long double b) { return BitsOf(a) == BitsOf(b); }

// A value in C's %La form.
inline std::string HexText(long double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%La", x);
  return text;
}

// A value as %La and its two fields, which also tell NaN payloads and unnormals apart.
inline std::string DescribeBits(long double x) {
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
inline bool ExpectSameBits(long double actual, long double expected,
                           const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  if (SameBits(actual, expected)) return true;
  ADD_FAILURE_AT(file, line) << "bits differ\n  actual:   " << DescribeBits(actual)
                             << "\n  expected: " << DescribeBits(expected);
  return false;
}

}  // namespace vadevuz::test_support
