#include "series/kernel/settled_stop.h"

#include <cassert>

#include "base/extended_bits.h"
#include "series/kernel/summation.h"

// Why the sum cannot change after a term t_n that passes Holds (u = 2^-64, the unit roundoff of
// a 64-bit significand; eps = 1 - |q|; p_m, r_m, t_m the computed n^k, q^(m-1) and term).
//
// 1. The terms fall from n on. Holds needs eps >= 2^-40 and n >= 3k/eps + 16 (the +16,
//    kIndexBoundMargin, is a margin for the estimates, which compute the bound in double). For
//    m >= n the exact ratio of two terms is
//    (1 + 1/m)^k |q| <= e^(k/m) (1 - eps) <= e^(eps/3 - eps) = e^(-2 eps / 3).
// 2. The computed terms follow. The argument starts from the computed r_n and t_n as they are,
//    whatever error the chain has gathered since r_1 = 1 (up to 2^62 roundings): only the
//    roundings after n enter. Every t_m with m below the last index M of the full loop is at
//    least kStopThreshold (about 2^-37) with p_m < 2^630 (m < 2^63, see 4.), so |r_m| > 2^-670:
//    all the r_m, p_m and t_m involved are normal and each rounding is a factor within (1 +- u),
//    also for the carried chain r_m = r_(m-1) * q over any number of steps. p_n to p_m are
//    exact products rounded k - 1 times each, so for n < m < M
//      |t_m| / |t_n| <= [e^(k/n) |q| (1 + u)]^(m-n) ((1 + u)/(1 - u))^k
//                    <= e^(-(m-n)(2 eps/3 - u)) (1 + 2^-59) <= 1 + 2^-59,
//    since 2 eps / 3 > u. The sign of q plays no part: the bounds are on magnitudes, so
//    alternating terms are covered alike. The last term t_M is below kStopThreshold <= |t_n|
//    whatever its rounding (it may be subnormal or zero).
// 3. None of them moves the sum. Let s be the sum after t_n, normal with exponent E, so its
//    neighbours are s +- 2^(E-63), except the one towards zero of s = +-2^E, at 2^(E-64). A term
//    below half the distance to the neighbour on its side leaves s + t rounded to s. Holds asks
//    |t_n| < 2^(E-65) (2^(E-66) for a power of two), so by 2. every later |t_m| is below a
//    quarter of the spacing times (1 + 2^-59), far below half of it; by induction the sum stays
//    s, bit for bit, to the end of the full loop, so it never reaches or crosses a power of two.
//    A sum of zero or subnormal is never taken as settled; a small sum has a spacing below any
//    term the loop still adds (|t| >= 2^-37 needs E > 28), so only sums beyond 2^28 settle.
// 4. The full loop ends and faults nowhere. By 2. |t_m| <= e^(-(m-n)(2 eps/3 - u)) 2^622 (with
//    n < 2^62 and |r_n| <= 1, rounding being monotone, |t_n| <= p_n (1 + u) < 2^621), below
//    kStopThreshold once m - n > 2^50 for eps >= 2^-40: M < 2^63, the counter and the
//    conversion of m stay exact, p_m < 2^630.
//    No operand is infinite or NaN, nothing grows, there is no division: only an underflow of
//    the last term can arise, and it is masked. So the full loop meets no fault, its checks
//    pass, and it ends with the sum s.
// The constructor and Holds read their arguments by their bits and compute in whole numbers,
// so they raise no floating-point flag.

namespace vadevuz {
namespace {

constexpr std::uint64_t kDisabled = UINT64_MAX;
// Step 4: indices from 2^62 on are not tested, so that n < 2^62 there.
constexpr std::uint64_t kLastIndexTested = std::uint64_t{1} << 62;
// Step 3: |t| < 2^(exponent of t + 1) is below a quarter of the spacing 2^(E-63) of a sum of
// exponent E when the exponent of t is below E - 65; below a quarter of the spacing 2^(E-64)
// towards zero of a sum that is a power of two when it is below E - 66.
constexpr int kMargin = 65;
constexpr int kMarginAtPowerOfTwo = 66;
// Steps 2 and 4: a term of the full loop before its last is at least the threshold.
constexpr ExtendedBits kThresholdBits = ConstantBits(kStopThreshold);
// kSettledMinDistance, a power of two, in units of 2^-64.
constexpr ExtendedBits kMinDistanceBits = ConstantBits(kSettledMinDistance);
static_assert(kMinDistanceBits.significand == kLeadingBit);
constexpr std::uint64_t kSmallestDistance = std::uint64_t{1}
                                            << (kMinDistanceBits.Exponent() - kExponentOfOne + 64);

// Step 1: 3k / eps + kIndexBoundMargin in whole numbers, for eps = 1 - |q| exactly when
// |q| >= 1/2, and for eps = 1/2 below (a larger bound than the true eps gives: more terms are
// summed, never a different sum). The quotient is below 30 * 2^40.
std::uint64_t FirstSettledIndex(std::int32_t k, const ExtendedBits& q) {
  if (q.IsNormal() && q.Exponent() == kExponentOfOne - 1) {
    // |q| = significand * 2^-64, so eps = (2^64 - significand) * 2^-64, with eps >= 2^-40.
    const std::uint64_t distance = 0 - q.significand;
    if (distance < kSmallestDistance) return kDisabled;
    const UInt128 scaled = static_cast<UInt128>(3 * k) << 64;
    return static_cast<std::uint64_t>(scaled / distance) + kIndexBoundMargin + 1;
  }
  return static_cast<std::uint64_t>(6 * k) + kIndexBoundMargin + 1;
}

}  // namespace

SettledStop::SettledStop(std::int32_t k, Extended q) : first_index_(kDisabled) {
  assert(k >= 1 && k <= 10);
  const ExtendedBits bits = BitsOf(q);
  if (!bits.MagnitudeBelowOne()) return;  // |q| >= 1, infinite or NaN
  first_index_ = FirstSettledIndex(k, bits);
}

bool SettledStop::Holds(std::uint64_t n, Extended sum, Extended last_term) const {
  if (n < first_index_ || n >= kLastIndexTested) return false;
  const ExtendedBits s = BitsOf(sum);
  const ExtendedBits t = BitsOf(last_term);
  // Step 3: a zero or subnormal sum never settles; step 2 needs normal terms.
  if (!s.IsNormal() || !t.IsNormal()) return false;
  if (t.MagnitudeBelow(kThresholdBits)) return false;
  const int margin = s.significand == kLeadingBit ? kMarginAtPowerOfTwo : kMargin;
  return static_cast<int>(t.Exponent()) < static_cast<int>(s.Exponent()) - margin;
}

}  // namespace vadevuz
