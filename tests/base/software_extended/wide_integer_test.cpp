// The 64 x 64 -> 128 product (the form this build selects, the one from 32-bit halves and the one
// for a multiplier whose low half is zero) against the compiler's 128-bit multiplication, and the
// sticky right shift.

#include "base/software_extended/wide_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace vadevuz {
namespace {

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// Operands whose partial products carry between the halves, or do not at all.
std::vector<std::uint64_t> EdgeOperands() {
  std::vector<std::uint64_t> operands = {0,
                                         1,
                                         2,
                                         0xFFFFFFFF,
                                         0x100000000,
                                         0x100000001,
                                         0xFFFFFFFF00000000,
                                         0x00000000FFFFFFFF,
                                         0x8000000000000000,
                                         0x8000000000000001,
                                         0x7FFFFFFFFFFFFFFF,
                                         0xFFFFFFFFFFFFFFFE,
                                         kAllOnes,
                                         0xAAAAAAAAAAAAAAAA,
                                         0x5555555555555555,
                                         0xFFFFFFFF7FFFFFFF};
  for (int shift = 0; shift < 64; shift += 7) operands.push_back(kAllOnes >> shift);
  return operands;
}

void ExpectProductsMatch(std::uint64_t a, std::uint64_t b) {
  const UInt128 expected = UInt128{a} * b;
  const auto expected_high = static_cast<std::uint64_t>(expected >> 64);
  const auto expected_low = static_cast<std::uint64_t>(expected);
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  WideProduct(a, b, high, low);
  EXPECT_EQ(high, expected_high) << std::hex << a << " * " << b;
  EXPECT_EQ(low, expected_low) << std::hex << a << " * " << b;
  WideProductFromHalves(a, b, high, low);
  EXPECT_EQ(high, expected_high) << "halves: " << std::hex << a << " * " << b;
  EXPECT_EQ(low, expected_low) << "halves: " << std::hex << a << " * " << b;
  if ((b & kHalfMask) != 0) return;
  WideProductByHighHalf(a, b, high, low);
  EXPECT_EQ(high, expected_high) << "high half: " << std::hex << a << " * " << b;
  EXPECT_EQ(low, expected_low) << "high half: " << std::hex << a << " * " << b;
  WideProduct<true>(a, b, high, low);
  EXPECT_EQ(high, expected_high) << "narrow: " << std::hex << a << " * " << b;
  EXPECT_EQ(low, expected_low) << "narrow: " << std::hex << a << " * " << b;
}

// Each pair as it is and with b's low half cleared, for the products that skip that half.
void ExpectProductsMatchWithNarrow(std::uint64_t a, std::uint64_t b) {
  ExpectProductsMatch(a, b);
  ExpectProductsMatch(a, b & ~kHalfMask);
}

TEST(WideIntegerTest, ProductOfEdgeOperands) {
  const std::vector<std::uint64_t> operands = EdgeOperands();
  for (const std::uint64_t a : operands) {
    for (const std::uint64_t b : operands) ExpectProductsMatchWithNarrow(a, b);
  }
}

TEST(WideIntegerTest, ProductOfRandomOperands) {
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 100'000; ++i) {
    const std::uint64_t a = random();
    // Every other one with its low or high half all ones, where the columns carry.
    std::uint64_t b = random();
    if (i % 4 == 1) b |= 0xFFFFFFFF;
    if (i % 4 == 3) b |= 0xFFFFFFFF00000000;
    ExpectProductsMatchWithNarrow(a, b);
  }
}

TEST(WideIntegerTest, ShiftRightJamKeepsLostBits) {
  constexpr UInt128 kTop = UInt128{1} << 127;
  struct Case {
    const char* what;
    UInt128 bits;
    int shift;
    UInt128 expected;
  };
  const Case cases[] = {
      {"no shift", 0b1011, 0, 0b1011},
      {"zeros shifted out", 0b10000, 3, 0b10},
      {"a one shifted out", 0b10001, 3, 0b11},
      {"lost bits set the lowest", 0b110100, 3, 0b111},
      {"across the halves", (UInt128{1} << 64) | 1, 64, 0b1},
      {"top bit to the last place", kTop, 127, 0b1},
      {"all shifted out", kTop, 128, 0b1},
      {"far past the width", 1, 1000, 0b1},
      {"zero stays zero", 0, 200, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(ShiftRightJam(c.bits, c.shift) == c.expected);
  }
}

}  // namespace
}  // namespace vadevuz
