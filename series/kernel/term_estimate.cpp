#include "series/kernel/term_estimate.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>

#include "base/extended_bits.h"
#include "series/kernel/eulerian.h"
#include "series/kernel/settled_stop.h"
#include "series/kernel/summation.h"

namespace vadevuz {
namespace {

constexpr std::uint64_t kSaturated = std::uint64_t{1} << 62;
// The threshold in double.
const double kThreshold = ToDouble(kStopThreshold);
constexpr double kLn2 = 0.69314718055994530942;

// q as the estimate needs it, read from its bits, so that no x87 instruction runs (a conversion
// of q to double would raise x87 flags for q beyond the range of double or a NaN).
struct Ratio {
  bool below_one = false;  // |q| < 1 (not NaN)
  bool negative = false;
  bool zero = false;
  double eps = 0.0;    // 1 - |q|, exact to double precision also next to 1
  double log_q = 0.0;  // ln |q|
};

Ratio RatioOf(Extended q) {
  const ExtendedBits bits = BitsOf(q);
  const std::uint64_t significand = bits.significand;
  const int exponent = bits.Exponent();
  Ratio ratio;
  ratio.negative = bits.Negative();
  if (!bits.MagnitudeBelowOne()) return ratio;  // |q| >= 1, infinite or NaN
  ratio.below_one = true;
  if (significand == 0) {
    ratio.zero = true;
    ratio.eps = 1.0;
    return ratio;
  }
  if (exponent == kExponentOfOne - 1) {
    // |q| = significand * 2^-64 in [1/2, 1): 1 - |q| is an integer times 2^-64.
    ratio.eps = std::ldexp(static_cast<double>(0 - significand), -kSignificandBits);
    ratio.log_q = std::log1p(-ratio.eps);
  } else {
    // |q| = significand * 2^(max(exponent, 1) - bias - 63), subnormals included.
    const int binary_exponent = std::max(exponent, 1) - kExponentBias - (kSignificandBits - 1);
    ratio.log_q = std::log(static_cast<double>(significand)) + binary_exponent * kLn2;
    ratio.eps = -std::expm1(ratio.log_q);
  }
  return ratio;
}

// ln of the term n: k ln n + (n - 1) ln|q|; rises up to n = k / -ln|q| and falls after it.
double LogTerm(std::int32_t k, const Ratio& ratio, double n) {
  return k * std::log(n) + (n - 1) * ratio.log_q;
}

double PeakIndex(std::int32_t k, const Ratio& ratio) {
  return std::fmax(1.0, std::floor(k / -ratio.log_q));
}

// The first n >= start with a term below e^log_bound, the terms falling from `start` on;
// saturates at 2^62. Integer bisection between an index whose term is still too large and one
// whose term is small enough.
std::uint64_t FirstIndexBelow(std::int32_t k, const Ratio& ratio, double log_bound, double start) {
  if (!(start < static_cast<double>(kSaturated))) return kSaturated;
  std::uint64_t low = static_cast<std::uint64_t>(std::fmax(1.0, start));
  if (LogTerm(k, ratio, static_cast<double>(low)) < log_bound)
    return std::max<std::uint64_t>(low, 2);
  std::uint64_t high = 2 * low;
  while (LogTerm(k, ratio, static_cast<double>(high)) >= log_bound) {
    low = high;
    high *= 2;
    if (high > kSaturated) return kSaturated;
  }
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    (LogTerm(k, ratio, static_cast<double>(middle)) < log_bound ? high : low) = middle;
  }
  return high;
}

// ln of the size of the sum the loop reaches. The limit is A_k(q) / (1 - q)^(k+1), A_k the
// Eulerian polynomial. Alternating terms cancel in the limit, but not in the rounding: then the
// computed sum is about the rounding of the terms near the peak (unit roundoff times the peak
// term times the square root of the number of terms near it), when that is larger.
double LogSumSize(std::int32_t k, const Ratio& ratio) {
  const std::array<std::uint64_t, kLargestLimitExponent> coefficients = EulerianCoefficients(k);
  const double q = ratio.negative ? ratio.eps - 1.0 : 1.0 - ratio.eps;
  double polynomial = 0.0;
  for (std::int32_t m = k - 1; m >= 0; --m) {
    polynomial = polynomial * q + static_cast<double>(coefficients[static_cast<std::size_t>(m)]);
  }
  const double one_minus_q = ratio.negative ? 2.0 - ratio.eps : ratio.eps;
  const double log_limit = std::log(std::fabs(polynomial)) - (k + 1) * std::log(one_minus_q);
  if (!ratio.negative) return log_limit;
  const double log_rounding = -64 * kLn2 + LogTerm(k, ratio, PeakIndex(k, ratio)) +
                              0.5 * std::log(std::sqrt(static_cast<double>(k)) / ratio.eps);
  return std::fmax(log_limit, log_rounding);
}

}  // namespace

std::uint64_t EstimateFullTermCount(std::int32_t k, Extended q) {
  assert(k >= 0 && k <= 10);
  if (k <= 0) return 0;
  const Ratio ratio = RatioOf(q);
  if (!ratio.below_one) return kSaturated;
  if (ratio.zero) return 2;
  return FirstIndexBelow(k, ratio, std::log(kThreshold), PeakIndex(k, ratio));
}

std::uint64_t EstimateTermCount(std::int32_t k, Extended q) {
  const std::uint64_t full = EstimateFullTermCount(k, q);
  const Ratio ratio = RatioOf(q);
  if (full <= 2 || !(ratio.eps >= ToDouble(kSettledMinDistance))) return full;
  const double first_settled = SettledIndexBound(k, ratio.eps);
  // The stop is tested on its grid, on a term below a quarter of the sum's spacing,
  // 2^(exponent - 63), and not below the threshold.
  const int exponent = static_cast<int>(std::floor(LogSumSize(k, ratio) / kLn2));
  const double log_bound = (exponent - 65) * kLn2;
  if (!(log_bound > std::log(kThreshold))) return full;
  const double start = std::fmax(first_settled, PeakIndex(k, ratio));
  const std::uint64_t below = FirstIndexBelow(k, ratio, log_bound, start);
  const std::uint64_t on_grid =
      (below - 1 + kSettledGridTerms - 1) / kSettledGridTerms * kSettledGridTerms + 1;
  return std::min(on_grid, full);
}

}  // namespace vadevuz
