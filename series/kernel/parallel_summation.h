#pragma once
// The summation of a long series on several threads, for EvaluateSeries.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/extended.h"
#include "series/kernel/settled_stop.h"
#include "series/kernel/summation.h"

namespace vadevuz {

// Whether a summation can run on several threads: not in wasm32, whose module runs in one
// worker.
#if defined(__wasm__)
inline constexpr bool kSummationThreads = false;
#else
inline constexpr bool kSummationThreads = true;
#endif

// How the terms are shared out: in every group of `group` consecutive terms the summing thread
// (the caller's) forms the first `own`, and the `threads - 1` helpers form the others in turn.
// With own = 0 the summing thread only adds the helpers' terms and tests them.
struct ThreadLayout {
  unsigned threads;
  unsigned group;
  unsigned own;
  bool operator==(const ThreadLayout&) const = default;
};

// The layout measured fastest for each k on 2, 3 and 4 processors: [cores - 2][k - 1]
// (bench/series_bench, BM_Layout; the figures are in docs/). The x87's, and the software type's,
// whose terms cost more beside its chain and whose summing thread's additions do too
// (docs/software-threads.md).
// clang-format off
inline constexpr ThreadLayout kFastestX87Layouts[kMaxThreads - 1][10] = {
    {{2, 3, 2}, {2, 3, 2}, {2, 3, 2}, {2, 3, 2}, {2, 3, 2},   // k = 1 to 5
     {2, 3, 2}, {2, 3, 2}, {2, 3, 2}, {2, 2, 1}, {2, 2, 1}},  // k = 6 to 10
    {{3, 4, 2}, {3, 4, 2}, {3, 4, 2}, {3, 6, 2}, {3, 6, 2},
     {3, 6, 2}, {3, 6, 2}, {3, 6, 2}, {3, 6, 2}, {3, 6, 2}},
    {{4, 8, 2}, {4, 8, 2}, {4, 8, 2}, {4, 8, 2}, {4, 8, 2},
     {4, 8, 2}, {4, 8, 2}, {4, 8, 2}, {4, 8, 2}, {4, 8, 2}},
};
inline constexpr ThreadLayout kFastestSoftwareLayouts[kMaxThreads - 1][10] = {
    {{2, 3, 1}, {2, 3, 1}, {2, 3, 1}, {2, 3, 1}, {2, 3, 1},
     {2, 3, 1}, {2, 3, 1}, {2, 3, 1}, {2, 3, 1}, {2, 3, 1}},
    {{3, 4, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 0},
     {3, 4, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 0}, {3, 4, 0}},
    {{4, 3, 0}, {4, 3, 0}, {4, 3, 0}, {4, 3, 0}, {4, 3, 0},
     {4, 6, 0}, {4, 6, 0}, {4, 6, 0}, {4, 6, 0}, {4, 6, 0}},
};
// clang-format on
inline constexpr const auto& kFastestLayouts =
    std::is_same_v<Extended, long double> ? kFastestX87Layouts : kFastestSoftwareLayouts;

// The layouts SumOnThreads runs: those of kFastestLayouts, each once, in the table's order.
inline constexpr auto kThreadLayouts = [] {
  constexpr auto entry = [](std::size_t i) { return kFastestLayouts[i / 10][i % 10]; };
  // Whether entry `i` of the table read row by row is the first of its layout.
  constexpr auto first_of_its_kind = [entry](std::size_t i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (entry(j) == entry(i)) return false;
    }
    return true;
  };
  constexpr std::size_t kEntries = std::size(kFastestLayouts) * 10;
  constexpr std::size_t kCount = [first_of_its_kind] {
    std::size_t count = 0;
    for (std::size_t i = 0; i < kEntries; ++i) count += first_of_its_kind(i) ? 1 : 0;
    return count;
  }();
  std::array<ThreadLayout, kCount> layouts{};
  std::size_t count = 0;
  for (std::size_t i = 0; i < kEntries; ++i) {
    if (first_of_its_kind(i)) layouts[count++] = entry(i);
  }
  return layouts;
}();

// The layout for exponent k (1..10) on `cores` processors: kFastestLayouts' for 2 to 4, its
// 4-processor one above; empty for k outside 1..10 or fewer than 2 processors (one thread).
std::optional<ThreadLayout> FastestLayout(std::int32_t k, unsigned cores);

// Terms per block of `layout`, one of kThreadLayouts (0 for another). Blocks begin at index 2;
// the observer is called at the end of each, that is at the indices 1 + j * BlockTerms(layout),
// and the settled stop asked at those on its grid. Every block length divides
// kSettledGridTerms.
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
