/*
 * Turns readings of one summation into report texts. Due is a time gate in front of Report, so
 * both move the same deadline; Report combines the percentage with the time left held in
 * time_left_ and words them for the face.
 */
#include "series/evaluation/progress_reporter.h"

#include "series/evaluation/progress.h"
#include "series/evaluation/progress_text.h"

namespace vadevuz {

ProgressSchedule ScheduleOf(ProgressFace face) {
  using std::chrono::milliseconds;
  switch (face) {
    case ProgressFace::TerminalLine:
      return {milliseconds(1000), milliseconds(100)};
    case ProgressFace::ResultField:
      break;
  }
  return {milliseconds(200), milliseconds(100)};
}

ProgressReporter::ProgressReporter(ProgressFace face, std::uint64_t estimated_terms,
                                   Clock::time_point start)
    : face_(face),
      estimated_terms_(estimated_terms),
      start_(start),
      next_due_(start + ScheduleOf(face).delay) {}

std::optional<std::string> ProgressReporter::Due(std::uint64_t done, Clock::time_point now) {
  if (now < next_due_) return std::nullopt;
  return Report(done, now);
}

std::string ProgressReporter::Report(std::uint64_t done, Clock::time_point now) {
  // Counted from now, not from the missed deadline, so late polls cause no burst: a terminal
  // report at 1250 ms makes the next due at 1350 ms.
  next_due_ = now + ScheduleOf(face_).interval;
  const std::chrono::duration<double> elapsed = now - start_;
  const int percent = PercentDone(done, estimated_terms_);
  // Update remembers earlier readings, so reports must be asked for in order of time.
  const std::optional<RoundedDuration> left =
      time_left_.Update(done, estimated_terms_, elapsed.count());
  if (face_ == ProgressFace::TerminalLine)
    return TerminalProgressText(percent, estimated_terms_, left);
  return ProgressText(percent, left);
}

}  // namespace vadevuz
