#include "base/extended_bits.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/extended.h"

namespace vadevuz {
namespace {

// The fields derived when compiling are those of the value's bytes.
TEST(ExtendedBitsTest, ConstantBitsAreTheBitsOfTheValue) {
  constexpr Extended kValues[] = {
      1.0_ext,
      1.5_ext,
      0x1.FFFFFFFFFFFFFFFEp-1_ext,
      3.0_ext,
      0x1.5FD7FE17964955FEp-37_ext /* 1e-11 */,
      0x1.A3750647FCAB18C2p+13287_ext /* 1e4000 */,
      0x1p-16382_ext,
      kExtendedMax,
  };
  for (const Extended x : kValues) {
    SCOPED_TRACE(ToDouble(x));
    EXPECT_EQ(ConstantBits(x), BitsOf(x));
  }
  static_assert(ConstantBits(1.0_ext).Exponent() == kExponentOfOne);
  static_assert(ConstantBits(1.0_ext).significand == kLeadingBit);
}

}  // namespace
}  // namespace vadevuz
