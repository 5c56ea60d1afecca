#include "series/term_estimate.h"

#include <cmath>

namespace vadevuz {

std::uint64_t EstimateTermCount(std::int32_t k, long double q) {
  if (k <= 0) return 0;
  const double magnitude = std::fabs(static_cast<double>(q));
  if (magnitude == 0.0) return 2;
  constexpr std::uint64_t kSaturated = std::uint64_t{1} << 62;
  if (!(magnitude < 1.0)) return kSaturated;
  // The log of a term, k ln n + (n - 1) ln|q|, rises up to n = k / -ln|q| and falls after it.
  const double log_q = std::log(magnitude);
  const double log_threshold = std::log(1e-11);
  const auto log_term = [&](double n) { return k * std::log(n) + (n - 1) * log_q; };
  // Integer bisection between a count whose term is still large enough and one whose term is
  // small enough; the log of a term is monotone from the peak on.
  std::uint64_t low = static_cast<std::uint64_t>(std::fmax(1.0, std::floor(k / -log_q)));
  if (low > kSaturated) return kSaturated;
  std::uint64_t high = 2 * low;
  while (log_term(static_cast<double>(high)) >= log_threshold) {
    low = high;
    high *= 2;
    if (high > kSaturated) return kSaturated;
  }
  while (high - low > 1) {
    const std::uint64_t middle = low + (high - low) / 2;
    (log_term(static_cast<double>(middle)) < log_threshold ? high : low) = middle;
  }
  return high;
}

}  // namespace vadevuz
