#include "series/kernel/series_sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "base/errors.h"
#include "base/fpu_environment.h"
#include "series/kernel/term_power.h"
#include "tests/support/bits.h"
#include "tests/support/fpu_fixture.h"

namespace vadevuz {
namespace {

using test_support::ExpectSameBits;

using SeriesSumTest = test_support::StartupFpuTest;

// Reference values from tools/reference_series.py (exact rationals, each step rounded to
// extended). q is the extended value nearest to the decimal shown.
struct WorkedValue {
  const char* name;
  std::int32_t k;
  Extended q;
  std::uint64_t terms;
  Extended sum;
};

constexpr WorkedValue kWorkedValues[] = {
    {"k0_half", 0, 0.5_ext, 0, 0x1p+1_ext},
    {"k1_half", 1, 0.5_ext, 43, 0x1.FFFFFFFFFA600000p+1_ext},
    {"k3_half", 3, 0.5_ext, 55, 0x1.9FFFFFFFFFA56760p+5_ext},
    {"k3_minus_half", 3, -0.5_ext, 55, -0x1.2F684BD9F6E4A000p-3_ext},
    {"k10_half", 10, 0.5_ext, 105, 0x1.860B22C000000006p+28_ext},
    {"k10_minus_half", 10, -0.5_ext, 105, 0x1.9F935F666C96CB42p+4_ext},
    {"k2_minus_0_9", 2, -0x1.CCCCCCCCCCCCCCCCp-1_ext /* 0.9 */, 353, 0x1.DDBCBE5BBFA0B9B2p-7_ext},
    {"k10_0_9", 10, 0x1.CCCCCCCCCCCCCCCCp-1_ext /* 0.9 */, 886, 0x1.9344A88E471105B0p+57_ext},
    // The last term, below the threshold, carries the sum up to exactly 2^30.
    {"k2_ends_on_power_of_two", 2, 0x1.FF5EC35F88742D02p-1_ext /* 0.998769860660310683560 */, 37700,
     0x1p+30_ext},
    {"k1_zero", 1, 0.0_ext, 2, 1.0_ext},
    {"k0_zero", 0, 0.0_ext, 0, 1.0_ext},
};

TEST_F(SeriesSumTest, WorkedValuesBitForBit) {
  for (const WorkedValue& row : kWorkedValues) {
    SCOPED_TRACE(row.name);
    // The term counts are those of the loop run to its end; every plan gives the same sum.
    const SeriesEvaluation result = EvaluateSeries(row.k, row.q, nullptr, SummationPlan::Full);
    EXPECT_EQ(result.terms, row.terms);
    ExpectSameBits(result.sum, row.sum);
    ExpectSameBits(EvaluateSeries(row.k, row.q).sum, row.sum);
    ExpectSameBits(SeriesSum(row.k, row.q), row.sum);
  }
}

// n^k as the kernel forms it (an exact integer square, or the software type's own loop) against
// the plain chain of multiplications p *= n: the same bits and the same inexact flag, at the
// widths where the square stops being exact and around them.
TEST_F(SeriesSumTest, PowerOfIndexIsTheChainOfMultiplications) {
  const std::uint64_t kIndices[] = {2,
                                    3,
                                    1000003,
                                    0x7FFFFFFF,
                                    0xFFFFFFFF,
                                    0x100000000,
                                    0x100000001,
                                    3037000499,
                                    3037000500,
                                    0x123456789ABCDEF,
                                    (std::uint64_t{1} << 62) + 1,
                                    (std::uint64_t{1} << 63) - 1};
  constexpr std::uint16_t kPrecisionFlag = 0x0020;  // the status word's inexact flag
  for (const std::uint64_t n : kIndices) {
    for (std::int32_t k = 1; k <= 10; ++k) {
      SCOPED_TRACE(std::to_string(n) + "^" + std::to_string(k));
      // Each computation starts from an index read after the flags are cleared, so that the
      // compiler can neither move it before the clearing nor reuse the other's value.
      volatile std::uint64_t fresh_index = n;
      fpu::ClearFlags();
      const Extended index = static_cast<Extended>(static_cast<std::int64_t>(fresh_index));
      Extended chain = index;
      for (std::int32_t j = 1; j < k; ++j) chain *= index;
      const std::uint16_t chain_flags = fpu::StatusWordAfter(chain) & kPrecisionFlag;
      fpu::ClearFlags();
      const Extended power = PowerOfIndex(fresh_index, k);
      const std::uint16_t power_flags = fpu::StatusWordAfter(power) & kPrecisionFlag;
      ExpectSameBits(power, chain);
      EXPECT_EQ(power_flags, chain_flags);
    }
  }
}

TEST_F(SeriesSumTest, ThresholdIsNearestExtendedToOneE11) {
  const test_support::ExtendedBits bits = test_support::BitsOf(kStopThreshold);
  EXPECT_EQ(bits.sign_exponent, 0x3FDA);
  EXPECT_EQ(bits.significand, 0xAFEBFF0BCB24AAFFu);
  // The fields the settled stop compares with, derived when compiling.
  EXPECT_EQ(ConstantBits(kStopThreshold), bits);
}

// A term exactly at the threshold does not stop the summation; the next one, below it, does and
// is still added. The sums from tools/reference_series.py.
TEST_F(SeriesSumTest, TermEqualToThresholdDoesNotStop) {
  const struct {
    const char* name;
    Extended q;
    int equal_term;  // the index n of the term p * r that equals the threshold
    std::uint64_t terms;
    Extended sum;
  } rows[] = {
      // Term 2 is 2q; term 3 (about 7.5e-23) vanishes in the sum.
      {"second_term_equal", kStopThreshold / 2, 2, 3, 0x1.000000000AFEBFF0p+0_ext},
      // Term 4 is 4q^3; term 5 (about 1.7e-15) changes the sum by some 16 000 units.
      {"fourth_term_equal", 0x1.1CA097D356791DD6p-13_ext, 4, 5, 0x1.0011CAF6DFBCD60Ap+0_ext},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    VolatileExtended q = row.q;
    Extended r = 1.0_ext;
    for (int n = 1; n < row.equal_term; ++n) r *= q;
    ASSERT_EQ(static_cast<Extended>(row.equal_term) * r, kStopThreshold);
    const SeriesEvaluation result = EvaluateSeries(1, row.q, nullptr, SummationPlan::Full);
    EXPECT_EQ(result.terms, row.terms);
    ExpectSameBits(result.sum, row.sum);
    ExpectSameBits(SeriesSum(1, row.q), row.sum);
  }
}

// Carrying q^(n-1) over gives the same bits as recomputing it from 1 for every term.
TEST_F(SeriesSumTest, MatchesQuadraticRecomputation) {
  for (const Extended q :
       {0x1.F0A3D70A3D70A3D8p-1_ext /* 0.97 */, -0x1.DC28F5C28F5C28F6p-1_ext /* 0.93 */, 0.5_ext}) {
    for (std::int32_t k : {1, 4, 10}) {
      Extended sum = 0.0_ext;
      std::uint64_t n = 0;
      for (;;) {
        ++n;
        Extended p = 1.0_ext;
        for (std::int32_t j = 0; j < k; ++j) p *= static_cast<Extended>(n);
        Extended r = 1.0_ext;
        for (std::uint64_t j = 1; j < n; ++j) r *= q;
        const Extended t = p * r;
        sum += t;
        if (fabs(t) < kStopThreshold) break;
      }
      SCOPED_TRACE("k=" + std::to_string(k) + " q=" + std::to_string(ToDouble(q)));
      const SeriesEvaluation result = EvaluateSeries(k, q, nullptr, SummationPlan::Full);
      EXPECT_EQ(result.terms, n);
      ExpectSameBits(result.sum, sum);
      ExpectSameBits(EvaluateSeries(k, q).sum, sum);
    }
  }
}

template <typename Kind>
bool Raises(std::int32_t k, Extended q) {
  try {
    SeriesSum(k, q);
  } catch (const Kind&) {
    return true;
  } catch (...) {
  }
  return false;
}

TEST_F(SeriesSumTest, FaultsRaiseTheirKindAndResetTheEnvironment) {
  const Extended nan = kExtendedSignalingNaN;
  const struct {
    const char* name;
    bool (*raises)(std::int32_t, Extended);
    std::int32_t k;
    Extended q;
  } rows[] = {
      {"one_over_zero", Raises<EZeroDivide>, 0, 1.0_ext},
      // Outside the range callers keep to: the powers of q grow until they overflow.
      {"growing_powers", Raises<EOverflow>, 1, 3.0_ext},
      {"alternating_growing_powers", Raises<EOverflow>, 2, -3.0_ext},
      {"nan_summed", Raises<EInvalidOp>, 3, nan},
      {"nan_closed_form", Raises<EInvalidOp>, 0, nan},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(row.raises(row.k, row.q));
    EXPECT_TRUE(fpu::IsStartupEnvironment());
  }
  // The next evaluation is as in a fresh program.
  ExpectSameBits(SeriesSum(3, 0.5_ext), 0x1.9FFFFFFFFFA56760p+5_ext);
}

// A q below the normal range (ReadReal gives one for 1E-4940) is no fault: the second term
// 2^10 * q is subnormal too, vanishes in the sum and ends it. (An underflow proper cannot
// arise here: a term small enough to underflow comes only after one below the threshold.)
TEST_F(SeriesSumTest, SubnormalRatioIsNoFault) {
  const Extended q = 0x1p-16440_ext;
  ASSERT_LT(q, kExtendedMinNormal);
  const SeriesEvaluation result = EvaluateSeries(10, q);
  EXPECT_EQ(result.terms, 2u);
  EXPECT_EQ(result.sum, 1.0_ext);
  EXPECT_EQ(fpu::StatusWord() & fpu::kFaultFlags, 0);
}

class CountingObserver : public SummationObserver {
 public:
  explicit CountingObserver(std::uint64_t stop_after) : stop_after_(stop_after) {}
  bool KeepGoing(std::uint64_t terms) override {
    last_ = terms;
    ++calls_;
    return terms < stop_after_;
  }
  std::uint64_t last_ = 0;
  int calls_ = 0;

 private:
  std::uint64_t stop_after_;
};

TEST_F(SeriesSumTest, ObserverSeesProgressAndCanStop) {
  CountingObserver runs_to_end(UINT64_MAX);
  const SeriesEvaluation result =
      EvaluateSeries(10, 0x1.CCCCCCCCCCCCCCCCp-1_ext /* 0.9 */, &runs_to_end, SummationPlan::Full);
  EXPECT_EQ(result.terms, 886u);
  EXPECT_EQ(runs_to_end.calls_, 886 / kTermsPerCheck);
  EXPECT_EQ(runs_to_end.last_, 1u + 3u * kTermsPerCheck);

  CountingObserver stops(1000);
  EXPECT_THROW(EvaluateSeries(10, 0x1.FF7CED916872B020p-1_ext /* 0.999 */, &stops),
               EvaluationInterrupted);
  EXPECT_GE(stops.last_, 1000u);
  EXPECT_LT(stops.last_, 1000u + kTermsPerCheck);
}

}  // namespace
}  // namespace vadevuz
