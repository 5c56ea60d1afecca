#include "base/extended_bits.h"

#include <gtest/gtest.h>

#include <limits>

namespace vadevuz {
namespace {

// The fields derived when compiling are those of the value's bytes.
TEST(ExtendedBitsTest, ConstantBitsAreTheBitsOfTheValue) {
  constexpr long double kValues[] = {
      1.0L,
      1.5L,
      0x1.FFFFFFFFFFFFFFFEp-1L,
      3.0L,
      1e-11L,
      1e4000L,
      0x1p-16382L,
      std::numeric_limits<long double>::max(),
  };
  for (const long double x : kValues) {
    SCOPED_TRACE(static_cast<double>(x));
    EXPECT_EQ(ConstantBits(x), BitsOf(x));
  }
  static_assert(ConstantBits(1.0L).Exponent() == kExponentOfOne);
  static_assert(ConstantBits(1.0L).significand == kLeadingBit);
}

}  // namespace
}  // namespace vadevuz
