#include "series/kernel/settled_stop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "base/extended_bits.h"
#include "series/kernel/series_sum.h"
#include "tests/support/bits.h"

namespace vadevuz {
namespace {

using test_support::DescribeBits;

// The stop at its margins. A sum of exponent E has neighbours 2^(E-63) away, or 2^(E-64) towards
// zero when it is a power of two; a term below a quarter of that distance leaves it settled.
// The inside terms are the largest of their binade, the outside ones the smallest of the next.
TEST(SettledStopTest, HoldsForTermsBelowAQuarterOfTheSpacing) {
  constexpr Extended kSum = 0x1.8p40_ext;  // spacing 2^-23, a quarter 2^-25
  constexpr Extended kPower = 0x1p40_ext;  // spacing below 2^-24, a quarter 2^-26
  constexpr Extended kInside = 0x1.FFFFFFFFFFFFFFFEp-26_ext;
  constexpr Extended kInsidePower = 0x1.FFFFFFFFFFFFFFFEp-27_ext;
  constexpr Extended kBelowThreshold = 0x1.5FD7FE17964955FCp-37_ext;
  const SettledStop stop(1, 0.5_ext);  // from index 3 / (1/2) + 16 on
  const std::uint64_t n = 1000;
  const struct {
    const char* name;
    std::uint64_t n;
    Extended sum;
    Extended term;
    bool holds;
  } rows[] = {
      {"inside", n, kSum, kInside, true},
      {"outside", n, kSum, 0x1p-25_ext, false},
      {"inside, alternating", n, kSum, -kInside, true},
      {"outside, alternating", n, kSum, -0x1p-25_ext, false},
      {"inside, negative sum", n, -kSum, kInside, true},
      {"power of two, inside", n, kPower, kInsidePower, true},
      {"power of two, outside", n, kPower, 0x1p-26_ext, false},
      {"power of two, one binade further out", n, kPower, 0x1p-25_ext, false},
      {"power of two, inside, alternating", n, kPower, -kInsidePower, true},
      {"power of two, outside, alternating", n, kPower, -0x1p-26_ext, false},
      {"negative power of two, outside", n, -kPower, 0x1p-26_ext, false},
      {"term at the threshold", n, kSum, kStopThreshold, true},
      {"term below the threshold", n, kSum, kBelowThreshold, false},
      {"before the first index", stop.FirstIndex() - 1, kSum, kStopThreshold, false},
      {"at the first index", stop.FirstIndex(), kSum, kStopThreshold, true},
      {"index 2^62", std::uint64_t{1} << 62, kSum, kStopThreshold, false},
      {"subnormal sum", n, 0x1p-16400_ext, 0x1p-16440_ext, false},
  };
  EXPECT_EQ(stop.FirstIndex(), 23u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(stop.Holds(row.n, row.sum, row.term), row.holds)
        << "sum " << DescribeBits(row.sum) << ", term " << DescribeBits(row.term);
  }
}

// The first index is the first above 3k / (1 - |q|) + 16, with 1 - |q| exact; the stop is off
// from 1 - |q| < 2^-40 on and for |q| >= 1.
TEST(SettledStopTest, FirstIndex) {
  const struct {
    std::int32_t k;
    Extended q;
    std::uint64_t first;
  } rows[] = {
      {1, 0.5_ext, 23},      // 6 + 16, the first above
      {10, -0.75_ext, 137},  // 120 + 16
      {3, 1.0_ext - 0x1p-20_ext, 9 * (std::uint64_t{1} << 20) + 17},
      {10, 1.0_ext - 0x1p-40_ext, 30 * (std::uint64_t{1} << 40) + 17},
      {7, 0.0_ext, 7 * 6 + 17},  // as for 1 - |q| = 1/2
      {2, 1.0_ext - 0x1p-41_ext, UINT64_MAX},
      {2, -1.0_ext, UINT64_MAX},
      {2, 2.0_ext, UINT64_MAX},
      {2, kExtendedQuietNaN, UINT64_MAX},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(DescribeBits(row.q));
    EXPECT_EQ(SettledStop(row.k, row.q).FirstIndex(), row.first);
  }
}

}  // namespace
}  // namespace vadevuz
