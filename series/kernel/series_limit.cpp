#include "series/kernel/series_limit.h"

#include "base/extended_bits.h"
#include "base/fpu_environment.h"
#include "series/kernel/eulerian.h"
#include "series/kernel/exact_fraction.h"

namespace vadevuz {

Extended SeriesLimit(std::int32_t k, Extended q) {
  const fpu::ScopedMaskedArithmetic masked;
  constexpr Extended kNaN = kExtendedQuietNaN;
  if (k < 0 || k > kLargestLimitExponent) return kNaN;
  const ExtendedBits fields = BitsOf(q);
  const bool negative = fields.Negative();
  if (fields.IsSpecial()) return fields.IsInfinity() && !negative ? kExtendedInfinity : kNaN;
  // A leading bit that is clear in a normal exponent: no number to the x87.
  if (fields.IsUnnormal()) return kNaN;
  if (fields.IsZero()) return 1.0_ext;  // every term but the first is 0
  Integer a, numerator, denominator;
  const mp_bitcnt_t s = SetDyadic(fields, a);
  if (s == 0) return negative ? kNaN : kExtendedInfinity;  // |q| >= 1
  SetLimitFraction(k, a, s, numerator, denominator);
  return RoundQuotient(numerator, denominator);
}

}  // namespace vadevuz
