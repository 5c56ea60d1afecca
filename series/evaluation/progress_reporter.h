#pragma once
// The progress of one long summation as every face reports it: when a report is due, how far
// the summation has come, the steady time left, and the text in the face's words.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "series/evaluation/steady_time_left.h"

namespace vadevuz {

// Where the progress is shown.
enum class ProgressFace {
  // The window's and the page's result field, in Italian: "Calcolo in corso... 40%",
  // "40%, ancora 3 min". Shown after 200 ms.
  ResultField,
  // The command line's progress line on a terminal, in English: "vadevuz-calc: 40% of about
  // 217296041 terms, about 3 min left". Shown after a second, as most sums end before.
  TerminalLine,
};

// The first report comes `delay` after the start, each later one `interval` after the previous.
struct ProgressSchedule {
  std::chrono::milliseconds delay;
  std::chrono::milliseconds interval;
};

ProgressSchedule ScheduleOf(ProgressFace face);

// One object per summation; no threads, no allocation but the texts.
class ProgressReporter {
 public:
  using Clock = std::chrono::steady_clock;

  ProgressReporter(ProgressFace face, std::uint64_t estimated_terms,
                   Clock::time_point start = Clock::now());

  // The report due at `now` with `done` terms done, or nothing before the schedule calls for
  // one.
  std::optional<std::string> Due(std::uint64_t done, Clock::time_point now);

  // The report at `now` with `done` terms done, for a face whose own timer keeps the schedule;
  // the next one is due an interval later.
  std::string Report(std::uint64_t done, Clock::time_point now);

  std::uint64_t EstimatedTerms() const { return estimated_terms_; }

 private:
  ProgressFace face_;
  std::uint64_t estimated_terms_;
  Clock::time_point start_;
  Clock::time_point next_due_;
  SteadyTimeLeft time_left_;
};

}  // namespace vadevuz
