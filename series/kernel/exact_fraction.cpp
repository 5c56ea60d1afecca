#include "series/kernel/exact_fraction.h"

#include <algorithm>
#include <array>
#include <bit>

#include "series/kernel/eulerian.h"

namespace vadevuz {

mp_bitcnt_t SetDyadic(const ExtendedBits& bits, mpz_ptr a) {
  std::uint64_t significand = bits.significand;
  // |q| = significand * 2^exponent exactly.
  long exponent = UnitExponent(bits);
  if (exponent + static_cast<long>(std::bit_width(significand)) > 0) return 0;  // |q| >= 1
  const int trailing_zeros = std::countr_zero(significand);
  significand >>= trailing_zeros;
  exponent += trailing_zeros;
  SetUnsigned64(a, significand);
  if (bits.Negative()) mpz_neg(a, a);
  return static_cast<mp_bitcnt_t>(-exponent);
}

void SetLimitFraction(std::int32_t k, mpz_srcptr a, mp_bitcnt_t s, mpz_ptr numerator,
                      mpz_ptr denominator) {
  Integer one_minus_q;  // (1 - q) * 2^s, positive
  mpz_set_ui(one_minus_q, 1);
  mpz_mul_2exp(one_minus_q, one_minus_q, s);
  mpz_sub(one_minus_q, one_minus_q, a);
  if (k == 0) {
    // 1 / (1 - q) = 2^s / ((1 - q) * 2^s).
    mpz_set_ui(numerator, 1);
    mpz_mul_2exp(numerator, numerator, s);
    mpz_set(denominator, one_minus_q);
    return;
  }
  // A_k(q) * 2^(s(k-1)) = sum of A(k, m) * a^m * 2^(s(k-1-m)), by Horner's rule; then
  // A_k(q) / (1 - q)^(k+1) = that * 2^(2s) / ((1 - q) * 2^s)^(k+1).
  const std::array<std::uint64_t, kLargestLimitExponent> coefficients = EulerianCoefficients(k);
  Integer power_of_two;
  SetUnsigned64(numerator, coefficients[static_cast<std::size_t>(k - 1)]);
  for (std::int32_t m = k - 2; m >= 0; --m) {
    mpz_mul(numerator, numerator, a);
    SetUnsigned64(power_of_two, coefficients[static_cast<std::size_t>(m)]);
    mpz_mul_2exp(power_of_two, power_of_two, s * static_cast<mp_bitcnt_t>(k - 1 - m));
    mpz_add(numerator, numerator, power_of_two);
  }
  mpz_mul_2exp(numerator, numerator, 2 * s);
  mpz_pow_ui(denominator, one_minus_q, static_cast<unsigned long>(k + 1));
}

Extended RoundQuotient(mpz_srcptr numerator, mpz_srcptr denominator) {
  const bool negative = mpz_sgn(numerator) < 0;
  if (mpz_sgn(numerator) == 0) return FromBits(negative ? kSignBit : std::uint16_t{0}, 0);
  Integer magnitude;
  mpz_abs(magnitude, numerator);
  // e with 2^e <= magnitude / denominator < 2^(e+1).
  long e = static_cast<long>(mpz_sizeinbase(magnitude, 2)) -
           static_cast<long>(mpz_sizeinbase(denominator, 2));
  Integer scaled;
  if (e >= 0) {
    mpz_mul_2exp(scaled, denominator, static_cast<mp_bitcnt_t>(e));
    if (mpz_cmp(magnitude, scaled) < 0) --e;
  } else {
    mpz_mul_2exp(scaled, magnitude, static_cast<mp_bitcnt_t>(-e));
    if (mpz_cmp(scaled, denominator) < 0) --e;
  }
  if (e >= kExponentBias + 1) return negative ? -kExtendedInfinity : kExtendedInfinity;
  // The unit of the last place: 64 significant bits, fewer in the subnormal range.
  long unit = std::max(e - (kSignificandBits - 1), kSmallestUnitExponent);
  // quotient = floor(magnitude / (denominator * 2^unit)), below 2^64.
  Integer dividend, divisor, quotient, remainder;
  if (unit < 0) {
    mpz_mul_2exp(dividend, magnitude, static_cast<mp_bitcnt_t>(-unit));
    mpz_set(divisor, denominator);
  } else {
    mpz_set(dividend, magnitude);
    mpz_mul_2exp(divisor, denominator, static_cast<mp_bitcnt_t>(unit));
  }
  mpz_tdiv_qr(quotient, remainder, dividend, divisor);
  mpz_mul_2exp(remainder, remainder, 1);
  const int half = mpz_cmp(remainder, divisor);
  if (half > 0 || (half == 0 && mpz_odd_p(static_cast<mpz_srcptr>(quotient))))
    mpz_add_ui(quotient, quotient, 1);
  if (mpz_sizeinbase(quotient, 2) > static_cast<std::size_t>(kSignificandBits)) {
    mpz_tdiv_q_2exp(quotient, quotient, 1);  // rounded up to 2^64: exactly 2^63 * 2
    ++unit;
  }
  const std::uint64_t significand = GetUnsigned64(quotient);
  const std::uint16_t sign = negative ? kSignBit : 0;
  if (significand == 0) return FromBits(sign, 0);
  // A significand with its leading bit set is normal (also one rounded up from the subnormals).
  const long field = (significand & kLeadingBit) != 0 ? unit + kUnitOffset : 0;
  if (field >= kExponentField) return negative ? -kExtendedInfinity : kExtendedInfinity;
  return FromBits(static_cast<std::uint16_t>(sign | field), significand);
}

}  // namespace vadevuz
