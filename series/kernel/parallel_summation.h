#pragma once
// The summation of a long series on several threads, for EvaluateSeries.

#include <cstdint>
#include <optional>

#include "base/extended.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/settled_stop.h"

namespace vadevuz {

// k >= 1, 2 <= threads <= 4. Every thread carries q^(n-1) from 1 (the same bits on each: the chain
// cannot be split) and forms its part of every group of a few terms; the calling thread also
// adds all terms in order. So the sum, the term count and the error kind of a fault are those of
// the loop on one thread with the same stop (`settled` may be null: the full loop). The observer is
// called on the calling thread once per block (a few thousand terms). Each helper runs in the
// program's floating-point environment; all are joined before this returns or throws. Empty
// when no helper could be started.
std::optional<SeriesEvaluation> SumOnThreads(std::int32_t k, Extended q,
                                             SummationObserver* observer,
                                             const SettledStop* settled, unsigned threads);

}  // namespace vadevuz
