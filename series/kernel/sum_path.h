#pragma once
// The path of a sum: the running sum the loop had after term n, kept at checkpoints while the
// sum runs, for showing how the rounding drifted from the exact partial sums.

#include <cstdint>
#include <vector>

#include "base/extended.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/settled_stop.h"

namespace vadevuz {

// The indices a path keeps: 1 to 10, then 20 a decade, 10^(j/20) rounded to three digits times
// a power of ten (11, 13, 14, 16, ..., 79, 89, 100, 112, 126, ..., 891, 1000, 1120, ...).
bool IsPathCheckpoint(std::uint64_t n);
// The first checkpoint above n.
std::uint64_t NextPathCheckpoint(std::uint64_t n);

struct PathPoint {
  std::uint64_t n;
  Extended sum;  // the loop's running sum after term n
};

struct SumPath {
  std::int32_t k = 0;
  Extended q = 0.0_ext;
  // k = 0: the result is the closed form and the loop is not run; `points` then holds the
  // checkpoints' indices only (their sums 0).
  bool closed_form = false;
  // Increasing n: the checkpoints up to the first index of the settled stop's grid (formed again
  // by the plain loop, the same arithmetic), then the first grid index at or after each further
  // checkpoint (every plan calls its observer there, so the path is the same with any), then
  // the evaluation's end; after a settled stop, the further checkpoints and the loop's end with
  // the result, which the loop would have kept.
  std::vector<PathPoint> points;
  std::uint64_t terms = 0;  // where the evaluation ended
  // Where the settled stop ended the sum, or 0 when it ran to the loop's end. From there on the
  // partial sums of the loop equal the result, bit for bit.
  std::uint64_t settled_index = 0;
  // The last index of the specified loop (its first term below the stopping threshold): the
  // evaluation's end, or after a settled stop the term estimate's (loop_end_estimated).
  std::uint64_t loop_end = 0;
  bool loop_end_estimated = false;
};

// Records the path of one summation: pass it as the summation's observer. It hands every call
// on to `inner` (may be null), so that progress and interruption work as without it, and costs
// one comparison per call between checkpoints.
class PathRecorder final : public SummationObserver {
 public:
  explicit PathRecorder(SummationObserver* inner) : inner_(inner) {}

  bool KeepGoing(std::uint64_t terms) override;
  bool KeepGoingAfter(std::uint64_t terms, Extended sum) override;

  // The path of the summation that ended with `evaluation`, of k and q as summed. Runs the
  // plain loop for the terms up to the first grid index (at most 24 577 of them): call it on the
  // summing thread, in the program's floating-point environment, right after the sum.
  SumPath Finish(std::int32_t k, Extended q, const SeriesEvaluation& evaluation) const;

 private:
  SummationObserver* inner_;
  std::vector<PathPoint> recorded_;
  // The next checkpoint to record at a call: those up to the first grid index Finish forms.
  std::uint64_t next_ = NextPathCheckpoint(1 + kSettledGridTerms);
};

}  // namespace vadevuz
