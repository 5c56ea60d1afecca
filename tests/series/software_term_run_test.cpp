// The series' loop on the software type (its own loop where it applies, the operators where it
// does not) against the same loop on the x87, run by run: the index, the bits of the power of q,
// the sum and the last term, the end at the threshold, and the flags.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "base/extended_bits.h"
#include "series/kernel/series_sum.h"
#include "tests/support/term_run_comparison.h"

namespace vadevuz {
namespace {

constexpr ExtendedBits Scaled(int e, std::uint64_t significand = kLeadingBit) {
  return ExtendedBits{static_cast<std::uint16_t>(kExponentBias + e), significand};
}
constexpr ExtendedBits Negated(ExtendedBits x) {
  return ExtendedBits{static_cast<std::uint16_t>(x.sign_exponent ^ kSignBit), x.significand};
}

struct RunCase {
  const char* what;
  std::int32_t k;
  ExtendedBits q;
  int count;  // terms per run
  // The state the first run starts from.
  std::uint64_t n;
  ExtendedBits r;
  ExtendedBits sum;
  int runs;  // at most
  // Precision raised before the first run: the software loop then ends a run on the first term
  // of a pair too, which it otherwise leaves to the operators.
  bool inexact_before = false;
  // The stop threshold, when not the program's.
  std::optional<ExtendedBits> threshold = std::nullopt;
};

constexpr ExtendedBits kOne = Scaled(0);
constexpr ExtendedBits kNearOne = Scaled(-1, 0xFFFFDE7210BE9000);  // about 0.999999

const RunCase kRunCases[] = {
    // From the first term: terms above the sum at first, ties in n^k (85^10 has 65 bits).
    {"long sum from its start", 10, kNearOne, 256, 1, kOne, kOne, 400},
    {"k = 1", 1, Scaled(-1, 0xE666666666666800), 256, 1, kOne, kOne, 1000},
    {"short sum to its end", 3, Scaled(-1), 256, 1, kOne, kOne, 10},
    {"odd run length", 7, Scaled(-1, 0xF000000000000000), 7, 1, kOne, kOne, 2000},
    // n^2 leaves 64 bits between the two powers formed side by side.
    {"across n = 2^32", 4, Scaled(-1, 0xFFFFFFFFFFF00000), 256, 0xFFFFFFFF - 101,
     Scaled(-140, 0xC000000000000001), Scaled(40, 0x8000000000000001), 4},
    // A first run whose indices all stay below 2^32 - 1, then runs across 2^32.
    {"up to n = 2^32 - 2, then across", 4, Scaled(-1, 0xFFFFFFFFFFF00000), 100, 0xFFFFFFFF - 101,
     Scaled(-140, 0xC000000000000001), Scaled(40, 0x8000000000000001), 3},
    // Terms of about 2^-21 far below the sum: aligned 63 places apart, then 64, where the sum
    // carries out of its significand, then 65.
    {"tail of a sum", 2, Scaled(-1, 0xFFFFFFFFFFFFF000), 256, 1'000'000, Scaled(-60),
     Scaled(42, 0xFFFFFFFFFFFFF000), 40},
    // Alternating terms: the sum changes sign at first, then its magnitude falls and grows.
    {"negative ratio", 7, Negated(Scaled(-1, 0xE666666666666800)), 256, 1, kOne, kOne, 100},
    {"long alternating sum", 10, Negated(kNearOne), 256, 1, kOne, kOne, 400},
    {"alternating, odd run length", 2, Negated(Scaled(-1, 0xF000000000000000)), 5, 1, kOne, kOne,
     3000},
    {"alternating tail 64 places apart", 2, Negated(Scaled(-1, 0xFFFFFFFFFFFFF000)), 256, 1'000'000,
     Scaled(-60), Scaled(43, 0xFFFFFFFFFFFFF000), 4},
    {"alternating tail 65 places apart", 2, Negated(Scaled(-1, 0xFFFFFFFFFFFFF000)), 256, 1'000'000,
     Scaled(-60), Scaled(44, 0xFFFFFFFFFFFFF000), 4},
    {"sum cancelled to zero", 1, Negated(Scaled(-1)), 256, 1, kOne, kOne, 5},
    // q next to the root -(2 - sqrt(3)) of S(3): the sum cancels down to about 2^-64 of its terms.
    {"sum near a root", 3, Negated(Scaled(-2, 0x8930A2F4F66AB18A)), 256, 1, kOne, kOne, 10, true},
    {"short sum ending on the first of a pair", 3, Scaled(-1, 0xB333333333333333), 256, 1, kOne,
     kOne, 10, true},
    // A state the kernel never reaches, taken all the same: a negative power of a positive q.
    {"negative power of a positive ratio", 3, Scaled(-1, 0xC000000000000000), 256, 1, Negated(kOne),
     kOne, 10},
    // The run ends on the first power of a pair; the second, (2^32 + 1)^2, is inexact and never
    // added: no precision flag.
    {"run of one term beside an inexact power", 2, Scaled(-1), 1, 0xFFFFFFFF, kOne, Scaled(63), 1},
    // Every step exact: the term of n = 128 ends the run, 129^10 is inexact and not added.
    {"exact run ending before an inexact power", 10, Scaled(-1), 256, 127, Scaled(-106),
     Scaled(-30), 1},
    // The difference of 2^44 and a term 65 places below it rounds down, not back to 2^44.
    {"alternating tail below a power of two", 2, Negated(Scaled(-1, 0xFFFFFFFFFFFFF800)), 1,
     1'000'000, Scaled(-60), Scaled(44), 4},
    // A tiny ratio and threshold with a long run: the power of q leaves the normal range at the
    // second term, long before the run's count.
    {"power of q leaving the normal range", 1, Scaled(1 - kExponentBias), 131'200, 1, kOne, kOne, 1,
     false, Scaled(1 - kExponentBias)},
    // n = 2 takes 2^-16380 off the sum: what is left, 2^-16443, is below the normal range and
    // goes to the operators.
    {"sum cancelled below the normal range", 1, Negated(Scaled(-1)), 1, 1, Scaled(-16380),
     Scaled(-16380, kLeadingBit | 1), 1},
    // 256 halvings from 2^(256 - bias) end on the subnormal 2^-16383: the operators' run.
    {"power of q reaching the subnormals at the run's last term", 1, Negated(Scaled(-1)), 256, 1,
     Scaled(256 - kExponentBias), kOne, 1, false, Scaled(1 - kExponentBias)},
    // The term of n = 4 equals the threshold and does not end the run; n = 5's does.
    {"term equal to the threshold", 1, Scaled(-1), 256, 1, kOne, kOne, 2, false, Scaled(-1)},
    // Outside the software loop's case: the operators' loop, the same bits and flags.
    {"zero ratio", 5, ExtendedBits{0, 0}, 256, 1, kOne, kOne, 2},
};

TEST(SoftwareTermRunTest, RunsMatchTheX87Loop) {
  for (const RunCase& c : kRunCases) {
    SCOPED_TRACE(c.what);
    const oracle::TermRunStart start{c.k,
                                     c.q,
                                     c.threshold.value_or(BitsOf(kStopThreshold)),
                                     c.count,
                                     c.n,
                                     c.r,
                                     c.sum,
                                     c.inexact_before};
    const oracle::TermRunComparison comparison = oracle::CompareTermRuns(start, c.runs);
    EXPECT_EQ(comparison.difference, "");
    EXPECT_GT(comparison.terms, 0u);
  }
}

}  // namespace
}  // namespace vadevuz
