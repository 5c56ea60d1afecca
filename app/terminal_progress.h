#pragma once
// A progress line on a terminal for summations that take longer than a second.

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "series/evaluation/progress_reporter.h"
#include "series/kernel/summation.h"

namespace vadevuz {

// Shows "vadevuz-calc: N% of about T terms, about D left" on `terminal` as ProgressReporter
// writes it for the terminal line, rewritten in place at most ten times a second once the
// summation has run for a second; Clear() and the destructor remove it again. The line is cut to
// LineRoom of the width of the terminal `width_fd` (read at the start and after every SIGWINCH
// that InstallTerminalSignals catches), so that neither the line nor a "^C" echoed after it ever
// wraps; -1: no limit. Reads the clock only every few thousand terms, so it does not slow the
// summation.
class TerminalProgress final : public SummationObserver {
 public:
  TerminalProgress(std::ostream& terminal, std::uint64_t estimated_terms, int width_fd = -1);
  // Clears the line; a terminal that fails meanwhile (a stream that throws) is let go.
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  bool KeepGoing(std::uint64_t terms) override;
  void Clear();

 private:
  std::ostream& terminal_;
  int width_fd_;
  int width_ = 0;  // columns of the terminal; 0 when unknown
  ProgressReporter reporter_;
  unsigned calls_ = 0;
};

// How many columns of a terminal `width` columns wide the progress line may take: all but the
// last three (none on a terminal narrower than that).
std::size_t LineRoom(int width);

// The columns of the terminal `fd`, or 0 when it has none.
int TerminalWidth(int fd);

// Installs the process's handlers: SIGWINCH notes that the terminal's width must be read again;
// SIGINT, SIGTERM and SIGHUP first clear a progress line on standard error that a
// TerminalProgress shows, then end the process as the signal does by default.
void InstallTerminalSignals();

}  // namespace vadevuz
