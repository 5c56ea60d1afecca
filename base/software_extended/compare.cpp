// The compares, complete: NaNs, zeros and subnormals too.

#include "base/software_extended/operation_parts.h"

namespace vadevuz {

using namespace software_fpu::detail;
using software_fpu::MagnitudeKey;
using software_fpu::RaiseFlags;

software_fpu::detail::Order software_fpu::detail::Compare(SoftwareExtended x, SoftwareExtended y,
                                                          bool signalling) {
  const ExtendedBits a = x.Bits();
  const ExtendedBits b = y.Bits();
  if (a.IsNaN() || b.IsNaN()) {
    if (signalling || IsSignalling(a) || IsSignalling(b)) RaiseFlags(kInvalidFlag);
    return Order::kUnordered;
  }
  RaiseDenormalIfSubnormal(a, b);
  if (a.IsZero() && b.IsZero()) return Order::kEqual;
  if (a.Negative() != b.Negative()) return a.Negative() ? Order::kLess : Order::kGreater;
  // Same sign: the magnitudes order as (exponent, significand) does for every pattern the
  // arithmetic produces (subnormals have exponent 0 and leading bit clear).
  const UInt128 magnitude_a = MagnitudeKey(a.Exponent(), a.significand);
  const UInt128 magnitude_b = MagnitudeKey(b.Exponent(), b.significand);
  if (magnitude_a == magnitude_b) return Order::kEqual;
  return (magnitude_a < magnitude_b) != a.Negative() ? Order::kLess : Order::kGreater;
}

}  // namespace vadevuz
