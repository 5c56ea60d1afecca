#pragma once
// A progress line on a terminal for summations that take longer than a second.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "series/evaluation/progress.h"
#include "series/kernel/series_sum.h"

namespace vadevuz {

// A time left in English: "40 s", "3 min", "1 hour", "2 hours", "5 days", "300 years".
std::string DurationText(const RoundedDuration& duration);

// Shows "vadevuz-calc: N% of about T terms, about D left" on `terminal`, rewritten in place at
// most ten times a second, once the summation has run for a second (the time left once
// TimeLeft can estimate it); Clear() removes it again. Reads the clock only every few thousand
// terms, so it does not slow the summation.
class TerminalProgress final : public SummationObserver {
 public:
  TerminalProgress(std::ostream& terminal, std::uint64_t estimated_terms);
  ~TerminalProgress() override { Clear(); }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  bool KeepGoing(std::uint64_t terms) override;
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& terminal_;
  std::uint64_t estimated_terms_;
  Clock::time_point start_;
  Clock::time_point next_update_;
  unsigned calls_ = 0;
  bool shown_ = false;
};

}  // namespace vadevuz
