#pragma once

// The words every part of a summation shares: the threshold that ends the loop, how often it
// checks its faults, what it returns, how many threads it may run on, who watches it and how
// the watcher stops it. The entrance, EvaluateSeries, is in series_sum.h.

#include <cstdint>

#include "base/extended.h"

namespace vadevuz {

// Stopping threshold: the extended value nearest to 1e-11.
inline constexpr Extended kStopThreshold = 0x1.5FD7FE17964955FEp-37_ext;

// Terms summed between two fault checks (and two observer calls).
inline constexpr int kTermsPerCheck = 256;

struct SeriesEvaluation {
  Extended sum = 0.0_ext;
  std::uint64_t terms = 0;  // terms this run summed (fewer than the full loop's when it settled
                            // early); 0 for the closed form of k = 0
};

// The most threads a summation runs on.
inline constexpr unsigned kMaxThreads = 4;

// Watches a long summation. Called from the summing thread (the caller's) every kTermsPerCheck
// terms, or every block of a few thousand terms when the terms are formed on several threads.
class SummationObserver {
 public:
  virtual ~SummationObserver() = default;
  // `terms` summed so far; false stops the summation (EvaluationInterrupted).
  virtual bool KeepGoing(std::uint64_t terms) = 0;
  // What the summation calls: KeepGoing, with the running sum after term `terms` for those
  // that record it (PathRecorder).
  virtual bool KeepGoingAfter(std::uint64_t terms, Extended /*sum*/) { return KeepGoing(terms); }
};

// Raised when a SummationObserver stops a summation. Not an error of the program's error kinds:
// whoever installs the observer expects it.
class EvaluationInterrupted {};

}  // namespace vadevuz
