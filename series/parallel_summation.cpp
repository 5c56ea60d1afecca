#include "series/parallel_summation.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "base/fpu_environment.h"
#include "series/term_power.h"

namespace vadevuz {
namespace {

// A block is kGroupsPerBlock groups of `threads` consecutive terms; thread i forms the i-th
// term of every group. The ring holds the blocks the helpers may run ahead of the summing thread.
constexpr int kGroupsPerBlock = 1024;
constexpr int kRingBlocks = 64;
constexpr std::uint16_t kThresholdExponent = 0x3FDA;  // biased exponent of kStopThreshold

// One thread's terms of one block, with what the summing thread needs to know of them.
struct alignas(64) Share {
  long double terms[kGroupsPerBlock];
  int first_small = kGroupsPerBlock;     // group of the first term below kStopThreshold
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

// |t| < kStopThreshold, asked of a term just stored: its exponent rules out nearly every term
// without touching the x87 unit; the rest (near the threshold, infinities and NaNs) are compared
// as the loop on one thread compares them, raising the same flags.
[[gnu::always_inline]] inline bool BelowThreshold(const long double& stored) {
  std::uint16_t exponent;
  std::memcpy(&exponent, reinterpret_cast<const unsigned char*>(&stored) + 8, 2);
  exponent &= 0x7FFF;
  if (exponent > kThresholdExponent && exponent != 0x7FFF) [[likely]]
    return false;
  return std::fabs(stored) < kStopThreshold;
}

// Forms every kStep-th term from `n` on into `share`. `r` enters as q^(n-2) and leaves as the
// power before the thread's first term of the next block. With kStep fixed, `r`, `q` and the
// power of the index stay in registers: the only store is that of the term.
template <unsigned kStep>
[[gnu::always_inline]] inline void FormTerm(std::int32_t k, long double q, long double& r,
                                            std::uint64_t n, Share& share, int g,
                                            int& first_small) {
  r *= q;
  share.terms[g] = PowerOfIndex(n, k) * r;
  if (BelowThreshold(share.terms[g]) && first_small == kGroupsPerBlock) first_small = g;
  for (unsigned i = 1; i < kStep; ++i) r *= q;
}

template <unsigned kStep>
void FormShare(std::int32_t k, long double q, long double& r, std::uint64_t n, Share& share) {
  long double chain = r;
  int first_small = kGroupsPerBlock;
  for (int g = 0; g < kGroupsPerBlock; ++g, n += kStep) {
    FormTerm<kStep>(k, q, chain, n, share, g, first_small);
  }
  share.first_small = first_small;
  r = chain;
}

// Advances the chain over a block whose share the summing thread has formed.
void SkipShare(long double q, long double& r, std::uint64_t terms) {
  long double chain = r;
  for (std::uint64_t i = 0; i < terms; ++i) chain *= q;
  r = chain;
}

// The summing thread's block: it carries the chain through every term, forms the terms of the
// shares that `formed` leaves null (its own, and those of late helpers) and adds them straight
// from the registers, and adds the helpers' terms in between, in order. `r` enters as the power
// before the block's first term, `n` is that term's index. Returns the sum; `first_small` gets
// the position in the block of the first term formed here below kStopThreshold (or the block's
// length). With kHelpersReady every helper share is formed: only the thread's own is formed here.
template <unsigned kStep, bool kHelpersReady>
long double SumBlock(std::int32_t k, long double q, long double& r, std::uint64_t n,
                     const Share* const* formed, long double sum, std::uint64_t& first_small) {
  long double chain = r;
  std::uint64_t small = std::uint64_t{kGroupsPerBlock} * kStep;
  for (int g = 0; g < kGroupsPerBlock; ++g, n += kStep) {
    for (unsigned i = 0; i < kStep; ++i) {
      chain *= q;
      if (i == 0 || (!kHelpersReady && formed[i] == nullptr)) {
        const long double t = PowerOfIndex(n + i, k) * chain;
        sum += t;
        if (std::fabs(t) < kStopThreshold) [[unlikely]] {
          small = std::min<std::uint64_t>(small, std::uint64_t(g) * kStep + i);
        }
      } else {
        sum += formed[i]->terms[g];
      }
    }
  }
  first_small = small;
  r = chain;
  return sum;
}

// The terms of a block up to position `stop`, added to `sum` one by one: the end of the series.
long double SumBlockUpTo(std::int32_t k, long double q, long double r, std::uint64_t n,
                         const Share* const* formed, unsigned threads, std::uint64_t stop,
                         long double sum) {
  for (std::uint64_t j = 0; j <= stop; ++j) {
    r *= q;
    const Share* share = formed[j % threads];
    sum += share != nullptr ? share->terms[j / threads] : PowerOfIndex(n + j, k) * r;
  }
  return sum;
}

// The kernels for the thread counts EvaluateSeries uses.
struct Kernels {
  using Sum = long double (*)(std::int32_t, long double, long double&, std::uint64_t,
                              const Share* const*, long double, std::uint64_t&);
  void (*form)(std::int32_t, long double, long double&, std::uint64_t, Share&);
  Sum sum_with_helpers_ready;
  Sum sum;
};

template <unsigned kStep>
constexpr Kernels kKernelsFor{&FormShare<kStep>, &SumBlock<kStep, true>, &SumBlock<kStep, false>};

Kernels KernelsFor(unsigned threads) {
  switch (threads) {
    case 2:
      return kKernelsFor<2>;
    case 3:
      return kKernelsFor<3>;
    default:
      return kKernelsFor<4>;
  }
}

class Ring {
 public:
  explicit Ring(unsigned threads) : threads_(threads), shares_(new Share[kRingBlocks * threads]) {}
  Share& At(std::uint64_t block, unsigned thread) {
    return shares_[(block % kRingBlocks) * threads_ + thread];
  }
  unsigned threads() const { return threads_; }
  std::uint64_t block_terms() const { return std::uint64_t{kGroupsPerBlock} * threads_; }
  // Index of the first term of thread `thread` in block `block`.
  std::uint64_t FirstIndex(std::uint64_t block, unsigned thread) const {
    return 2 + block * block_terms() + thread;
  }

  // Blocks whose terms the summing thread has read; a helper refills a slot only after that.
  std::atomic<std::uint64_t> consumed{0};

 private:
  unsigned threads_;
  std::unique_ptr<Share[]> shares_;
};

// Spins briefly, then yields: a block takes microseconds, so waits are short, and the machine
// may be shared.
template <typename Ready>
bool WaitUntil(Ready ready, const std::stop_token& stop) {
  for (int spins = 0; !ready(); ++spins) {
    if (stop.stop_requested()) return false;
    if (spins < 256) {
      _mm_pause();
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
    _mm_pause();
  }
  return ready();
}

void RunHelper(const std::stop_token& stop, Ring& ring, unsigned thread, std::int32_t k,
               long double q) {
  const Kernels kernels = KernelsFor(ring.threads());
  fpu::ResetEnvironment();
  long double r = 1.0L;
  for (unsigned i = 0; i < thread; ++i) r *= q;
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
    kernels.form(k, q, r, ring.FirstIndex(block, thread), share);
    share.faults = fpu::StatusWordAfter(r) & fpu::kFaultFlags;
    share.filled.store(block + 1, std::memory_order_release);
  }
}

}  // namespace

std::optional<SeriesEvaluation> SumOnThreads(std::int32_t k, long double q,
                                             SummationObserver* observer,
                                             const SettledStop* settled, unsigned threads) {
  Ring ring(threads);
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
  const Kernels kernels = KernelsFor(threads);
  // Per helper, its share of the current block, or null when this thread forms it: the helper
  // has not begun it (it is descheduled, or behind), or stalled in the middle of it. This
  // thread never writes a helper's slot, which a stalled helper may still be writing.
  std::vector<const Share*> formed(threads, nullptr);
  const std::uint64_t block_terms = ring.block_terms();
  long double r = 1.0L;  // the power before the block's first term
  long double sum = 1.0L;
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
      if (share.first_small < kGroupsPerBlock) {
        stop = std::min<std::uint64_t>(stop, std::uint64_t(share.first_small) * threads + i);
      }
    }
    const std::uint64_t first = ring.FirstIndex(block, 0);
    const long double r_at_block = r;
    const long double sum_before_block = sum;
    std::uint64_t first_small_here;
    sum = (helpers_ready ? kernels.sum_with_helpers_ready : kernels.sum)(
        k, q, r, first, formed.data(), sum, first_small_here);
    stop = std::min(stop, first_small_here);
    // This thread's own flags cover its own shares and those it formed for helpers.
    faults |= static_cast<std::uint16_t>(fpu::StatusWordAfter(sum) & fpu::kFaultFlags);
    if (faults != 0) fpu::RaiseFault(faults);
    if (stop < block_terms) {
      sum = SumBlockUpTo(k, q, r_at_block, first, formed.data(), threads, stop, sum_before_block);
      fpu::CheckFaults(sum);
      return SeriesEvaluation{sum, first + stop};
    }
    // The block's last term, read before the slots are handed back to the helpers (formed again
    // when this thread formed it: the same operations give the same bits).
    const std::uint64_t n = first + block_terms - 1;
    const Share* last_share = formed[threads - 1];
    const long double last = last_share != nullptr ? last_share->terms[kGroupsPerBlock - 1]
                                                   : PowerOfIndex(n, k) * r;
    ring.consumed.store(block + 1, std::memory_order_release);
    if (settled != nullptr && settled->Holds(n, sum, last)) return SeriesEvaluation{sum, n};
    if (observer != nullptr && !observer->KeepGoing(n)) throw EvaluationInterrupted();
  }
}

}  // namespace vadevuz
