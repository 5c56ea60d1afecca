/*
 * Holds the software 80-bit floating point type against the x87 itself, so the tables list
 * operands and no expected results. Operands travel as raw ExtendedBits to the oracle, which runs
 * an operation on both sides and describes a difference, or returns an empty string when they
 * agree. The sticky-flag and series tests instead drive the software type step by step and compare
 * flags or bits themselves. Exception flags accumulate on both sides, so a test that compares them
 * over several operations clears them first.
 */
#include "base/software_extended.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/fpu_environment.h"
#include "tests/support/software_extended_oracle.h"

namespace vadevuz {
namespace {

using oracle::Operation;

// Sign and exponent share one 16-bit word, so the two constants can be or-ed: kNeg | kInf starts a
// negative infinity or NaN.
constexpr std::uint16_t kNeg = kSignBit;
constexpr std::uint16_t kInf = kExponentField;
constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
// Bit 62, just below the leading bit. In a NaN it is set for a quiet one and clear for a
// signalling one.
constexpr std::uint64_t kQuiet = std::uint64_t{1} << 62;

constexpr ExtendedBits Bits(std::uint16_t sign_exponent, std::uint64_t significand) {
  return ExtendedBits{sign_exponent, significand};
}
// 2^e * significand / 2^63 for an unbiased e.
constexpr ExtendedBits Scaled(int e, std::uint64_t significand = kLeadingBit) {
  // Scaled(1, 0xC000000000000000) is 1.5 * 2 = 3, and Scaled(-64) is 2^-64. For a normal number e
  // must lie in -16382..16383: beyond that the field becomes 0 or all ones, or spills into the
  // sign bit.
  return Bits(static_cast<std::uint16_t>(kExponentBias + e), significand);
}
constexpr ExtendedBits kOne = Scaled(0);
// 2^-16382. Anything smaller but not zero has exponent field 0 and a clear leading bit, so halving
// this value enters the subnormals.
constexpr ExtendedBits kMinNormal = Bits(1, kLeadingBit);
// Its significand is odd, so adding exactly half an ulp is a tie that rounds up to even and
// overflows, while anything less leaves it unchanged.
constexpr ExtendedBits kMaxFinite = Bits(kExponentField - 1, kAllOnes);
constexpr ExtendedBits kInfinity = Bits(kInf, kLeadingBit);
constexpr ExtendedBits kQuietNaN = Bits(kInf, kLeadingBit | kQuiet | 0x1234);
// With bit 62 clear, some lower bit must be set: the leading bit alone would be infinity.
constexpr ExtendedBits kSignallingNaN = Bits(kInf, kLeadingBit | 0x5678);

// Flips the sign in the bits rather than by arithmetic, so zeros, infinities and NaNs are negated
// too, with no flag raised and no payload changed. Negating twice gives the operand back.
ExtendedBits Negated(ExtendedBits x) {
  return Bits(static_cast<std::uint16_t>(x.sign_exponent ^ kSignBit), x.significand);
}

// The hardware side obeys the x87 control word. Resetting before each test gives it 64-bit
// significands, rounding to nearest and masked faults, which the comparison needs; resetting
// afterwards leaves no flags or modes to the next test.
class SoftwareExtendedTest : public ::testing::Test {
 protected:
  void SetUp() override { fpu::ResetEnvironment(); }
  void TearDown() override { fpu::ResetEnvironment(); }
};

// One operation and its operands; what serves just to name the row in a failure. Unary operations
// leave b empty. Conversions from integers and doubles carry their input as raw bits in a's
// significand: Bits(0, 0x80000000) is the int32 minimum, not an extended subnormal.
struct HardCase {
  const char* what;
  Operation op;
  ExtendedBits a;
  ExtendedBits b;
};

// Operations whose exact result lies where rounding is hard: one case per edge, run on both.
const HardCase kHardCases[] = {
    // 1 + 2^-64 is halfway between 1 and its successor: to even, down; 1 + 3 * 2^-64 up.
    {"tie below even", Operation::kAdd, kOne, Scaled(-64)},
    {"tie above odd", Operation::kAdd, Scaled(0, kLeadingBit | 1), Scaled(-64)},
    {"tie plus a sticky bit", Operation::kAdd, kOne, Scaled(-64, kLeadingBit | 1)},
    {"tie minus a sticky bit", Operation::kSubtract, Scaled(0, kLeadingBit | 1),
     Scaled(-64, kLeadingBit | 1)},
    {"just below a tie", Operation::kAdd, kOne, Scaled(-65, kAllOnes)},
    // Below a power of two the ulp halves: 1 - 2^-65 (1 + 2^-63) rounds down to 1 - 2^-64.
    {"just over half an ulp below a power of two", Operation::kSubtract, kOne,
     Scaled(-65, kLeadingBit | 1)},
    {"a quarter ulp below a power of two", Operation::kSubtract, kOne, Scaled(-66)},
    // (2^32 + 1)^2 = 2^64 + 2^33 + 1: the product has 65 bits, its last one a tie.
    {"product tie to even", Operation::kMultiply, Scaled(32, kLeadingBit | (kLeadingBit >> 32)),
     Scaled(32, kLeadingBit | (kLeadingBit >> 32))},
    {"product tie to odd", Operation::kMultiply, Scaled(0, kAllOnes), Scaled(0, kAllOnes)},
    {"product carries into the next binade", Operation::kMultiply, Scaled(0, kAllOnes),
     Scaled(0, kLeadingBit | 1)},
    {"quotient one third", Operation::kDivide, kOne, Scaled(1, 0xC000000000000000)},
    {"quotient just below one", Operation::kDivide, Scaled(0, kAllOnes - 1), Scaled(0, kAllOnes)},
    {"quotient with a remainder of half the divisor", Operation::kDivide, Scaled(0, kAllOnes),
     Scaled(1)},
    // The subnormal range.
    {"product rounds up into the normals", Operation::kMultiply, Scaled(-1, kAllOnes - 1),
     Bits(1, kLeadingBit | 1)},
    {"product just below the smallest normal", Operation::kMultiply, Scaled(-1, kAllOnes),
     kMinNormal},
    {"exact subnormal product", Operation::kMultiply, Scaled(-1), kMinNormal},
    {"inexact subnormal product", Operation::kMultiply, Scaled(-1, 0xC000000000000001),
     Bits(1, kLeadingBit | 1)},
    {"half the smallest subnormal: to zero", Operation::kMultiply, Scaled(-64), kMinNormal},
    {"above half the smallest subnormal", Operation::kMultiply, Scaled(-64, kLeadingBit | 1),
     kMinNormal},
    {"smallest subnormal", Operation::kMultiply, Scaled(-63), kMinNormal},
    {"total underflow", Operation::kMultiply, Bits(1, kAllOnes), Bits(1, kAllOnes)},
    {"negative total underflow", Operation::kMultiply, Negated(kMinNormal), Scaled(-200)},
    {"quotient into the subnormals", Operation::kDivide, kMinNormal, Scaled(3, 0xC000000000000000)},
    {"quotient rounds up into the normals", Operation::kDivide, Bits(1, kAllOnes), Scaled(1)},
    {"subnormal minus normal", Operation::kSubtract, Bits(0, 5), kMinNormal},
    {"subnormals sum into the normals", Operation::kAdd, Bits(0, kAllOnes >> 1), Bits(0, 1)},
    {"smallest normal halved", Operation::kDivide, kMinNormal, Scaled(1)},
    // The edge of overflow.
    {"largest finite plus half an ulp", Operation::kAdd, kMaxFinite,
     Bits(kExponentField - 1 - 64, kLeadingBit)},
    {"largest finite plus less than half an ulp", Operation::kAdd, kMaxFinite,
     Bits(kExponentField - 1 - 65, kAllOnes)},
    {"largest finite doubled", Operation::kMultiply, kMaxFinite, Scaled(1)},
    {"product just fits", Operation::kMultiply, Scaled(8191, kAllOnes), Scaled(8192)},
    {"quotient overflows", Operation::kDivide, kMaxFinite, Scaled(-1)},
    {"negative overflow", Operation::kMultiply, Negated(kMaxFinite), kMaxFinite},
    {"overflow of a sum", Operation::kAdd, kMaxFinite, kMaxFinite},
    // Cancellation and signed zeros.
    {"exact cancellation", Operation::kSubtract, Scaled(0, 0x8123456789ABCDEF),
     Scaled(0, 0x8123456789ABCDEF)},
    {"catastrophic cancellation", Operation::kSubtract, Scaled(0, kLeadingBit | 1), kOne},
    {"cancellation across exponents", Operation::kSubtract, kOne, Scaled(-1, kAllOnes)},
    {"cancellation with a sticky operand", Operation::kSubtract, kOne, Scaled(-66, kAllOnes)},
    {"x - x is +0", Operation::kAdd, Negated(kOne), kOne},
    {"-0 + -0", Operation::kAdd, Negated(Bits(0, 0)), Negated(Bits(0, 0))},
    {"-0 - +0", Operation::kSubtract, Negated(Bits(0, 0)), Bits(0, 0)},
    {"+0 - +0", Operation::kSubtract, Bits(0, 0), Bits(0, 0)},
    {"-0 * +1", Operation::kMultiply, Negated(Bits(0, 0)), kOne},
    {"-1 / +inf", Operation::kDivide, Negated(kOne), kInfinity},
    // Faults.
    {"inf - inf", Operation::kSubtract, kInfinity, kInfinity},
    {"0 * inf", Operation::kMultiply, Bits(0, 0), Negated(kInfinity)},
    {"0 / 0", Operation::kDivide, Negated(Bits(0, 0)), Bits(0, 0)},
    {"inf / inf", Operation::kDivide, kInfinity, Negated(kInfinity)},
    {"1 / -0", Operation::kDivide, kOne, Negated(Bits(0, 0))},
    {"subnormal / 0", Operation::kDivide, Bits(0, 7), Bits(0, 0)},
    {"signalling NaN + 1", Operation::kAdd, kSignallingNaN, kOne},
    {"the larger NaN wins", Operation::kAdd, kQuietNaN,
     Negated(Bits(kInf, kLeadingBit | kQuiet | 0x1235))},
    {"the quiet NaN wins", Operation::kMultiply, Bits(kInf, kLeadingBit | 0x3FFFFFFFFFFFFFFF),
     kQuietNaN},
    {"equal NaNs: the positive wins", Operation::kDivide, Negated(kQuietNaN), kQuietNaN},
    {"NaN and subnormal", Operation::kAdd, Bits(0, 1), kQuietNaN},
    // Comparisons and conversions.
    {"ordered compare of a quiet NaN", Operation::kLess, kQuietNaN, kOne},
    {"quiet compare of a quiet NaN", Operation::kIsLess, kQuietNaN, kOne},
    {"quiet compare of a signalling NaN", Operation::kIsGreaterEqual, kOne, kSignallingNaN},
    {"equality of a quiet NaN", Operation::kEqual, kQuietNaN, kQuietNaN},
    {"equality of a signalling NaN", Operation::kNotEqual, kSignallingNaN, kOne},
    {"+0 == -0", Operation::kEqual, Bits(0, 0), Negated(Bits(0, 0))},
    {"compare of a subnormal", Operation::kLessEqual, Bits(0, 1), Bits(0, 2)},
    {"int64 of 2.5", Operation::kToInt64, Scaled(1, 0xA000000000000000), {}},
    {"int64 of -2^63", Operation::kToInt64, Negated(Scaled(63)), {}},
    {"int64 of a subnormal", Operation::kToInt64, Bits(kNeg, 3), {}},
    {"uint64 of 2^64 - 1", Operation::kToUint64, Scaled(63, kAllOnes), {}},
    {"uint64 of 2^63 + 0.5", Operation::kToUint64, Scaled(63, kLeadingBit), {}},
    {"uint64 of a subnormal", Operation::kToUint64, Bits(0, 3), {}},
    {"uint64 of -0.5", Operation::kToUint64, Negated(Scaled(-1)), {}},
    {"double tie to even", Operation::kToDouble, Scaled(0, kLeadingBit | 0x400), {}},
    {"double tie to odd", Operation::kToDouble, Scaled(0, kLeadingBit | 0xC00), {}},
    {"double overflow", Operation::kToDouble, Scaled(1024), {}},
    {"double rounds up to overflow", Operation::kToDouble, Scaled(1023, kAllOnes), {}},
    {"double rounds up into the normals", Operation::kToDouble, Scaled(-1023, kAllOnes), {}},
    // 53 ones, then less than half: rounded to 53 bits it stays below 2^-1022, denormalized to
    // 52 bits it rounds up to 2^-1022.
    {"double tiny only before denormalizing",
     Operation::kToDouble,
     Scaled(-1023, kAllOnes ^ 0x400),
     {}},
    {"double subnormal exact", Operation::kToDouble, Scaled(-1030), {}},
    {"double subnormal inexact", Operation::kToDouble, Scaled(-1030, kLeadingBit | 1), {}},
    {"double underflows to zero", Operation::kToDouble, Negated(Scaled(-1076)), {}},
    {"double from an extended subnormal", Operation::kToDouble, Bits(0, 1), {}},
    {"double of a signalling NaN", Operation::kToDouble, Bits(kInf, kLeadingBit | 0x1000), {}},
    {"from a subnormal double", Operation::kFromDouble, Bits(0, 0x8000000000000001), {}},
    {"from a signalling NaN double", Operation::kFromDouble, Bits(0, 0x7FF0000000000001), {}},
    {"from int64 min", Operation::kFromInt64, Bits(0, kLeadingBit), {}},
    {"from uint64 max", Operation::kFromUint64, Bits(0, kAllOnes), {}},
    {"from int32 min", Operation::kFromInt32, Bits(0, 0x80000000), {}},
    {"negated signalling NaN", Operation::kNegate, kSignallingNaN, {}},
    {"fabs of -inf", Operation::kFabs, Negated(kInfinity), {}},
};

// EXPECT rather than ASSERT, so one run reports each row that differs, not just the first.
TEST_F(SoftwareExtendedTest, HardCasesMatchTheX87) {
  for (const HardCase& c : kHardCases) {
    EXPECT_EQ(oracle::Disagreement(c.op, c.a, c.b), "") << c.what;
  }
}

// Every kind of operand against every other, in every operation.
TEST_F(SoftwareExtendedTest, SpecialOperandsMatchTheX87) {
  // Zero, subnormals from the smallest to the largest, normals, infinity, and quiet and signalling
  // NaNs with and without further payload bits.
  std::vector<ExtendedBits> kinds = {Bits(0, 0),
                                     Bits(0, 1),
                                     Bits(0, kAllOnes >> 1),
                                     Bits(0, 0x0000123456789ABC),
                                     kMinNormal,
                                     kOne,
                                     Scaled(-1, kAllOnes),
                                     Scaled(40, 0xC000000000000000),
                                     kMaxFinite,
                                     kInfinity,
                                     kQuietNaN,
                                     Bits(kInf, kLeadingBit | kQuiet),
                                     kSignallingNaN,
                                     Bits(kInf, kLeadingBit | 1),
                                     Bits(kNeg | kInf, kLeadingBit | kQuiet)};
  // The count is taken before the loop because the loop appends to the same vector; testing
  // against kinds.size() would never end. The 15 entries become 30, so a binary operation sees 900
  // pairs.
  const std::size_t positive = kinds.size();
  for (std::size_t i = 0; i < positive; ++i) kinds.push_back(Negated(kinds[i]));
  // Casting the counter to an Operation requires the enumerators to run from 0 without gaps, with
  // kCount after the last.
  for (int op = 0; op < static_cast<int>(Operation::kCount); ++op) {
    for (const ExtendedBits& a : kinds) {
      // Whether an operation is defined depends on the first operand alone, so the check stands
      // outside the inner loop and skips all pairs with that a at once.
      if (!oracle::Defined(static_cast<Operation>(op), a)) continue;
      for (const ExtendedBits& b : kinds) {
        const std::string disagreement = oracle::Disagreement(static_cast<Operation>(op), a, b);
        ASSERT_EQ(disagreement, "");
      }
    }
  }
}

TEST_F(SoftwareExtendedTest, RandomHardOperationsMatchTheX87) {
  // The fixed seed gives the same sequence on every run, so a reported disagreement can be
  // reproduced.
  oracle::HardOperands operands(20261216);
  int disagreements = 0;
  for (int i = 0; i < 300000; ++i) {
    Operation op;
    ExtendedBits a, b;
    operands.NextCase(op, a, b);
    const std::string disagreement = oracle::Disagreement(op, a, b);
    // The counter grows only on a disagreement, and just the first 20 are printed. With 50 of
    // them, 20 are described here and the check after the loop reports the total.
    if (!disagreement.empty() && ++disagreements <= 20) ADD_FAILURE() << disagreement;
  }
  EXPECT_EQ(disagreements, 0);
}

// The flags stay raised across operations, as the status word's do, until cleared.
TEST_F(SoftwareExtendedTest, FlagsAreStickyAsTheX87s) {
  oracle::HardOperands operands(7);
  for (int run = 0; run < 200; ++run) {
    // Collects the flags of the separate hardware operations; their union must equal what the
    // software flags gather by themselves over the run.
    std::uint16_t hardware = 0;
    software_fpu::ClearStatusFlags();
    SoftwareExtended x = SoftwareExtended::FromBits(kOne.sign_exponent, kOne.significand);
    for (int i = 0; i < 8; ++i) {
      // The first four Operation values must be the arithmetic ones: the selection below treats
      // whatever is not add, subtract or multiply as a division.
      const Operation op = static_cast<Operation>(operands.Below(4));
      const ExtendedBits b = operands.Operand();
      // Must run before x is overwritten. It takes the software's current x, so both sides start
      // each step from the same operands.
      hardware |= oracle::OnHardware(op, x.Bits(), b).flags;
      const std::uint16_t before = software_fpu::StatusFlags();
      const SoftwareExtended y = SoftwareExtended::FromBits(b.sign_exponent, b.significand);
      x = op == Operation::kAdd        ? x + y
          : op == Operation::kSubtract ? x - y
          : op == Operation::kMultiply ? x * y
                                       : x / y;
      // Each flag raised before the step must still be raised after it; new ones may join.
      ASSERT_EQ(software_fpu::StatusFlags() & before, before);
    }
    EXPECT_EQ(software_fpu::StatusFlags(), hardware);
  }
  software_fpu::ClearStatusFlags();
  EXPECT_EQ(software_fpu::StatusFlags(), 0);
  // Two separate calls, to show that raising one flag keeps the other.
  software_fpu::RaiseFlags(software_fpu::kOverflowFlag);
  software_fpu::RaiseFlags(software_fpu::kPrecisionFlag);
  EXPECT_EQ(software_fpu::StatusFlags(),
            software_fpu::kOverflowFlag | software_fpu::kPrecisionFlag);
}

TEST_F(SoftwareExtendedTest, FlagsBelongToTheThread) {
  software_fpu::ClearStatusFlags();
  std::uint16_t other = 0;
  // The temporary thread is joined at once, so other is written before it is read below and the
  // captured reference stays valid.
  std::thread([&other] {
    const SoftwareExtended zero;
    const SoftwareExtended nan = zero / zero;
    // Read before the comparison, so it holds the flags of the division alone: 0 / 0 raises
    // invalid in this thread, and the caller's flags must stay clear.
    other = software_fpu::StatusFlags();
    EXPECT_TRUE(nan != nan);
  }).join();
  EXPECT_EQ(other, software_fpu::kInvalidFlag);
  EXPECT_EQ(software_fpu::StatusFlags(), 0);
}

// n^k by its own loop against the x87's chain of multiplications: every width of n, exact and
// rounded steps, ties (2^32 + 1 squared has 65 bits, the last one a half), every k.
TEST_F(SoftwareExtendedTest, PowerOfWholeMatchesTheX87Chain) {
  // Widths around 32 bits and at the top of the range. The squares of 3037000499 and 3037000500
  // fall on either side of 2^63.
  std::vector<std::uint64_t> indices = {1,
                                        2,
                                        3,
                                        10,
                                        65535,
                                        0x7FFFFFFF,
                                        0xFFFFFFFF,
                                        0x100000000,
                                        0x100000001,
                                        0x100000003,
                                        3037000499,
                                        3037000500,
                                        kLeadingBit >> 1,
                                        kAllOnes >> 1};
  oracle::HardOperands operands(1216);
  for (int i = 0; i < 4000; ++i) {
    // A shift of at least 1 keeps n below 2^63, and the varying distance gives short and long
    // numbers alike. A large shift can leave 0, which is replaced by 1 since the test covers n
    // from 1 up.
    const std::uint64_t n = operands.Significand() >> (1 + operands.Below(63));
    indices.push_back(n == 0 ? 1 : n);
  }
  for (const std::uint64_t n : indices) {
    for (std::int32_t k = 1; k <= 10; ++k) {
      const oracle::Outcome hardware = oracle::PowerOnHardware(n, k);
      const oracle::Outcome software = oracle::PowerInSoftware(n, k);
      ASSERT_EQ(hardware, software) << n << "^" << k << ": x87 " << oracle::Describe(hardware)
                                    << ", software " << oracle::Describe(software);
    }
  }
}

// The kernel's loop, term by term on both: r *= q, p = n^k, sum += p * r.
TEST_F(SoftwareExtendedTest, SeriesLoopMatchesTheX87) {
  struct Series {
    ExtendedBits q;
    int k;
  };
  // A ratio just below 1, whose terms keep growing over the whole loop; one half, whose terms soon
  // fade; and about -0.9, whose terms alternate in sign and so cancel in part.
  const Series kSeries[] = {{Scaled(-1, 0xFFFFDE7210BE9000), 10},
                            {Scaled(-1), 3},
                            {Negated(Scaled(-1, 0xE666666666666800)), 7}};
  for (const Series& s : kSeries) {
    const long double hq = FromBits(s.q.sign_exponent, s.q.significand);
    const SoftwareExtended sq = SoftwareExtended::FromBits(s.q.sign_exponent, s.q.significand);
    long double hr = 1, hsum = 0;
    SoftwareExtended sr = 1, ssum = 0;
    // Both sets of flags start empty, since the check after the loop compares all that the 3000
    // steps raised.
    software_fpu::ClearStatusFlags();
    fpu::ClearFlags();
    for (std::int32_t n = 1; n <= 3000; ++n) {
      long double hp = 1;
      SoftwareExtended sp = 1;
      for (int j = 0; j < s.k; ++j) {
        hp *= n;
        sp *= SoftwareExtended(n);
      }
      // r is multiplied only after the sum, so term n uses q^(n-1). For q = 1/2 and k = 3 the
      // terms are 1, 8/2 = 4 and 27/4 = 6.75, and the sum runs 1, 5, 11.75.
      hsum += hp * hr;
      ssum += sp * sr;
      hr *= hq;
      sr *= sq;
      // Comparing bits after each term stops at the first n that differs, before later roundings
      // could hide or spread the error.
      ASSERT_EQ(BitsOf(hsum), ssum.Bits()) << "n = " << n;
    }
    // The mask is needed because the x87 status word also holds condition codes and the stack top,
    // which have no counterpart in the software flags.
    EXPECT_EQ(fpu::StatusWordAfter(hsum) & software_fpu::kAllFlags, software_fpu::StatusFlags());
  }
}

}  // namespace
}  // namespace vadevuz
