#pragma once
// The state of the series' loop between two runs of terms, on either real type.

#include <cstdint>

namespace vadevuz {

// The loop's state between two runs of terms.
template <typename Real>
struct TermRun {
  std::uint64_t n;  // the index of the last term added
  Real r;           // q^(n-1)
  Real sum;
  Real t;  // the last term added
};

}  // namespace vadevuz
