#pragma once
// The series' values as exact fractions of GMP integers, and a fraction rounded to extended:
// what the exact limit and the exact partial sums are computed with. Internal to the GMP target.

#include <cstdint>

#include "base/extended.h"
#include "base/extended_bits.h"
#include "series/kernel/exact_extended.h"

namespace vadevuz {

// For a finite, nonzero q that is not an unnormal (`bits` its fields) with |q| < 1: sets `a` to
// the odd integer with q = a / 2^s and returns s (> 0). Returns 0 for |q| >= 1.
mp_bitcnt_t SetDyadic(const ExtendedBits& bits, mpz_ptr a);

// S(k) = numerator / denominator for q = a / 2^s, 0 <= k <= 10, 0 < |a| < 2^s: the numerator
// from the closed form, the denominator ((1 - q) 2^s)^(k+1) = (2^s - a)^(k+1), positive.
void SetLimitFraction(std::int32_t k, mpz_srcptr a, mp_bitcnt_t s, mpz_ptr numerator,
                      mpz_ptr denominator);

// The extended value nearest to numerator / denominator (denominator > 0), ties to even,
// subnormal results included: one rounding of the exact quotient.
Extended RoundQuotient(mpz_srcptr numerator, mpz_srcptr denominator);

}  // namespace vadevuz
