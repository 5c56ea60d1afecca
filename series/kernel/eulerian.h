#pragma once
// The Eulerian numbers: the coefficients of the numerator of the series' closed form.

#include <array>
#include <cstddef>
#include <cstdint>

namespace vadevuz {

inline constexpr std::int32_t kLargestLimitExponent = 10;

// The coefficients A(k, 0..k-1) of the Eulerian polynomial A_k(q) = sum A(k, m) q^m, for
// 1 <= k <= kLargestLimitExponent (A_1 = 1, A_2 = 1 + q, A_3 = 1 + 4q + q^2, ...), from
// A(k, m) = (m + 1) A(k-1, m) + (k - m) A(k-1, m-1); entries from k on are 0. All zero for other k.
// S(k) = A_k(q) / (1 - q)^(k+1) for k >= 1.
constexpr std::array<std::uint64_t, kLargestLimitExponent> EulerianCoefficients(std::int32_t k) {
  std::array<std::uint64_t, kLargestLimitExponent> row{};
  if (k < 1 || k > kLargestLimitExponent) return row;
  row[0] = 1;  // A_1 = 1
  for (std::size_t n = 2; n <= static_cast<std::size_t>(k); ++n) {
    // From the highest m down, so that row[m - 1] is still A(n-1, m-1).
    for (std::size_t m = n - 1; m >= 1; --m) row[m] = (m + 1) * row[m] + (n - m) * row[m - 1];
  }
  return row;
}

}  // namespace vadevuz
