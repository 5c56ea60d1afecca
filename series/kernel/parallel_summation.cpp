#include "series/kernel/parallel_summation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/fpu_environment.h"
#include "base/spin_pause.h"
#include "series/kernel/term_power.h"

namespace vadevuz {
namespace {

// A block is a run of groups of kStep consecutive terms (a Layout); the summing thread forms the
// first kOwn terms of every group and adds them straight from its registers, the helpers form
// the others, in turn, and store them. The ring holds the blocks the helpers may run ahead of
// the summing thread.
constexpr int kShareTerms = 1024;
constexpr int kRingBlocks = 64;
constexpr std::uint16_t kThresholdExponent = 0x3FDA;  // biased exponent of kStopThreshold

// One helper's terms of one block, with what the summing thread needs to know of them.
struct alignas(64) Share {
  Extended terms[kShareTerms];
  int first_small = kShareTerms;         // the first term below kStopThreshold
  std::uint16_t faults = 0;              // fault flags the forming thread has raised so far
  std::atomic<std::uint64_t> filled{0};  // number of the block held + 1; 0 while none
  // Number of the block + 1 once a thread has taken the share on: its helper, or the summing
  // thread when the helper is late (descheduled on a busy machine). The other one skips it.
  std::atomic<std::uint64_t> claimed{0};

  // True for the first of the two threads that ask for block `block`; false also when the slot
  // already holds a later block (the helper is that far behind: the summing thread did it).
  bool Claim(std::uint64_t block) {
    std::uint64_t current = claimed.load();
    while (current < block + 1) {
      if (claimed.compare_exchange_weak(current, block + 1)) return true;
    }
    return false;
  }
};

// Who forms which term of a group, for `kThreads` threads.
template <unsigned kStepTerms, unsigned kOwnTerms, unsigned kThreads>
struct Layout {
  static constexpr unsigned kStep = kStepTerms;
  static constexpr unsigned kOwn = kOwnTerms;
  static constexpr unsigned kPerHelper = (kStep - kOwn) / (kThreads - 1);
  static_assert(kOwn >= 1 && kPerHelper >= 1 && kPerHelper * (kThreads - 1) == kStep - kOwn &&
                kShareTerms % kPerHelper == 0);
  static constexpr unsigned kGroups = kShareTerms / kPerHelper;
  static constexpr std::uint64_t kBlockTerms = std::uint64_t{kGroups} * kStep;

  // The thread that forms the term at `position` of a group, and where it keeps it in a group.
  static constexpr unsigned Thread(unsigned position) {
    return position < kOwn ? 0 : 1 + (position - kOwn) % (kThreads - 1);
  }
  static constexpr unsigned Slot(unsigned position) { return (position - kOwn) / (kThreads - 1); }
  // Position in the block of the term a helper keeps at `index` of its share.
  static std::uint64_t BlockPosition(unsigned helper, int index) {
    const unsigned group = unsigned(index) / kPerHelper, slot = unsigned(index) % kPerHelper;
    return std::uint64_t{group} * kStep + kOwn + slot * (kThreads - 1) + (helper - 1);
  }
};

// |t| < kStopThreshold, asked of a term just stored: its exponent rules out nearly every term
// without touching the x87 unit; the rest (near the threshold, infinities and NaNs) are compared
// as the loop on one thread compares them, raising the same flags.
[[gnu::always_inline]] inline bool BelowThreshold(const Extended& stored) {
  std::uint16_t exponent;
  std::memcpy(&exponent, reinterpret_cast<const unsigned char*>(&stored) + 8, 2);
  exponent &= 0x7FFF;
  if (exponent > kThresholdExponent && exponent != 0x7FFF) [[likely]]
    return false;
  return fabs(stored) < kStopThreshold;
}

// Calls step.template operator()<p>() for every position p of a group, in order, each with its
// position as a constant: who forms a term is then known where the code is generated.
template <unsigned kStep, typename Step>
[[gnu::always_inline]] inline void ForEachPosition(Step&& step) {
  [&]<unsigned... kPositions>(std::integer_sequence<unsigned, kPositions...>) {
    (step.template operator()<kPositions>(), ...);
  }
  (std::make_integer_sequence<unsigned, kStep>{});
}

// Forms helper kHelper's terms of the block that begins at index `n` into `share`. `r` enters as
// the power before the block's first term and leaves as that of the next block. The chain, `q`
// and the power of the index stay in registers: the only store is that of the term.
template <typename L, unsigned kHelper>
void FormShare(std::int32_t k, Extended q, Extended& r, std::uint64_t n, Share& share) {
  Extended chain = r;
  int first_small = kShareTerms;
  for (unsigned g = 0; g < L::kGroups; ++g, n += L::kStep) {
    ForEachPosition<L::kStep>([&]<unsigned kPosition>() {
      chain *= q;
      if constexpr (L::Thread(kPosition) == kHelper) {
        const int index = int(g * L::kPerHelper + L::Slot(kPosition));
        share.terms[index] = PowerOfIndex(n + kPosition, k) * chain;
        if (BelowThreshold(share.terms[index]) && first_small == kShareTerms) first_small = index;
      }
    });
  }
  share.first_small = first_small;
  r = chain;
}

// Advances the chain over a block whose share the summing thread has formed.
void SkipShare(Extended q, Extended& r, std::uint64_t terms) {
  Extended chain = r;
  for (std::uint64_t i = 0; i < terms; ++i) chain *= q;
  r = chain;
}

// The summing thread's block: it carries the chain through every term, forms the terms of the
// shares that `formed` leaves null (its own, and those of late helpers) and adds them straight
// from the registers, and adds the helpers' terms in between, in order. `r` enters as the power
// before the block's first term, `n` is that term's index. Returns the sum; `first_small` gets
// the position in the block of the first term formed here below kStopThreshold (or the block's
// length). With kHelpersReady every helper share is formed: only the thread's own is formed here.
template <typename L, bool kHelpersReady>
Extended SumBlock(std::int32_t k, Extended q, Extended& r, std::uint64_t n,
                  const Share* const* formed, Extended sum, std::uint64_t& first_small) {
  Extended chain = r;
  std::uint64_t small = L::kBlockTerms;
  for (unsigned g = 0; g < L::kGroups; ++g, n += L::kStep) {
    ForEachPosition<L::kStep>([&]<unsigned kPosition>() {
      constexpr unsigned kThread = L::Thread(kPosition);
      chain *= q;
      if (kThread == 0 || (!kHelpersReady && formed[kThread] == nullptr)) {
        const Extended t = PowerOfIndex(n + kPosition, k) * chain;
        sum += t;
        if (fabs(t) < kStopThreshold) [[unlikely]] {
          small = std::min<std::uint64_t>(small, std::uint64_t{g} * L::kStep + kPosition);
        }
      } else {
        sum += formed[kThread]->terms[g * L::kPerHelper + L::Slot(kPosition)];
      }
    });
  }
  first_small = small;
  r = chain;
  return sum;
}

// The term at `position` of a block: read from its share, or formed from `r`, the power it has.
template <typename L>
Extended TermAt(std::int32_t k, Extended r, std::uint64_t n, const Share* const* formed,
                std::uint64_t position) {
  const unsigned in_group = unsigned(position % L::kStep);
  const unsigned thread = L::Thread(in_group);
  if (thread != 0 && formed[thread] != nullptr) {
    return formed[thread]->terms[(position / L::kStep) * L::kPerHelper + L::Slot(in_group)];
  }
  return PowerOfIndex(n + position, k) * r;
}

// The terms of a block up to position `stop`, added to `sum` one by one: the end of the series.
template <typename L>
Extended SumBlockUpTo(std::int32_t k, Extended q, Extended r, std::uint64_t n,
                      const Share* const* formed, std::uint64_t stop, Extended sum) {
  for (std::uint64_t j = 0; j <= stop; ++j) {
    r *= q;
    sum += TermAt<L>(k, r, n, formed, j);
  }
  return sum;
}

// The kernels of a layout, for the thread counts EvaluateSeries uses.
struct Kernels {
  using Form = void (*)(std::int32_t, Extended, Extended&, std::uint64_t, Share&);
  using Sum = Extended (*)(std::int32_t, Extended, Extended&, std::uint64_t, const Share* const*,
                           Extended, std::uint64_t&);
  std::uint64_t block_terms;
  Form form[3];  // by helper, from 1
  Sum sum_with_helpers_ready;
  Sum sum;
  Extended (*sum_up_to)(std::int32_t, Extended, Extended, std::uint64_t, const Share* const*,
                        std::uint64_t, Extended);
  Extended (*term_at)(std::int32_t, Extended, std::uint64_t, const Share* const*, std::uint64_t);
  std::uint64_t (*block_position)(unsigned, int);
};

template <typename L, unsigned kHelper>
constexpr Kernels::Form FormFor() {
  if constexpr (L::Thread(L::kStep - 1) >= kHelper) {
    return &FormShare<L, kHelper>;
  } else {
    return nullptr;
  }
}

template <typename L>
constexpr Kernels kKernelsFor{
    L::kBlockTerms,     {FormFor<L, 1>(), FormFor<L, 2>(), FormFor<L, 3>()},
    &SumBlock<L, true>, &SumBlock<L, false>,
    &SumBlockUpTo<L>,   &TermAt<L>,
    &L::BlockPosition};

// On two cores (bench/series_bench, k = 10, q = 0.999999) the helper, which stores its terms,
// is the slower one: with groups of 3 terms, 2 formed by the summing thread, the sum takes 0.6
// of the time on one thread; 1 of 2 takes 0.74, 3 of 4 0.63, 3 of 5 0.7.
Kernels KernelsFor(unsigned threads) {
  switch (threads) {
    case 2:
      return kKernelsFor<Layout<3, 2, 2>>;
    case 3:
      return kKernelsFor<Layout<3, 1, 3>>;
    default:
      return kKernelsFor<Layout<4, 1, 4>>;
  }
}

class Ring {
 public:
  Ring(unsigned threads, std::uint64_t block_terms)
      : threads_(threads), block_terms_(block_terms), shares_(new Share[kRingBlocks * threads]) {}
  Share& At(std::uint64_t block, unsigned thread) {
    return shares_[(block % kRingBlocks) * threads_ + thread];
  }
  unsigned threads() const { return threads_; }
  std::uint64_t block_terms() const { return block_terms_; }
  // Index of the first term of block `block`.
  std::uint64_t FirstIndex(std::uint64_t block) const { return 2 + block * block_terms_; }

  // Blocks whose terms the summing thread has read; a helper refills a slot only after that.
  std::atomic<std::uint64_t> consumed{0};

 private:
  unsigned threads_;
  std::uint64_t block_terms_;
  std::unique_ptr<Share[]> shares_;
};

// Spins briefly, then yields: a block takes microseconds, so waits are short, and the machine
// may be shared.
template <typename Ready>
bool WaitUntil(Ready ready, const std::stop_token& stop) {
  for (int spins = 0; !ready(); ++spins) {
    if (stop.stop_requested()) return false;
    if (spins < 256) {
      SpinPause();
    } else {
      std::this_thread::yield();
    }
  }
  return true;
}

// Spins for about the time a helper takes for a share; false if `ready` did not come true.
template <typename Ready>
bool SpinUntil(Ready ready) {
  for (int spins = 0; spins < 1024; ++spins) {
    if (ready()) return true;
    SpinPause();
  }
  return ready();
}

void RunHelper(const std::stop_token& stop, Ring& ring, unsigned thread, std::int32_t k,
               Extended q) {
  const Kernels kernels = KernelsFor(ring.threads());
  fpu::ResetEnvironment();
  Extended r = 1.0_ext;
  for (std::uint64_t block = 0;; ++block) {
    const bool free = WaitUntil(
        [&] {
          return block < kRingBlocks ||
                 ring.consumed.load(std::memory_order_acquire) > block - kRingBlocks;
        },
        stop);
    if (!free) return;
    Share& share = ring.At(block, thread);
    if (!share.Claim(block)) {
      SkipShare(q, r, ring.block_terms());
      continue;
    }
    kernels.form[thread - 1](k, q, r, ring.FirstIndex(block), share);
    share.faults = fpu::StatusWordAfter(r) & fpu::kFaultFlags;
    share.filled.store(block + 1, std::memory_order_release);
  }
}

}  // namespace

std::optional<SeriesEvaluation> SumOnThreads(std::int32_t k, Extended q,
                                             SummationObserver* observer,
                                             const SettledStop* settled, unsigned threads) {
  const Kernels kernels = KernelsFor(threads);
  Ring ring(threads, kernels.block_terms);
  // Declared after the ring: on every way out, each helper is told to stop and joined first.
  std::vector<std::jthread> helpers;
  try {
    helpers.reserve(threads - 1);
    for (unsigned i = 1; i < threads; ++i) {
      helpers.emplace_back(
          [&ring, i, k, q](std::stop_token stop) { RunHelper(stop, ring, i, k, q); });
    }
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  // Per helper, its share of the current block, or null when this thread forms it: the helper
  // has not begun it (it is descheduled, or behind), or stalled in the middle of it. This
  // thread never writes a helper's slot, which a stalled helper may still be writing.
  std::vector<const Share*> formed(threads, nullptr);
  const std::uint64_t block_terms = ring.block_terms();
  Extended r = 1.0_ext;  // the power before the block's first term
  Extended sum = 1.0_ext;
  for (std::uint64_t block = 0;; ++block) {
    std::uint16_t faults = 0;
    std::uint64_t stop = block_terms;
    bool helpers_ready = true;
    for (unsigned i = 1; i < threads; ++i) {
      Share& share = ring.At(block, i);
      const auto filled = [&] { return share.filled.load(std::memory_order_acquire) == block + 1; };
      if (share.Claim(block) || !SpinUntil(filled)) {
        formed[i] = nullptr;
        helpers_ready = false;
        continue;
      }
      formed[i] = &share;
      faults |= share.faults;
      if (share.first_small < kShareTerms) {
        stop = std::min(stop, kernels.block_position(i, share.first_small));
      }
    }
    const std::uint64_t first = ring.FirstIndex(block);
    const Extended r_at_block = r;
    const Extended sum_before_block = sum;
    std::uint64_t first_small_here;
    sum = (helpers_ready ? kernels.sum_with_helpers_ready : kernels.sum)(
        k, q, r, first, formed.data(), sum, first_small_here);
    stop = std::min(stop, first_small_here);
    // This thread's own flags cover its own shares and those it formed for helpers.
    faults |= static_cast<std::uint16_t>(fpu::StatusWordAfter(sum) & fpu::kFaultFlags);
    if (faults != 0) fpu::RaiseFault(faults);
    if (stop < block_terms) {
      sum = kernels.sum_up_to(k, q, r_at_block, first, formed.data(), stop, sum_before_block);
      fpu::CheckFaults(sum);
      return SeriesEvaluation{sum, first + stop};
    }
    // The block's last term, read before the slots are handed back to the helpers (formed again
    // when this thread formed it: the same operations give the same bits).
    const std::uint64_t n = first + block_terms - 1;
    const Extended last = kernels.term_at(k, r, first, formed.data(), block_terms - 1);
    ring.consumed.store(block + 1, std::memory_order_release);
    if (settled != nullptr && settled->Holds(n, sum, last)) return SeriesEvaluation{sum, n};
    if (observer != nullptr && !observer->KeepGoing(n)) throw EvaluationInterrupted();
  }
}

}  // namespace vadevuz
