#include "series/kernel/exact_path.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/extended_bits.h"
#include "base/fpu_environment.h"
#include "series/kernel/exact_fraction.h"

namespace vadevuz {
namespace {

// q^n = a^n / 2^(sn) exactly while s n stays within this many bits; beyond, between bounds.
constexpr std::uint64_t kExactBits = 20000;
// Significant bits of the bounds of |a|^n: the first try, and the last before the exact
// fraction is formed whatever its size.
constexpr long kFirstPrecision = 192;
constexpr long kLastPrecision = 1L << 14;
// The bounds of a rounding error must agree to this many bits for its three digits.
constexpr mp_bitcnt_t kErrorAgreementBits = 24;

__extension__ typedef __int128 Wide;  // GCC's and Clang's 128-bit integers

int Sign(mpz_srcptr value) { return mpz_sgn(value); }

// to = from * 2^-shift, rounded down for shift > 0.
void Shift(mpz_ptr to, mpz_srcptr from, long shift) {
  if (shift >= 0) {
    mpz_fdiv_q_2exp(to, from, static_cast<mp_bitcnt_t>(shift));
  } else {
    mpz_mul_2exp(to, from, static_cast<mp_bitcnt_t>(-shift));
  }
}

// numerator / denominator (denominator > 0) in decimal.
DecimalMagnitude MagnitudeOf(mpz_srcptr numerator, mpz_srcptr denominator) {
  DecimalMagnitude magnitude;
  magnitude.sign = Sign(numerator);
  if (magnitude.sign == 0) return magnitude;
  // Both cut to 60 bits: their quotient in double is good to some 2^-58.
  constexpr long kKeptBits = 60;
  Integer top, bottom;
  mpz_abs(top, numerator);
  const long top_shift = static_cast<long>(mpz_sizeinbase(top, 2)) - kKeptBits;
  const long bottom_shift = static_cast<long>(mpz_sizeinbase(denominator, 2)) - kKeptBits;
  Shift(top, top, top_shift);
  Shift(bottom, denominator, bottom_shift);
  const double log10_value = std::log10(mpz_get_d(top) / mpz_get_d(bottom)) +
                             static_cast<double>(top_shift - bottom_shift) * std::log10(2.0);
  magnitude.exponent = static_cast<long>(std::floor(log10_value));
  magnitude.mantissa = std::pow(10.0, log10_value - static_cast<double>(magnitude.exponent));
  if (magnitude.mantissa >= 10.0) {
    magnitude.mantissa /= 10.0;
    ++magnitude.exponent;
  } else if (magnitude.mantissa < 1.0) {
    magnitude.mantissa *= 10.0;
    --magnitude.exponent;
  }
  return magnitude;
}

// The unit exponent of `value` and its signed significand in `significand`.
long SetExtended(mpz_ptr significand, Extended value) {
  const ExtendedBits bits = BitsOf(value);
  SetUnsigned64(significand, bits.significand);
  if (bits.Negative()) mpz_neg(significand, significand);
  return UnitExponent(bits);
}

// difference = (sum * denominator - numerator) * 2^scale, the least scale >= 0 that makes it an
// integer; returns scale. With denominator > 0, difference / (denominator * 2^scale) is
// sum - numerator / denominator exactly.
long SetDifference(mpz_ptr difference, Extended sum, mpz_srcptr numerator, mpz_srcptr denominator) {
  Integer significand, scaled;
  const long unit = SetExtended(significand, sum);
  mpz_mul(difference, significand, denominator);
  const long scale = unit < 0 ? -unit : 0;
  if (unit > 0) mpz_mul_2exp(difference, difference, static_cast<mp_bitcnt_t>(unit));
  mpz_mul_2exp(scaled, numerator, static_cast<mp_bitcnt_t>(scale));
  mpz_sub(difference, difference, scaled);
  return scale;
}

// Bounds of base^n (base >= 0): lo * 2^e <= base^n <= hi * 2^e with hi of `precision` bits at
// most; returns e. Binary powering, every product cut down for lo and up for hi.
std::int64_t PowerBounds(mpz_srcptr base, std::uint64_t n, long precision, mpz_ptr lo, mpz_ptr hi) {
  const auto trim = [precision](mpz_ptr low, mpz_ptr high, std::int64_t& exponent) {
    const long excess = static_cast<long>(mpz_sizeinbase(high, 2)) - precision;
    if (excess <= 0) return;
    mpz_fdiv_q_2exp(low, low, static_cast<mp_bitcnt_t>(excess));
    mpz_cdiv_q_2exp(high, high, static_cast<mp_bitcnt_t>(excess));
    exponent += excess;
  };
  Integer base_lo, base_hi;
  mpz_set(base_lo, base);
  mpz_set(base_hi, base);
  std::int64_t base_exponent = 0;
  std::int64_t exponent = 0;
  mpz_set_ui(lo, 1);
  mpz_set_ui(hi, 1);
  for (;;) {
    if ((n & 1) != 0) {
      mpz_mul(lo, lo, base_lo);
      mpz_mul(hi, hi, base_hi);
      exponent += base_exponent;
      trim(lo, hi, exponent);
    }
    n >>= 1;
    if (n == 0) return exponent;
    mpz_mul(base_lo, base_lo, base_lo);
    mpz_mul(base_hi, base_hi, base_hi);
    base_exponent *= 2;
    trim(base_lo, base_hi, base_exponent);
  }
}

// The exact pieces of the series for one k and q: q = a / 2^s, S(i) = limit[i] / w^(i+1) with
// w = 2^s - a.
class ExactSeries {
 public:
  ExactSeries(std::int32_t k, Extended q) : k_(k) {
    const ExtendedBits bits = BitsOf(q);
    if (bits.IsZero()) {
      // q = 0 / 2: the fractions below hold for a = 0 too (every S(i) is 1).
      s_ = 1;
    } else {
      s_ = SetDyadic(bits, a_);
      assert(s_ > 0);
    }
    mpz_abs(magnitude_, a_);
    Integer w;
    mpz_set_ui(w, 1);
    mpz_mul_2exp(w, w, s_);
    mpz_sub(w, w, a_);
    for (std::int32_t i = 0; i <= k; ++i) {
      Integer denominator;
      SetLimitFraction(i, a_, s_, limits_[static_cast<std::size_t>(i)], denominator);
    }
    // R_n's factors w^(k-i), and S(k)'s denominator w^(k+1).
    for (std::int32_t i = 0; i <= k; ++i) {
      mpz_pow_ui(w_powers_[static_cast<std::size_t>(i)], w, static_cast<unsigned long>(i));
    }
    mpz_pow_ui(denominator_, w, static_cast<unsigned long>(k + 1));
    mpz_abs(limit_magnitude_, limits_[static_cast<std::size_t>(k)]);
  }

  mpz_srcptr LimitNumerator() const { return limits_[static_cast<std::size_t>(k_)]; }
  mpz_srcptr Denominator() const { return denominator_; }
  mp_bitcnt_t S() const { return s_; }
  mpz_srcptr A() const { return a_; }
  mpz_srcptr Magnitude() const { return magnitude_; }
  mpz_srcptr LimitMagnitude() const { return limit_magnitude_; }

  // R_n * w^(k+1) = sum over i of C(k, i) n^(k-i) limit[i] w^(k-i).
  void SetTailFactor(mpz_ptr result, std::uint64_t n) const {
    Integer index, power, part;
    SetUnsigned64(index, n);
    mpz_set_ui(result, 0);
    std::uint64_t binomial = 1;  // C(k, i)
    for (std::int32_t i = 0; i <= k_; ++i) {
      const auto at = static_cast<std::size_t>(i);
      mpz_pow_ui(power, index, static_cast<unsigned long>(k_ - i));
      mpz_mul(part, power, limits_[at]);
      mpz_mul(part, part, w_powers_[static_cast<std::size_t>(k_ - i)]);
      SetUnsigned64(power, binomial);
      mpz_mul(part, part, power);
      mpz_add(result, result, part);
      binomial = binomial * static_cast<std::uint64_t>(k_ - i) / static_cast<std::uint64_t>(i + 1);
    }
  }

 private:
  std::int32_t k_;
  mp_bitcnt_t s_ = 0;
  Integer a_, magnitude_, denominator_, limit_magnitude_;
  std::array<Integer, 11> limits_;
  std::array<Integer, 11> w_powers_;
};

// S_n * w^(k+1) * 2^shift = limit * 2^shift - tail: the row from the fraction's two bounds
// (equal when exact), with the tail's bounds tail_lo <= tail_hi. Empty when the bounds do not
// yet decide the rounding of S_n or the leading digits of the rounding error.
std::optional<PathRow> RowFromBounds(const ExactSeries& series, std::uint64_t n,
                                     const std::optional<Extended>& sum, mpz_srcptr tail_lo,
                                     mpz_srcptr tail_hi, mp_bitcnt_t shift) {
  Integer base, high, low, denominator, relative;
  mpz_mul_2exp(base, series.LimitNumerator(), shift);
  mpz_sub(low, base, tail_hi);
  mpz_sub(high, base, tail_lo);
  mpz_mul_2exp(denominator, series.Denominator(), shift);
  const Extended exact = RoundQuotient(low, denominator);
  if (BitsOf(exact) != BitsOf(RoundQuotient(high, denominator))) return std::nullopt;
  // Relative to |S(k)| = |limit| / w^(k+1): over |limit| * 2^shift.
  mpz_mul_2exp(relative, series.LimitMagnitude(), shift);
  PathRow row;
  row.n = n;
  row.exact = exact;
  row.truncation_error = MagnitudeOf(tail_lo, relative);
  if (sum) {
    row.has_sum = true;
    row.sum = *sum;
    Integer error_lo, error_hi, width;
    const long scale = SetDifference(error_lo, *sum, high, denominator);
    SetDifference(error_hi, *sum, low, denominator);
    mpz_sub(width, error_hi, error_lo);
    mpz_mul_2exp(width, width, kErrorAgreementBits);
    const bool exact_bounds = Sign(width) == 0;
    if (!exact_bounds && (Sign(error_lo) != Sign(error_hi) || Sign(error_lo) == 0 ||
                          mpz_cmpabs(width, error_lo) > 0 || mpz_cmpabs(width, error_hi) > 0)) {
      return std::nullopt;
    }
    mpz_mul_2exp(relative, relative, static_cast<mp_bitcnt_t>(scale));
    row.rounding_error = MagnitudeOf(error_lo, relative);
  }
  return row;
}

PathRow ExactRow(const ExactSeries& series, std::uint64_t n, const std::optional<Extended>& sum,
                 mpz_srcptr tail_factor) {
  const mp_bitcnt_t shift = series.S() * static_cast<mp_bitcnt_t>(n);
  Integer tail;
  mpz_pow_ui(tail, series.A(), static_cast<unsigned long>(n));
  mpz_mul(tail, tail, tail_factor);
  const std::optional<PathRow> row = RowFromBounds(series, n, sum, tail, tail, shift);
  assert(row);
  return *row;
}

// One row of the path: S_n = S(k) - q^n R_n.
PathRow AnalysePoint(const ExactSeries& series, std::uint64_t n,
                     const std::optional<Extended>& sum) {
  Integer tail_factor;
  series.SetTailFactor(tail_factor, n);
  if (n <= kExactBits / series.S()) return ExactRow(series, n, sum, tail_factor);
  // q^n = sign |a|^n 2^-(sn) with |a|^n between lo 2^e and hi 2^e. A partial sum this long has
  // more significant bits than an extended value can carry at any tie (unless many of them
  // cancel), so the bounds close in on one rounding; the exact fraction is the last resort.
  const bool negative = Sign(series.A()) < 0 && (n & 1) != 0;
  for (long precision = kFirstPrecision; precision <= kLastPrecision; precision *= 2) {
    Integer lo, hi, tail_lo, tail_hi;
    const std::int64_t e = PowerBounds(series.Magnitude(), n, precision, lo, hi);
    const Wide shift = static_cast<Wide>(series.S()) * n - e;
    assert(shift > 0 && shift < (Wide{1} << 31));
    mpz_mul(tail_lo, tail_factor, lo);
    mpz_mul(tail_hi, tail_factor, hi);
    if (negative) {
      mpz_neg(tail_lo, tail_lo);
      mpz_neg(tail_hi, tail_hi);
    }
    if (mpz_cmp(tail_lo, tail_hi) > 0) mpz_swap(tail_lo, tail_hi);
    if (const std::optional<PathRow> row =
            RowFromBounds(series, n, sum, tail_lo, tail_hi, static_cast<mp_bitcnt_t>(shift))) {
      return *row;
    }
  }
  return ExactRow(series, n, sum, tail_factor);
}

// 2^-64, the unit roundoff of a 64-bit significand rounded to nearest.
constexpr double kUnitRoundoff = 0x1p-64;

}  // namespace

std::string DecimalMagnitude::Text() const {
  if (sign == 0) return "0";
  long hundredths = std::lround(mantissa * 100.0);
  long power = exponent;
  if (hundredths >= 1000) {
    hundredths = 100;
    ++power;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%s%ld.%02lde%c%02ld", sign < 0 ? "-" : "", hundredths / 100,
                hundredths % 100, power < 0 ? '-' : '+', std::labs(power));
  return text;
}

double DecimalMagnitude::Value() const {
  if (sign == 0) return 0.0;
  return sign * mantissa * std::pow(10.0, static_cast<double>(exponent));
}

DecimalMagnitude DecimalMagnitude::Times(double factor) const {
  if (sign == 0) return *this;
  DecimalMagnitude product = *this;
  const double log10_value = std::log10(mantissa * factor) + static_cast<double>(exponent);
  product.exponent = static_cast<long>(std::floor(log10_value));
  product.mantissa = std::pow(10.0, log10_value - static_cast<double>(product.exponent));
  return product;
}

PathAnalysis AnalysePath(const SumPath& path) {
  const fpu::ScopedMaskedArithmetic masked;
  PathAnalysis analysis;
  const ExactSeries series(path.k, path.q);
  analysis.limit = RoundQuotient(series.LimitNumerator(), series.Denominator());
  analysis.rows.reserve(path.points.size());
  for (const PathPoint& point : path.points) {
    analysis.rows.push_back(AnalysePoint(
        series, point.n, path.closed_form ? std::nullopt : std::optional<Extended>(point.sum)));
  }
  // S(k) at |q| over |S(k)| at q: (limit_|q| / w_|q|^(k+1)) / (|limit| / w^(k+1)).
  Integer magnitude_limit, magnitude_denominator, top, bottom;
  if (Sign(series.A()) == 0) {
    mpz_set_ui(top, 1);
    mpz_set_ui(bottom, 1);
  } else {
    SetLimitFraction(path.k, series.Magnitude(), series.S(), magnitude_limit,
                     magnitude_denominator);
    mpz_mul(top, magnitude_limit, series.Denominator());
    mpz_mul(bottom, magnitude_denominator, series.LimitMagnitude());
  }
  analysis.condition_number = MagnitudeOf(top, bottom);
  if (!path.closed_form) {
    const double roundings = 2.0 * static_cast<double>(path.terms) + path.k + 1;
    analysis.rounding_bound = analysis.condition_number.Times(roundings * kUnitRoundoff);
  }
  return analysis;
}

}  // namespace vadevuz
