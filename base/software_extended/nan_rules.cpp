// The x87's rules for NaN operands.

#include "base/software_extended/operation_parts.h"

namespace vadevuz {

using namespace software_fpu::detail;
using software_fpu::RaiseFlags;

// The NaN an operation on NaNs gives: of two NaNs the one with the larger significand (a
// quiet one beats a signalling one), on a tie the positive one; quieted; invalid when any
// operand signals.
SoftwareExtended software_fpu::detail::PropagateNaN(const ExtendedBits& a, const ExtendedBits& b) {
  if (IsSignalling(a) || IsSignalling(b)) RaiseFlags(software_fpu::kInvalidFlag);
  const ExtendedBits* winner = &a;
  if (!a.IsNaN()) {
    winner = &b;
  } else if (b.IsNaN()) {
    if (b.significand > a.significand || (b.significand == a.significand && !b.Negative()))
      winner = &b;
  }
  return SoftwareExtended::FromBits(winner->sign_exponent, winner->significand | kQuietBit);
}

}  // namespace vadevuz
