#pragma once
// The exact partial sums along a recorded path and how far the program's sums and the
// truncated series lie from the series' value: the errors of the loop, term by term.

#include <cstdint>
#include <string>
#include <vector>

#include "base/extended.h"
#include "series/kernel/sum_path.h"

namespace vadevuz {

// A real of any size as sign * mantissa * 10^exponent, 1 <= mantissa < 10, good to about 15
// digits; zero with sign 0. Relative errors and condition numbers reach far beyond double's
// range in the subnormal cases, so they are kept this way.
struct DecimalMagnitude {
  int sign = 0;
  double mantissa = 0.0;
  long exponent = 0;

  // Three significant digits, as C's %.2e writes them ("-1.23e-05", "0"), in every locale.
  std::string Text() const;
  // The double nearest, 0 or an infinity out of double's range.
  double Value() const;
  // |value| * factor (factor > 0), keeping the sign.
  DecimalMagnitude Times(double factor) const;
};

struct PathRow {
  std::uint64_t n = 0;
  bool has_sum = false;               // false for the closed form of k = 0: no loop ran
  Extended sum = 0.0_ext;             // the program's running sum after term n
  Extended exact = 0.0_ext;           // S_n, the exact partial sum, correctly rounded to extended
  DecimalMagnitude rounding_error;    // (sum - S_n) / |S(k)|, exactly before its rounding
  DecimalMagnitude truncation_error;  // (S(k) - S_n) / |S(k)|
};

struct PathAnalysis {
  Extended limit = 0.0_ext;  // S(k), correctly rounded
  std::vector<PathRow> rows;
  // sum |t_n| / |sum t_n| = S(k) at |q| over |S(k)| at q, exactly before its rounding.
  DecimalMagnitude condition_number;
  // The relative rounding error that condition number allows a loop of `terms` terms with
  // k + 1 roundings a term and one more a step of the power of q: (2 terms + k + 1) 2^-64 times
  // the condition number (to first order). Zero for the closed form.
  DecimalMagnitude rounding_bound;
};

// For the path of one evaluation (k 0..10, |q| < 1, finite). Computes in exact integers:
// S_n = S(k) - q^n R_n with R_n = sum over i of C(k, i) n^(k-i) S(i), the exact limits S(i);
// q^n exactly where it has up to some 20 000 bits, else between two bounds of a precision
// raised until S_n's rounding and the errors' leading digits are decided. Raises no
// floating-point flag and leaves the environment as it was.
PathAnalysis AnalysePath(const SumPath& path);

}  // namespace vadevuz
