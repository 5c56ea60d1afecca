#include "series/kernel/parallel_summation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/extended_bits.h"
#include "base/fpu_environment.h"
#include "base/prefetch.h"
#include "base/spin_pause.h"
#include "series/kernel/software_term_run.h"
#include "series/kernel/term_power.h"

namespace vadevuz {
namespace {

// The hand-off between the summing thread (thread 0, the caller's) and its helpers (1, 2, ...).
//
// The terms from index 2 on are cut into blocks of kBlockTerms terms: block b begins at index
// 2 + b * kBlockTerms. A block is cut into groups of kStep terms; the summing thread forms the
// first kOwn of every group, the helpers the others in turn, each into its Share of the block.
// The ring keeps kRingBlocks blocks of shares: block b uses row b % kRingBlocks.
//
// A block number is kept in a share as its tag, b + 1 (TagOf), so that 0 (kNoBlock) means none.
// - Share::claimed holds the tag of the last block whose share some thread took on: the helper,
//   or the summing thread when the helper had not begun it. The compare-exchange of Claim lets
//   exactly one of them have it; the other skips the share. The tag only grows.
// - Only the helper that claimed a share writes its fields, then stores the block's tag in
//   Share::filled (release). The summing thread reads the fields only once it has seen that tag
//   (acquire), and only until it publishes progress past the block.
// - Ring::progress counts the blocks the summing thread has finished reading (release); a helper
//   claims block b only while b < progress + kRingBlocks, so it never writes a row still read.
//   The value kStopped tells the helpers to return; they read progress before every block.
// - The summing thread never waits for a helper longer than kSumPatience: a share not filled by
//   then it forms in its registers, and it never writes a helper's share (a stalled helper may
//   still be writing it). A helper that finds its block finished skips ahead to the block the
//   summing thread published last, with the chain it marked there (Ring::mark_*, a sequence
//   lock); one that finds its block taken carries its chain over it and goes on with the next. A
//   helper that finds no room spins kRoomSpins pauses, then sleeps in progress.wait(); the summing
//   thread wakes it when it publishes or stops.
constexpr int kShareTerms = 2048;
constexpr unsigned kWriteAhead = 64;  // terms: 16 cache lines
constexpr unsigned kReadAhead = 64;
constexpr std::uint64_t kRingBlocks = 8;
constexpr int kRoomSpins = 4096;
constexpr auto kSumPatience = std::chrono::microseconds(50);
constexpr int kPausesPerClockRead = 32;

constexpr std::uint64_t kNoBlock = 0;
constexpr std::uint64_t TagOf(std::uint64_t block) { return block + 1; }
constexpr std::uint64_t kStopped = ~std::uint64_t{0};

// The delay of DelayHelperForTesting.
struct HelperDelay {
  std::chrono::microseconds per_block{0};
  std::uint64_t blocks = 0;
};
std::atomic<std::int64_t> helper_delay_us{0};
std::atomic<std::uint64_t> helper_delay_blocks{0};

// One helper's terms of one block, with what the summing thread needs to know of them.
struct alignas(64) Share {
  Extended terms[kShareTerms];
  Extended chain_out;  // q^(n-1) of the block's last term: where the next block's chain begins
  int first_small;     // index in `terms` of the first term below kStopThreshold, else kShareTerms
  std::uint16_t faults;  // fault flags the helper has raised so far
  bool in_parts;         // formed in the software type's steps in parts: every term normal
  alignas(64) std::atomic<std::uint64_t> claimed{kNoBlock};
  std::atomic<std::uint64_t> filled{kNoBlock};

  // True for the first of the two threads that ask for `block`; false also when the share already
  // belongs to a later block.
  bool Claim(std::uint64_t block) {
    std::uint64_t current = claimed.load();
    while (current < TagOf(block)) {
      if (claimed.compare_exchange_weak(current, TagOf(block))) return true;
    }
    return false;
  }
  bool Holds(std::uint64_t block) const {
    return filled.load(std::memory_order_acquire) == TagOf(block);
  }
};

// Who forms which term of a group, for `kThreads` threads.
template <unsigned kStepTerms, unsigned kOwnTerms, unsigned kThreads>
struct Layout {
  static constexpr unsigned kThreadCount = kThreads;
  static constexpr unsigned kStep = kStepTerms;
  static constexpr unsigned kOwn = kOwnTerms;
  static constexpr unsigned kPerHelper = (kStep - kOwn) / (kThreads - 1);
  static_assert(kPerHelper >= 1 && kPerHelper * (kThreads - 1) == kStep - kOwn &&
                kShareTerms % kPerHelper == 0);
  static constexpr unsigned kGroups = kShareTerms / kPerHelper;
  static constexpr std::uint64_t kBlockTerms = std::uint64_t{kGroups} * kStep;
  // Every index of the settled stop's grid is a block end.
  static_assert(kSettledGridTerms % kBlockTerms == 0);

  // The thread that forms the term at `position` of a group, and where it keeps it in a group.
  static constexpr unsigned Thread(unsigned position) {
    return position < kOwn ? 0 : 1 + (position - kOwn) % (kThreads - 1);
  }
  static constexpr unsigned Slot(unsigned position) { return (position - kOwn) / (kThreads - 1); }
  // Position in a group of a helper's term `slot`.
  static constexpr unsigned Position(unsigned helper, unsigned slot) {
    return kOwn + slot * (kThreads - 1) + (helper - 1);
  }
  // Position in the block of the term a helper keeps at `index` of its share.
  static std::uint64_t BlockPosition(unsigned helper, int index) {
    const unsigned group = unsigned(index) / kPerHelper, slot = unsigned(index) % kPerHelper;
    return std::uint64_t{group} * kStep + kOwn + slot * (kThreads - 1) + (helper - 1);
  }
};

// Calls step.template operator()<p>() for every position p of a group, in order, each with its
// position as a constant: who forms a term is then known where the code is generated.
template <unsigned kStep, typename Step>
[[gnu::always_inline]] inline void ForEachPosition(Step&& step) {
  [&]<unsigned... kPositions>(std::integer_sequence<unsigned, kPositions...>) {
    (step.template operator()<kPositions>(), ...);
  }
  (std::make_integer_sequence<unsigned, kStep>{});
}

// Calls step.template operator()<k>() for k = 1, 2, ... 10 until one returns true: a kernel
// for each exponent, chosen once a block.
template <typename Step>
[[gnu::always_inline]] inline void ForEachPower(Step&& step) {
  [&]<std::int32_t... kPowers>(std::integer_sequence<std::int32_t, kPowers...>) {
    (step.template operator()<kPowers + 1>() || ...);
  }
  (std::make_integer_sequence<std::int32_t, 10>{});
}

// The arithmetic of the kernels on the operators of Extended: the x87's, and the software
// type's outside the case of its steps in parts. `Constants` is what the steps need of q.
struct OperatorSteps {
  using Constants = Extended;  // q
  using Chain = Extended;      // the power of q
  using Term = Extended;
  using Sum = Extended;

  static Chain Enter(Extended r) { return r; }
  static Extended Leave(Chain chain) { return chain; }
  static void Step(Constants q, Chain& chain) { chain *= q; }
  [[gnu::always_inline]] static Term Form(std::uint64_t n, std::int32_t k, const Chain& chain) {
    return PowerOfIndex(n, k) * chain;
  }
  static Extended Stored(Term t) { return t; }
  static Term Load(const Extended& t) { return t; }
  static bool Small(Constants, Term t) { return fabs(t) < kStopThreshold; }
  static void Add(Sum& sum, Term t) { sum += t; }
  // One power at a time: the x87 overlaps its terms' products by itself.
  static constexpr bool kPowersInPairs = false;
  using PowerPair = bool;
  static PowerPair Powers(std::uint64_t, std::uint64_t, std::int32_t, Chain&) { return false; }
  static Term FormWith(const PowerPair&, unsigned, const Chain&) { return Term{}; }
};

// The software type's steps in parts (software_term_run.h), for blocks whose power of q stays
// normal and whose sum stays in range: the same bits as the operators, with precision noted in
// `lost` and raised once a block. The summing thread leaves a block whose sum leaves the case to
// the operators, from its start. kPower: k as a constant, which unrolls the steps of n^k and
// leaves out what other exponents need (0: k as the kernel is given it).
template <std::int32_t kPower = 0>
struct PartsSteps {
  using Constants = const term_parts::RunConstants&;
  struct Chain {
    term_parts::Parts r;
    std::uint64_t lost;  // of the chain and of the terms formed from it
  };
  using Term = term_parts::Parts;
  struct Sum {
    term_parts::Parts value;
    std::uint64_t lost;
    bool left_case;
  };

  static Chain Enter(SoftwareExtended r) { return {term_parts::PartsOf(r), 0}; }
  static SoftwareExtended Leave(const Chain& chain) { return term_parts::Packed(chain.r); }
  [[gnu::always_inline]] static void Step(Constants constants, Chain& chain) {
    term_parts::StepRatio<true>(constants, chain.r, chain.lost);
  }
  [[gnu::always_inline]] static Term Form(std::uint64_t n, std::int32_t k, Chain& chain) {
    return term_parts::TermAtIndex(n, kPower != 0 ? kPower : k, chain.r, chain.lost);
  }
  static SoftwareExtended Stored(Term t) { return term_parts::Packed(t); }
  static Term Load(const SoftwareExtended& t) { return term_parts::PartsOf(t); }
  static bool Small(Constants constants, Term t) {
    return term_parts::BelowThreshold(constants, t);
  }
  [[gnu::always_inline]] static void Add(Sum& sum, Term t) {
    term_parts::AddToSumBelow(sum.value, t, sum.lost, sum.left_case);
  }
  // A helper's two terms of a group: their powers side by side, which pays where the powers
  // are long (docs/software-threads.md).
  static constexpr bool kPowersInPairs = kPower >= 6;
  using PowerPair = term_parts::PowerPair;
  [[gnu::always_inline]] static PowerPair Powers(std::uint64_t n0, std::uint64_t n1, std::int32_t k,
                                                 Chain& chain) {
    return term_parts::PowersSideBySide(n0, n1, kPower != 0 ? kPower : k, chain.lost);
  }
  [[gnu::always_inline]] static Term FormWith(const PowerPair& pair, unsigned slot, Chain& chain) {
    const PowerChain& power = slot == 0 ? pair.first : pair.second;
    return term_parts::TermOf(power.significand, power.exponent, chain.r, chain.lost);
  }
};

// With the software type the kernels also run in its steps in parts.
constexpr bool kStepsInParts = !std::is_same_v<Extended, long double>;

// Forms helper kHelper's terms of the block that begins at index `n` into `share`. `r` enters as
// the power before the block's first term and leaves as that of its last. The chain, `q` and the
// power of the index stay in registers: the only store is that of the term.
template <typename L, unsigned kHelper, typename Steps = OperatorSteps>
void FormShare(std::int32_t k, typename Steps::Constants q, Extended& r, std::uint64_t n,
               Share& share) {
  typename Steps::Chain chain = Steps::Enter(r);
  int first_small = kShareTerms;
  constexpr bool kPairs = Steps::kPowersInPairs && L::kPerHelper == 2;
  for (unsigned g = 0; g < L::kGroups; ++g, n += L::kStep) {
    // The summing thread read these lines a lap of the ring ago: take them over ahead.
    PrefetchForWrite(&share.terms[(g * L::kPerHelper + kWriteAhead) % kShareTerms]);
    [[maybe_unused]] const typename Steps::PowerPair pair =
        kPairs ? Steps::Powers(n + L::Position(kHelper, 0), n + L::Position(kHelper, 1), k, chain)
               : typename Steps::PowerPair{};
    ForEachPosition<L::kStep>([&]<unsigned kPosition>() {
      Steps::Step(q, chain);
      if constexpr (L::Thread(kPosition) == kHelper) {
        const int index = int(g * L::kPerHelper + L::Slot(kPosition));
        const typename Steps::Term t = kPairs ? Steps::FormWith(pair, L::Slot(kPosition), chain)
                                              : Steps::Form(n + kPosition, k, chain);
        share.terms[index] = Steps::Stored(t);
        // Compared in the registers, as the loop on one thread compares (the same flags).
        if (Steps::Small(q, t)) [[unlikely]] {
          first_small = std::min(first_small, index);
        }
      }
    });
  }
  share.first_small = first_small;
  share.chain_out = Steps::Leave(chain);
  r = share.chain_out;
}

// FormShare in the software type's steps in parts, for a chain that stays normal through the
// block.
template <typename L, unsigned kHelper>
void FormShareInParts(const term_parts::RunConstants& constants, std::int32_t k, Extended& r,
                      std::uint64_t n, Share& share) {
  ForEachPower([&]<std::int32_t kPower>() {
    if (k != kPower) return false;
    FormShare<L, kHelper, PartsSteps<kPower>>(k, constants, r, n, share);
    return true;
  });
}

// Carries the chain over a block that another thread formed.
void CarryChain(Extended q, Extended& r, std::uint64_t terms) {
  Extended chain = r;
  for (std::uint64_t i = 0; i < terms; ++i) chain *= q;
  r = chain;
}

// Which shares of a block the summing thread has from its helpers.
enum class Helpers { kAllReady, kSomeReady, kNoneReady };

// The summing thread's block: it forms its own terms and those of the helpers whose share
// `formed` (indexed by helper - 1) leaves null, the late ones, and adds them straight from the
// registers, and adds the helpers' terms in between, in order. `r` enters as the power before the
// block's first term and leaves as that of its last; `n` is the first term's index. Returns the
// sum; `first_small_position` gets the position in the block of the first term formed here below
// kStopThreshold (or the block's length). When every helper's share is ready and the thread forms
// no term of its own, it does not carry the chain either: the helpers' chain gives `r`.
template <typename L, Helpers kHelpers, typename Steps = OperatorSteps>
typename Steps::Sum SumBlock(std::int32_t k, typename Steps::Constants q, Extended& r,
                             std::uint64_t n, const Share* const* formed, typename Steps::Sum sum,
                             std::uint64_t& first_small_position) {
  constexpr bool kCarriesChain = L::kOwn > 0 || kHelpers != Helpers::kAllReady;
  typename Steps::Chain chain = Steps::Enter(r);
  std::uint64_t small = L::kBlockTerms;
  for (unsigned g = 0; g < L::kGroups; ++g, n += L::kStep) {
    if constexpr (kHelpers != Helpers::kNoneReady) {
      // The helpers wrote these lines on their cores: fetch them ahead of the reads.
      for (unsigned h = 0; h + 1 < L::kThreadCount; ++h) {
        if (formed[h] != nullptr) {
          __builtin_prefetch(&formed[h]->terms[(g * L::kPerHelper + kReadAhead) % kShareTerms]);
        }
      }
    }
    ForEachPosition<L::kStep>([&]<unsigned kPosition>() {
      constexpr unsigned kThread = L::Thread(kPosition);
      if constexpr (kCarriesChain) Steps::Step(q, chain);
      if (kThread == 0 || kHelpers == Helpers::kNoneReady ||
          (kHelpers == Helpers::kSomeReady && formed[kThread - 1] == nullptr)) {
        const typename Steps::Term t = Steps::Form(n + kPosition, k, chain);
        Steps::Add(sum, t);
        if (Steps::Small(q, t)) [[unlikely]] {
          small = std::min<std::uint64_t>(small, std::uint64_t{g} * L::kStep + kPosition);
        }
      } else {
        Steps::Add(sum,
                   Steps::Load(formed[kThread - 1]->terms[g * L::kPerHelper + L::Slot(kPosition)]));
      }
    });
  }
  first_small_position = small;
  r = kCarriesChain ? Steps::Leave(chain) : formed[0]->chain_out;
  if constexpr (kCarriesChain && !std::is_same_v<Steps, OperatorSteps>) sum.lost |= chain.lost;
  return sum;
}

// SumBlock in the software type's steps in parts, for a chain that stays normal through the
// block, a sum in range and helpers' shares formed in parts. False, with `r` and `sum` as they
// were and no flag raised, when the sum leaves the steps' case: the operators then sum the block.
// Real is Extended, a parameter so that only the software build, where it is the software type,
// compiles the body.
template <typename L, Helpers kHelpers, typename Real = Extended>
bool SumBlockInParts(const term_parts::RunConstants& constants, std::int32_t k, Real& r,
                     std::uint64_t n, const Share* const* formed, Real& sum,
                     std::uint64_t& first_small_position) {
  Real chain = r;
  const PartsSteps<>::Sum result = SumBlock<L, kHelpers, PartsSteps<>>(
      k, constants, chain, n, formed, {term_parts::PartsOf(sum), 0, false}, first_small_position);
  if (result.left_case) return false;
  if (result.lost != 0) software_fpu::RaiseOnce(software_fpu::kPrecisionFlag);
  r = chain;
  sum = term_parts::Packed(result.value);
  return true;
}

// The term at `position` of a block: read from its share, or formed from `r`, the power it has.
template <typename L>
Extended TermAt(std::int32_t k, Extended r, std::uint64_t n, const Share* const* formed,
                std::uint64_t position) {
  const unsigned in_group = unsigned(position % L::kStep);
  const unsigned thread = L::Thread(in_group);
  if (thread != 0 && formed[thread - 1] != nullptr) {
    return formed[thread - 1]->terms[(position / L::kStep) * L::kPerHelper + L::Slot(in_group)];
  }
  return PowerOfIndex(n + position, k) * r;
}

// The terms of a block up to position `last`, added to `sum` one by one: the end of the series.
template <typename L>
Extended SumBlockUpTo(std::int32_t k, Extended q, Extended r, std::uint64_t n,
                      const Share* const* formed, std::uint64_t last, Extended sum) {
  for (std::uint64_t j = 0; j <= last; ++j) {
    r *= q;
    sum += TermAt<L>(k, r, n, formed, j);
  }
  return sum;
}

// The kernels of a layout.
struct Kernels {
  using Form = void (*)(std::int32_t, Extended, Extended&, std::uint64_t, Share&);
  using Sum = Extended (*)(std::int32_t, Extended, Extended&, std::uint64_t, const Share* const*,
                           Extended, std::uint64_t&);
  unsigned threads;
  std::uint64_t block_terms;
  Form form[3];  // by helper, from 1
  Sum sum[3];    // by Helpers
  Extended (*sum_up_to)(std::int32_t, Extended, Extended, std::uint64_t, const Share* const*,
                        std::uint64_t, Extended);
  Extended (*term_at)(std::int32_t, Extended, std::uint64_t, const Share* const*, std::uint64_t);
  std::uint64_t (*block_position)(unsigned, int);
  // In the software type's steps in parts; null on the x87.
  using FormInParts = void (*)(const term_parts::RunConstants&, std::int32_t, Extended&,
                               std::uint64_t, Share&);
  using SumInParts = bool (*)(const term_parts::RunConstants&, std::int32_t, Extended&,
                              std::uint64_t, const Share* const*, Extended&, std::uint64_t&);
  FormInParts form_in_parts[3];
  SumInParts sum_in_parts[3];
};

template <typename L, unsigned kHelper>
constexpr Kernels::Form FormFor() {
  if constexpr (L::Thread(L::kStep - 1) >= kHelper) {
    return &FormShare<L, kHelper>;
  } else {
    return nullptr;
  }
}

template <typename L, unsigned kHelper>
constexpr Kernels::FormInParts FormInPartsFor() {
  if constexpr (kStepsInParts && L::Thread(L::kStep - 1) >= kHelper) {
    return &FormShareInParts<L, kHelper>;
  } else {
    return nullptr;
  }
}

template <typename L, Helpers kHelpers>
constexpr Kernels::SumInParts SumInPartsFor() {
  if constexpr (kStepsInParts && (L::kThreadCount > 2 || kHelpers != Helpers::kSomeReady)) {
    return &SumBlockInParts<L, kHelpers>;
  } else {
    return nullptr;
  }
}

// With one helper, its share is ready or not: no block has some helpers ready.
template <typename L>
constexpr Kernels::Sum SomeReadyFor() {
  if constexpr (L::kThreadCount > 2) {
    return &SumBlock<L, Helpers::kSomeReady>;
  } else {
    return nullptr;
  }
}

template <ThreadLayout kLayout>
constexpr Kernels KernelsOf() {
  using L = Layout<kLayout.group, kLayout.own, kLayout.threads>;
  return {kLayout.threads,
          L::kBlockTerms,
          {FormFor<L, 1>(), FormFor<L, 2>(), FormFor<L, 3>()},
          {&SumBlock<L, Helpers::kAllReady>, SomeReadyFor<L>(), &SumBlock<L, Helpers::kNoneReady>},
          &SumBlockUpTo<L>,
          &TermAt<L>,
          &L::BlockPosition,
          {FormInPartsFor<L, 1>(), FormInPartsFor<L, 2>(), FormInPartsFor<L, 3>()},
          {SumInPartsFor<L, Helpers::kAllReady>(), SumInPartsFor<L, Helpers::kSomeReady>(),
           SumInPartsFor<L, Helpers::kNoneReady>()}};
}

// The software type's steps in parts for the blocks of one summation, where their case holds;
// never on the x87, whose build instantiates none of them.
template <typename Real>
class PartsBlocks {
 public:
  explicit PartsBlocks(Real q) {
    if constexpr (std::is_same_v<Real, SoftwareExtended>) {
      available_ = term_parts::InStepsCase(q, kStopThreshold);
      if (available_) constants_ = term_parts::ConstantsOf(q, kStopThreshold);
    }
  }
  // True when a chain from `r` stays normal through `steps` steps.
  bool ChainInCase(Real r, std::uint64_t steps) const {
    if constexpr (std::is_same_v<Real, SoftwareExtended>) {
      return available_ && term_parts::ChainStaysNormal(constants_, r, steps);
    } else {
      return false;
    }
  }
  // True when a block of helpers' shares formed in parts, its chain in case, can be summed in
  // parts onto `sum`.
  bool SumInCase(Real sum, const Share* const* formed, unsigned helpers) const {
    if constexpr (std::is_same_v<Real, SoftwareExtended>) {
      for (unsigned h = 0; h < helpers; ++h) {
        if (formed[h] != nullptr && !formed[h]->in_parts) return false;
      }
      return term_parts::SumInStepsCase(sum);
    } else {
      return false;
    }
  }
  void Form(const Kernels& kernels, unsigned helper, std::int32_t k, Real& r, std::uint64_t n,
            Share& share) const {
    if constexpr (std::is_same_v<Real, SoftwareExtended>) {
      kernels.form_in_parts[helper - 1](constants_, k, r, n, share);
    }
  }
  bool Sum(const Kernels& kernels, Helpers helpers, std::int32_t k, Real& r, std::uint64_t n,
           const Share* const* formed, Real& sum, std::uint64_t& first_small_position) const {
    if constexpr (std::is_same_v<Real, SoftwareExtended>) {
      return kernels.sum_in_parts[static_cast<int>(helpers)](constants_, k, r, n, formed, sum,
                                                             first_small_position);
    } else {
      return false;
    }
  }

 private:
  bool available_ = false;
  term_parts::RunConstants constants_{};
};

constexpr std::size_t kLayoutCount = std::size(kThreadLayouts);
constexpr auto kKernels = []<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
  return std::array<Kernels, kLayoutCount>{{KernelsOf<kThreadLayouts[kIndex]>()...}};
}
(std::make_index_sequence<kLayoutCount>{});

const Kernels* KernelsFor(ThreadLayout layout) {
  for (std::size_t i = 0; i < kLayoutCount; ++i) {
    if (kThreadLayouts[i] == layout) return &kKernels[i];
  }
  return nullptr;
}

class Ring {
 public:
  explicit Ring(const Kernels& kernels)
      : kernels_(kernels), shares_(new Share[kRingBlocks * (kernels.threads - 1)]) {}
  const Kernels& kernels() const { return kernels_; }
  // Helper `helper`'s share of block `block`.
  Share& At(std::uint64_t block, unsigned helper) {
    return shares_[(block % kRingBlocks) * (kernels_.threads - 1) + (helper - 1)];
  }
  // Index of the first term of block `block`.
  std::uint64_t FirstIndex(std::uint64_t block) const { return 2 + block * kernels_.block_terms; }

  // Summing thread: blocks up to `done` are read; their rows may be refilled. `r` is the power
  // before the first term of block `done`.
  void Publish(std::uint64_t done, Extended r) {
    MarkChain(done, r);
    Announce(done);
  }
  // Helper: moves `block` and `r` on to the last block the summing thread published, when that
  // is later and its mark could be read whole.
  bool SkipAhead(std::uint64_t& block, Extended& r) const {
    const std::uint64_t tag = mark_tag_.load(std::memory_order_acquire);
    const std::uint64_t significand = mark_significand_.load(std::memory_order_relaxed);
    const std::uint16_t sign_exponent = mark_sign_exponent_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (tag == kNoBlock || mark_tag_.load(std::memory_order_relaxed) != tag) return false;
    if (tag - 1 <= block) return false;
    block = tag - 1;
    r = FromBits(sign_exponent, significand);
    return true;
  }
  // Helper: the summing thread has finished `block`, or the helpers are to stop.
  bool Passed(std::uint64_t block) const {
    return progress_.load(std::memory_order_acquire) > block;
  }
  // Summing thread: the helpers are to return.
  void Stop() { Announce(kStopped); }

  // Helper: waits until block `block` has a free row or the helpers are to stop. Returns the
  // number of blocks finished, or kStopped.
  std::uint64_t AwaitRoom(std::uint64_t block) {
    std::uint64_t done = progress_.load(std::memory_order_acquire);
    for (int spins = 0; done != kStopped && block >= done + kRingBlocks;
         done = progress_.load(std::memory_order_acquire)) {
      if (spins < kRoomSpins) {
        ++spins;
        SpinPause();
        continue;
      }
      // Counted before progress is read again: either the summing thread sees a sleeper and
      // wakes it, or this thread sees what it published.
      sleepers_.fetch_add(1);
      if (progress_.load() == done) progress_.wait(done);
      sleepers_.fetch_sub(1);
    }
    return done;
  }

 private:
  // A sequence lock: the tag is cleared while the bits change, so that a reader that sees the
  // same tag before and after read the bits of that block.
  void MarkChain(std::uint64_t block, Extended r) {
    const ExtendedBits bits = BitsOf(r);
    mark_tag_.store(kNoBlock, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    mark_significand_.store(bits.significand, std::memory_order_relaxed);
    mark_sign_exponent_.store(bits.sign_exponent, std::memory_order_relaxed);
    mark_tag_.store(TagOf(block), std::memory_order_release);
  }
  void Announce(std::uint64_t value) {
    progress_.store(value);
    if (sleepers_.load() != 0) progress_.notify_all();
  }

  const Kernels& kernels_;
  std::unique_ptr<Share[]> shares_;
  alignas(64) std::atomic<std::uint64_t> progress_{0};
  std::atomic<int> sleepers_{0};
  // The chain at the start of the last block published: tag, then the bits of the power.
  alignas(64) std::atomic<std::uint64_t> mark_tag_{kNoBlock};
  std::atomic<std::uint64_t> mark_significand_{0};
  std::atomic<std::uint16_t> mark_sign_exponent_{0};
};

// The one place a test's delay enters a helper: it sleeps with `block`'s share claimed, as a
// descheduled helper does. True when the summing thread has finished the block meanwhile (it
// then formed the share itself).
bool StalledPastBlock(HelperDelay& delay, const Ring& ring, std::uint64_t block) {
  if (delay.blocks == 0) return false;
  --delay.blocks;
  std::this_thread::sleep_for(delay.per_block);
  return ring.Passed(block);
}

// Waits up to kSumPatience for `share` to hold `block`; false if it does not by then.
bool AwaitShare(const Share& share, std::uint64_t block) {
  if (share.Holds(block)) return true;
  const auto deadline = std::chrono::steady_clock::now() + kSumPatience;
  for (;;) {
    for (int i = 0; i < kPausesPerClockRead; ++i) {
      SpinPause();
      if (share.Holds(block)) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return share.Holds(block);
  }
}

void RunHelper(Ring& ring, unsigned helper, std::int32_t k, Extended q, HelperDelay delay) {
  const Kernels& kernels = ring.kernels();
  const PartsBlocks<Extended> parts(q);
  fpu::ResetEnvironment();
  Extended r = 1.0_ext;  // the power before the first term of `block`
  for (std::uint64_t block = 0;;) {
    const std::uint64_t done = ring.AwaitRoom(block);
    if (done == kStopped) return;
    // Behind the summing thread: on to the block it is on, with its chain.
    if (block < done && ring.SkipAhead(block, r)) continue;
    Share& share = ring.At(block, helper);
    // Finished, or the summing thread has taken the share on: nobody reads this share.
    if (block < done || !share.Claim(block) || StalledPastBlock(delay, ring, block)) {
      CarryChain(q, r, kernels.block_terms);
      ++block;
      continue;
    }
    if (parts.ChainInCase(r, kernels.block_terms)) {
      parts.Form(kernels, helper, k, r, ring.FirstIndex(block), share);
      share.in_parts = true;
    } else {
      kernels.form[helper - 1](k, q, r, ring.FirstIndex(block), share);
      if constexpr (kStepsInParts) share.in_parts = false;
    }
    share.faults = fpu::StatusWordAfter(r) & fpu::kFaultFlags;
    share.filled.store(TagOf(block), std::memory_order_release);
    ++block;
  }
}

// The helper threads of one summation; on every way out they are told to stop and joined.
class HelperThreads {
 public:
  explicit HelperThreads(Ring& ring) : ring_(ring) {}
  ~HelperThreads() {
    ring_.Stop();
    for (std::thread& helper : threads_) helper.join();
  }
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;

  // False when a thread could not be started.
  bool Start(std::int32_t k, Extended q) {
    const HelperDelay delay{std::chrono::microseconds(helper_delay_us.load()),
                            helper_delay_blocks.load()};
    try {
      threads_.reserve(ring_.kernels().threads - 1);
      for (unsigned helper = 1; helper < ring_.kernels().threads; ++helper) {
        const HelperDelay helper_delay = helper == 1 ? delay : HelperDelay{};
        threads_.emplace_back(
            [this, helper, k, q, helper_delay] { RunHelper(ring_, helper, k, q, helper_delay); });
      }
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

 private:
  Ring& ring_;
  std::vector<std::thread> threads_;
};

}  // namespace

std::optional<ThreadLayout> FastestLayout(std::int32_t k, unsigned cores) {
  if (k < 1 || k > 10 || cores < 2) return std::nullopt;
  return kFastestLayouts[std::min(cores, kMaxThreads) - 2][k - 1];
}

std::uint64_t BlockTerms(ThreadLayout layout) {
  const Kernels* kernels = KernelsFor(layout);
  return kernels == nullptr ? 0 : kernels->block_terms;
}

void DelayHelperForTesting(std::chrono::microseconds per_block, std::uint64_t blocks) {
  helper_delay_us.store(per_block.count());
  helper_delay_blocks.store(per_block.count() > 0 ? blocks : 0);
}

std::optional<SeriesEvaluation> SumOnThreads(std::int32_t k, Extended q,
                                             SummationObserver* observer,
                                             const SettledStop* settled, ThreadLayout layout) {
  const Kernels* found = KernelsFor(layout);
  if (found == nullptr) return std::nullopt;
  const Kernels& kernels = *found;
  const PartsBlocks<Extended> parts(q);
  Ring ring(kernels);
  HelperThreads helpers(ring);
  if (!helpers.Start(k, q)) return std::nullopt;
  // Per helper, its share of the current block, or null when this thread forms it: the helper
  // has not begun it (it is descheduled, or behind), or has not finished it in time.
  std::vector<const Share*> formed(kernels.threads - 1, nullptr);
  const std::uint64_t block_terms = kernels.block_terms;
  Extended r = 1.0_ext;  // the power before the block's first term
  Extended sum = 1.0_ext;
  for (std::uint64_t block = 0;; ++block) {
    std::uint16_t faults = 0;
    std::uint64_t first_small_position = block_terms;  // of the first term below the threshold
    unsigned ready = 0;
    for (unsigned i = 1; i < kernels.threads; ++i) {
      Share& share = ring.At(block, i);
      formed[i - 1] = nullptr;
      if (share.Claim(block) || !AwaitShare(share, block)) continue;
      formed[i - 1] = &share;
      ++ready;
      faults |= share.faults;
      if (share.first_small < kShareTerms) {
        first_small_position =
            std::min(first_small_position, kernels.block_position(i, share.first_small));
      }
    }
    const Helpers helpers_ready = ready == kernels.threads - 1 ? Helpers::kAllReady
                                  : ready == 0                 ? Helpers::kNoneReady
                                                               : Helpers::kSomeReady;
    const std::uint64_t first = ring.FirstIndex(block);
    const Extended r_at_block = r;
    const Extended sum_before_block = sum;
    std::uint64_t position_here;
    if (!parts.ChainInCase(r, block_terms) ||
        !parts.SumInCase(sum, formed.data(), kernels.threads - 1) ||
        !parts.Sum(kernels, helpers_ready, k, r, first, formed.data(), sum, position_here)) {
      sum = kernels.sum[static_cast<int>(helpers_ready)](k, q, r, first, formed.data(), sum,
                                                         position_here);
    }
    first_small_position = std::min(first_small_position, position_here);
    // This thread's own flags cover its own shares and those it formed for helpers.
    faults |= static_cast<std::uint16_t>(fpu::StatusWordAfter(sum) & fpu::kFaultFlags);
    if (faults != 0) fpu::RaiseFault(faults);
    if (first_small_position < block_terms) {
      sum = kernels.sum_up_to(k, q, r_at_block, first, formed.data(), first_small_position,
                              sum_before_block);
      fpu::CheckFaults(sum);
      return SeriesEvaluation{sum, first + first_small_position};
    }
    // On the grid, the block's last term, read before the rows are handed back to the helpers
    // (formed again when this thread formed it: the same operations give the same bits).
    const std::uint64_t n = first + block_terms - 1;
    const bool ask_settled = settled != nullptr && OnSettledGrid(n);
    const Extended last =
        ask_settled ? kernels.term_at(k, r, first, formed.data(), block_terms - 1) : 0.0_ext;
    ring.Publish(block + 1, r);
    if (ask_settled && settled->Holds(n, sum, last)) return SeriesEvaluation{sum, n};
    if (observer != nullptr && !observer->KeepGoingAfter(n, sum)) throw EvaluationInterrupted();
  }
}

}  // namespace vadevuz
