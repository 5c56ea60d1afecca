#include "series/kernel/sum_path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "series/kernel/settled_stop.h"
#include "series/kernel/term_estimate.h"
#include "series/kernel/term_run.h"

namespace vadevuz {
namespace {

// 100 * 10^(j/20), rounded: one decade of checkpoints.
constexpr std::array<std::uint64_t, 20> kDecade = {100, 112, 126, 141, 158, 178, 200,
                                                   224, 251, 282, 316, 355, 398, 447,
                                                   501, 562, 631, 708, 794, 891};
constexpr std::uint64_t kEveryIndexUpTo = 10;

// The checkpoints up to the first index of the settled stop's grid are formed again by the plain
// loop; from there on the recorder keeps the grid index at or after each.
constexpr std::uint64_t kPrefixEnd = 1 + kSettledGridTerms;

// The length of the loop the closed form of k = 0 stands for: the first n >= 2 with
// |q|^(n-1) < kStopThreshold, in double (q = 0: 2).
std::uint64_t ClosedFormLoopEnd(Extended q) {
  const double magnitude = std::fabs(ToDouble(q));
  if (magnitude == 0.0) return 2;
  constexpr double kLongest = 0x1p62;
  const double steps = std::floor(std::log(ToDouble(kStopThreshold)) / std::log(magnitude)) + 1;
  return static_cast<std::uint64_t>(std::fmin(std::fmax(steps, 1.0), kLongest)) + 1;
}

}  // namespace

std::uint64_t NextPathCheckpoint(std::uint64_t n) {
  if (n < kEveryIndexUpTo) return n + 1;
  // The decade 10..99 rounds the table to two digits; from 100 on it is scaled exactly.
  for (const std::uint64_t entry : kDecade) {
    const std::uint64_t value = (entry + 5) / 10;
    if (value > n) return value;
  }
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (std::uint64_t scale = 1; scale <= kMax / 1000; scale *= 10) {
    for (const std::uint64_t entry : kDecade) {
      if (entry * scale > n) return entry * scale;
    }
  }
  return kMax;
}

bool IsPathCheckpoint(std::uint64_t n) { return n >= 1 && NextPathCheckpoint(n - 1) == n; }

bool PathRecorder::KeepGoing(std::uint64_t terms) {
  return inner_ == nullptr || inner_->KeepGoing(terms);
}

bool PathRecorder::KeepGoingAfter(std::uint64_t terms, Extended sum) {
  // Only the settled stop's grid: every plan calls here at each of its indices, whatever its
  // threads, so the path is the same with every plan and build.
  if (terms >= next_ && OnSettledGrid(terms)) {
    recorded_.push_back({terms, sum});
    next_ = NextPathCheckpoint(terms);
  }
  return KeepGoing(terms);
}

SumPath PathRecorder::Finish(std::int32_t k, Extended q, const SeriesEvaluation& evaluation) const {
  SumPath path;
  path.k = k;
  path.q = q;
  path.terms = evaluation.terms;
  if (k == 0) {
    // The closed form: the checkpoints of the loop it stands for, without its sums.
    path.closed_form = true;
    path.loop_end = ClosedFormLoopEnd(q);
    path.loop_end_estimated = true;
    for (std::uint64_t n = 1; n <= path.loop_end; n = NextPathCheckpoint(n)) {
      path.points.push_back({n, 0.0_ext});
    }
    if (path.points.back().n != path.loop_end) path.points.push_back({path.loop_end, 0.0_ext});
    return path;
  }
  // The plain loop's first terms: the same operations as the summation's, so the same bits.
  const std::uint64_t prefix_end = std::min(evaluation.terms, kPrefixEnd);
  TermRun<Extended> run{1, 1.0_ext, 1.0_ext, 1.0_ext};
  path.points.push_back({1, run.sum});
  while (run.n < prefix_end) {
    // A run of terms to the next checkpoint: the loop's own steps, at the loop's speed.
    const std::uint64_t next = std::min(NextPathCheckpoint(run.n), prefix_end);
    AddTerms(k, q, kStopThreshold, static_cast<int>(next - run.n), run);
    if (IsPathCheckpoint(run.n)) path.points.push_back({run.n, run.sum});
  }
  for (const PathPoint& point : recorded_) {
    if (point.n > path.points.back().n) path.points.push_back(point);
  }
  if (path.points.back().n != evaluation.terms)
    path.points.push_back({evaluation.terms, evaluation.sum});
  // The settled stop ends only on its grid, and well before the loop's end; the estimate, close
  // to the loop's own count, tells the two apart on the grid.
  const std::uint64_t full = EstimateFullTermCount(k, q);
  if (!OnSettledGrid(evaluation.terms) || evaluation.terms + 1 >= full) {
    path.loop_end = evaluation.terms;
  } else {
    path.settled_index = evaluation.terms;
    path.loop_end = full;
    path.loop_end_estimated = true;
    // The loop would have gone on to `full` with the sum unchanged.
    for (std::uint64_t n = NextPathCheckpoint(evaluation.terms); n < full;
         n = NextPathCheckpoint(n)) {
      path.points.push_back({n, evaluation.sum});
    }
    path.points.push_back({full, evaluation.sum});
  }
  return path;
}

}  // namespace vadevuz
