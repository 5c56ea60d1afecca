#pragma once
// A progress line on a terminal for summations that take longer than a second.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "series/evaluation/progress.h"
#include "series/evaluation/steady_time_left.h"
#include "series/kernel/series_sum.h"

namespace vadevuz {

// A time left in English: "40 s", "3 min", "1 hour", "2 hours", "5 days", "300 years".
std::string DurationText(const RoundedDuration& duration);

// Shows "vadevuz-calc: N% of about T terms, about D left" on `terminal`, rewritten in place at
// most ten times a second, once the summation has run for a second (the time left once it can
// be estimated, held by SteadyTimeLeft); Clear() and the destructor remove it again. The line
// is cut to one column less than the width of the terminal `width_fd` (read at the start and
// after every SIGWINCH that InstallTerminalSignals catches), so that it never wraps; -1: no
// limit. Reads the clock only every few thousand terms, so it does not slow the summation.
class TerminalProgress final : public SummationObserver {
 public:
  TerminalProgress(std::ostream& terminal, std::uint64_t estimated_terms, int width_fd = -1);
  ~TerminalProgress() override { Clear(); }
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  bool KeepGoing(std::uint64_t terms) override;
  void Clear();

 private:
  using Clock = std::chrono::steady_clock;
  std::ostream& terminal_;
  std::uint64_t estimated_terms_;
  int width_fd_;
  int width_ = 0;  // columns of the terminal; 0 when unknown
  Clock::time_point start_;
  Clock::time_point next_update_;
  SteadyTimeLeft time_left_;
  unsigned calls_ = 0;
};

// The columns of the terminal `fd`, or 0 when it has none.
int TerminalWidth(int fd);

// Installs the process's handlers: SIGWINCH notes that the terminal's width must be read again;
// SIGINT, SIGTERM and SIGHUP first clear a progress line on standard error that a
// TerminalProgress shows, then end the process as the signal does by default.
void InstallTerminalSignals();

}  // namespace vadevuz
