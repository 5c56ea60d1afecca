#include "series/kernel/correct_digits.h"

#include <algorithm>

#include "base/extended_bits.h"
#include "series/kernel/exact_extended.h"

namespace vadevuz {
namespace {

// A value the arithmetic gives: finite, and not an unnormal.
bool IsNumber(const ExtendedBits& bits) { return !bits.IsSpecial() && !bits.IsUnnormal(); }

// value * 2^(UnitExponent(bits) - exponent), an integer for exponent <= UnitExponent(bits).
void SetScaled(mpz_ptr value, const ExtendedBits& bits, long exponent) {
  SetUnsigned64(value, bits.significand);
  mpz_mul_2exp(value, value, static_cast<mp_bitcnt_t>(UnitExponent(bits) - exponent));
  if (bits.Negative()) mpz_neg(value, value);
}

}  // namespace

int CorrectDigits(Extended sum, Extended exact) {
  const ExtendedBits s = BitsOf(sum);
  const ExtendedBits x = BitsOf(exact);
  if (!IsNumber(s) || !IsNumber(x)) return 0;
  // Both as integers on the finer of their two grids: d = |a - b| / |b| exactly.
  const long exponent = std::min(UnitExponent(s), UnitExponent(x));
  Integer a, b;
  SetScaled(a, s, exponent);
  SetScaled(b, x, exponent);
  Integer error, bound, scaled;
  mpz_sub(error, a, b);
  mpz_abs(error, error);
  mpz_abs(bound, b);
  // d <= 10^-N exactly when |a - b| * 10^N <= |b|; N counts up while that holds.
  int digits = 0;
  mpz_set(scaled, error);
  while (digits < kMostCorrectDigits) {
    mpz_mul_ui(scaled, scaled, 10);
    if (mpz_cmp(scaled, bound) > 0) break;
    ++digits;
  }
  return digits;
}

}  // namespace vadevuz
