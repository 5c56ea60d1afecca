#include "app/terminal_progress.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "series/evaluation/progress.h"

namespace vadevuz {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);
constexpr auto kUpdateInterval = std::chrono::milliseconds(100);
// Observer calls between two clock readings: 64 calls, each after 256 terms on one thread or
// after a block of a few thousand (3 072 to 4 096) when the terms are formed on several threads.
constexpr unsigned kCallsPerClockReading = 64;

}  // namespace

std::string DurationText(const RoundedDuration& duration) {
  const bool one = duration.amount == 1;
  const char* unit = "";
  switch (duration.unit) {
    case TimeUnit::Seconds:
      unit = " s";
      break;
    case TimeUnit::Minutes:
      unit = " min";
      break;
    case TimeUnit::Hours:
      unit = one ? " hour" : " hours";
      break;
    case TimeUnit::Days:
      unit = one ? " day" : " days";
      break;
    case TimeUnit::Years:
      unit = one ? " year" : " years";
      break;
  }
  return std::to_string(duration.amount) + unit;
}

TerminalProgress::TerminalProgress(std::ostream& terminal, std::uint64_t estimated_terms)
    : terminal_(terminal),
      estimated_terms_(std::max<std::uint64_t>(estimated_terms, 1)),
      start_(Clock::now()),
      next_update_(start_ + kQuietStart) {}

bool TerminalProgress::KeepGoing(std::uint64_t terms) {
  if (++calls_ % kCallsPerClockReading != 0) return true;
  const Clock::time_point now = Clock::now();
  if (now < next_update_) return true;
  next_update_ = now + kUpdateInterval;
  const int percent = PercentDone(terms, estimated_terms_);
  const std::chrono::duration<double> elapsed = now - start_;
  const std::optional<RoundedDuration> left = TimeLeft(terms, estimated_terms_, elapsed.count());
  // The text is rewritten in place; the rest of the line is cleared, as it may get shorter.
  terminal_ << "\rvadevuz-calc: " << percent << "% of about " << estimated_terms_ << " terms";
  if (left) terminal_ << ", about " << DurationText(*left) << " left";
  terminal_ << "\033[K" << std::flush;
  shown_ = true;
  return true;
}

void TerminalProgress::Clear() {
  if (!shown_) return;
  terminal_ << "\r\033[K" << std::flush;
  shown_ = false;
}

}  // namespace vadevuz
