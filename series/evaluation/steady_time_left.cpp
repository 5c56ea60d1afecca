#include "series/evaluation/steady_time_left.h"

namespace vadevuz {

bool Longer(const RoundedDuration& a, const RoundedDuration& b) {
  // Each unit starts above the longest amount of the unit below it (50 s, 59 min, 23 hours,
  // 364 days), so the unit decides first.
  if (a.unit != b.unit) return a.unit > b.unit;
  return a.amount > b.amount;
}

std::optional<RoundedDuration> SteadyTimeLeft::Update(std::uint64_t done, std::uint64_t estimate,
                                                      double elapsed_seconds) {
  const std::optional<RoundedDuration> rounded = TimeLeft(done, estimate, elapsed_seconds);
  if (!rounded) return shown_;
  if (!shown_ || !Longer(*rounded, *shown_)) {
    shown_ = rounded;
    rise_since_.reset();
    return shown_;
  }
  // TimeLeft's estimate taken a margin lower.
  const double seconds_left = SecondsLeft(done, estimate, elapsed_seconds);
  if (!Longer(RoundDuration(seconds_left * (1.0 - kRiseMargin)), *shown_)) {
    rise_since_.reset();
    return shown_;
  }
  if (!rise_since_) rise_since_ = elapsed_seconds;
  if (elapsed_seconds - *rise_since_ >= kRiseHoldSeconds) {
    shown_ = rounded;
    rise_since_.reset();
  }
  return shown_;
}

}  // namespace vadevuz
