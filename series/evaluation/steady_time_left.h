#pragma once
// The time left as a progress report shows it: TimeLeft's rounded estimate, kept from going
// back up on the noise of the rate near the edges of its rounding.

#include <cstdint>
#include <optional>

#include "series/evaluation/progress.h"

namespace vadevuz {

// Fed each successive reading of one summation (terms done, terms estimated, seconds since the
// summation started), it answers the time left to show. A shorter time left is shown at once,
// as TimeLeft rounds it. A longer one is shown only when the estimate less kRiseMargin of it
// still rounds above the time shown, and has done so in every reading for kRiseHoldSeconds;
// until then the time shown stays. So the time shown always lies between the rounding of the
// estimate less kRiseMargin and the rounding of the estimate itself. Nothing is shown before
// TimeLeft shows anything. One object per summation; no clock, no threads, no allocation.
class SteadyTimeLeft {
 public:
  std::optional<RoundedDuration> Update(std::uint64_t done, std::uint64_t estimate,
                                        double elapsed_seconds);

  // The share of the estimate by which it must exceed a longer time left before it shows.
  static constexpr double kRiseMargin = 0.1;
  // How long a longer time left must hold before it shows.
  static constexpr double kRiseHoldSeconds = 1.0;

 private:
  std::optional<RoundedDuration> shown_;
  std::optional<double> rise_since_;  // when the readings began to call for a longer time
};

// True when `a` is a longer duration than `b`.
bool Longer(const RoundedDuration& a, const RoundedDuration& b);

}  // namespace vadevuz
