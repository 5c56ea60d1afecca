#pragma once
// The summation of a long series on several threads, for EvaluateSeries.

#include <chrono>
#include <cstdint>
#include <optional>

#include "base/extended.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/settled_stop.h"

namespace vadevuz {

// How the terms are shared out: in every group of `group` consecutive terms the summing thread
// (the caller's) forms the first `own`, and the `threads - 1` helpers form the others in turn.
// With own = 0 the summing thread only adds the helpers' terms and tests them.
struct ThreadLayout {
  unsigned threads;
  unsigned group;
  unsigned own;
  bool operator==(const ThreadLayout&) const = default;
};

// The layouts SumOnThreads runs.
inline constexpr ThreadLayout kThreadLayouts[] = {
    {2, 1, 0}, {2, 5, 1}, {2, 3, 1}, {2, 2, 1}, {2, 3, 2},
    {2, 4, 3}, {3, 2, 0}, {3, 3, 1}, {4, 3, 0}, {4, 4, 1},
};

// The layout measured fastest for exponent k (1..10) on `cores` (>= 2) cores, at most 4 threads;
// empty where one thread is faster.
std::optional<ThreadLayout> FastestLayout(std::int32_t k, unsigned cores);

// Terms per block of `layout`, one of kThreadLayouts. Blocks begin at index 2; the observer is
// called, and the settled stop asked, at the end of each, that is at the indices
// 1 + j * BlockTerms(layout).
std::uint64_t BlockTerms(ThreadLayout layout);

// k >= 1, `layout` one of kThreadLayouts. Every thread carries q^(n-1) from 1 (the same bits on
// each: the chain cannot be split) and forms its part of every group; the calling thread adds
// all terms in order. So the sum, the term count and the error kind of a fault are those of the
// loop on one thread with the same stop (`settled` may be null: the full loop). The calling thread
// never waits long for a helper: a share not ready in time it forms itself. The observer is called
// on the calling thread once per block. Each helper runs in the program's floating-point
// environment; all are told to stop and joined before this returns or throws, each within a block
// of its work. Empty when no helper could be started or the layout is not one of kThreadLayouts.
std::optional<SeriesEvaluation> SumOnThreads(std::int32_t k, Extended q,
                                             SummationObserver* observer,
                                             const SettledStop* settled, ThreadLayout layout);

// For tests: from the next SumOnThreads on, helper 1 sleeps `per_block` in each of the first
// `blocks` blocks it takes on, before it forms its terms, as a helper does that the scheduler
// starves. None, the default, in the program.
void DelayHelperForTesting(std::chrono::microseconds per_block,
                           std::uint64_t blocks = ~std::uint64_t{0});

}  // namespace vadevuz
