// The series' loop on the software type (its own loop where it applies) against the same loop on
// the x87, run by run, from a state the input chooses: k, q (mostly 1/2 <= |q| < 1, else any
// normal below 1), the index, the power of q and the sum (each in a range where terms are still
// added, all three powers of two if the input says so), the run's length (up to 2 * 10^5) and
// the threshold (the program's, or any normal one with the small q). Aborts
// on the first difference in the index, the bits of the power of q, the sum or the last term,
// the end at the threshold, or the flags. At exit it prints "operations: N", the terms compared.

#include <cstddef>
#include <cstdint>

#include "base/extended_bits.h"
#include "base/fpu_environment.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/operation_count.h"
#include "series/kernel/series_sum.h"
#include "tests/support/term_run_comparison.h"

namespace {

using vadevuz::ExtendedBits;

// The state, then the variations of it (their first byte zero in the seeds: the program's runs).
constexpr std::size_t kStateSize = 37;
constexpr std::size_t kInputSize = kStateSize + 1;
constexpr int kRuns = 4;

using vadevuz::fuzz::operations;

// Reads the input's bytes in order, zeros past its end.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Take(int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | (at_ < size_ ? data_[at_++] : 0);
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// A normal value with its unbiased exponent in [low, low + span), the sign bit as given.
ExtendedBits Normal(Bytes& bytes, int low, int span, bool negative) {
  const std::uint64_t significand = bytes.Take(8) | vadevuz::kLeadingBit;
  const int exponent = low + static_cast<int>(bytes.Take(2) % static_cast<unsigned>(span));
  return ExtendedBits{static_cast<std::uint16_t>((negative ? vadevuz::kSignBit : 0) |
                                                 (vadevuz::kExponentBias + exponent)),
                      significand};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vadevuz::fpu::ResetEnvironment();
  vadevuz::fuzz::PrintOperationsAtExit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kInputSize) return 0;
  Bytes bytes(data, size);
  const std::uint64_t choice = bytes.Take(2);
  Bytes variations(data + kStateSize, size - kStateSize);
  const std::uint64_t form = variations.Take(1);
  const auto k = static_cast<std::int32_t>(1 + choice % 10);
  // Mostly the program's run of 256 terms or fewer; sometimes a long one.
  const std::uint64_t long_count = variations.Take(3) % 200'000;
  const int count = static_cast<int>(1 + (form & 1 ? long_count : (choice >> 4) % 256));
  const bool inexact_before = (choice >> 12) & 1;
  // Mostly q in [1/2, 1) and the program's threshold; sometimes any normal q below 1/2 and any
  // normal threshold.
  const bool tiny = (form >> 1) & 1;
  constexpr int kLowest = 1 - vadevuz::kExponentBias;
  ExtendedBits q = tiny ? Normal(bytes, kLowest, -1 - kLowest, (choice >> 13) & 1)
                        : Normal(bytes, -1, 1, (choice >> 13) & 1);
  const std::uint64_t n = 1 + bytes.Take(5);  // below 2^40
  ExtendedBits r = Normal(bytes, -64, 65, (choice >> 14) & 1);
  ExtendedBits sum = Normal(bytes, -40, 760, (choice >> 15) & 1);
  const ExtendedBits threshold = tiny ? Normal(variations, kLowest, -kLowest, false)
                                      : vadevuz::BitsOf(vadevuz::kStopThreshold);
  // Powers of two, so that a run can be exact from step to step.
  if ((form >> 2) & 1) {
    for (ExtendedBits* x : {&q, &r, &sum}) x->significand = vadevuz::kLeadingBit;
  }

  const vadevuz::oracle::TermRunComparison comparison =
      vadevuz::oracle::CompareTermRuns({k, q, threshold, count, n, r, sum, inexact_before}, kRuns);
  operations += comparison.terms;
  vadevuz::fuzz::Require(comparison.difference);
  return 0;
}
