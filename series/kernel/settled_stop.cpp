#include "series/kernel/settled_stop.h"

#include <cmath>

#include "base/extended_bits.h"
#include "series/kernel/series_sum.h"

// Why the sum cannot change after a term t_n that passes Holds (u = 2^-64, the unit roundoff of
// a 64-bit significand; eps = 1 - |q|; p_m, r_m, t_m the computed n^k, q^(m-1) and term).
//
// 1. The terms fall from n on. Holds needs eps >= 2^-40 and n >= 3k/eps + 16 (the +16 covers the
//    rounding of that bound). For m >= n the exact ratio of two terms is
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
// Holds reads its arguments by their bits, so it raises no flag of its own.

namespace vadevuz {
namespace {

constexpr std::uint64_t kDisabled = UINT64_MAX;
constexpr std::uint64_t kLastIndexTested = std::uint64_t{1} << 62;

bool IsNormal(const ExtendedBits& bits) {
  return bits.Exponent() != 0 && bits.Exponent() != kExponentField &&
         (bits.significand & kLeadingBit) != 0;
}

}  // namespace

SettledStop::SettledStop(std::int32_t k, Extended q) : first_index_(kDisabled) {
  if (BitsOf(q).Exponent() >= kExponentOfOne) return;  // |q| >= 1, infinite or NaN
  // Exact for |q| >= 1/2; rounded, but far from the bound, below.
  const Extended eps = 1.0_ext - fabs(q);
  if (!(eps >= kSettledMinDistance)) return;
  first_index_ = static_cast<std::uint64_t>(SettledIndexBound(k, eps)) + 1;
}

bool SettledStop::Holds(std::uint64_t n, Extended sum, Extended last_term) const {
  if (n < first_index_ || n >= kLastIndexTested) return false;
  const ExtendedBits s = BitsOf(sum);
  const ExtendedBits t = BitsOf(last_term);
  if (!IsNormal(s) || !IsNormal(t)) return false;
  const ExtendedBits threshold = BitsOf(kStopThreshold);
  // |t| >= kStopThreshold, compared as positive normal numbers by their bits.
  if (t.Exponent() < threshold.Exponent() ||
      (t.Exponent() == threshold.Exponent() && t.significand < threshold.significand)) {
    return false;
  }
  // |t| < 2^(exponent of t + 1) <= a quarter (an eighth at a power of two) of the spacing of s.
  const int margin = s.significand == kLeadingBit ? 66 : 65;
  return static_cast<int>(t.Exponent()) < static_cast<int>(s.Exponent()) - margin;
}

}  // namespace vadevuz
