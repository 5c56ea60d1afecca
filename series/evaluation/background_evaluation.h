#pragma once
// One evaluation of the series on a thread of its own, so that the caller's thread (the
// window's) stays free. It can be watched (terms done against the estimate) and interrupted.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

#include "series/command/calculation_command.h"

namespace vadevuz {

struct BackgroundOutcome {
  enum class Status { Done, Interrupted, Failed };
  Status status = Status::Done;
  EvaluatedSeries evaluated;  // when Done
  std::exception_ptr error;   // when Failed: the error kind the evaluation raised
};

class BackgroundEvaluation {
 public:
  using Completion = std::function<void(const BackgroundOutcome&)>;

  // Starts EvaluateRounded(input) on a new thread that first sets up the program's
  // floating-point environment. `on_done` runs once, on that thread, when the evaluation
  // ends (also when it was interrupted); hand its outcome over to your own thread from there.
  BackgroundEvaluation(const SeriesInput& input, Completion on_done);
  // Interrupts the evaluation if it still runs and waits for the thread to end.
  ~BackgroundEvaluation();
  BackgroundEvaluation(const BackgroundEvaluation&) = delete;
  BackgroundEvaluation& operator=(const BackgroundEvaluation&) = delete;

  // Asks the evaluation to stop; it ends at the next observer call of the summation (within 256
  // terms on one thread, a block of a few thousand on several) with Status::Interrupted.
  // Returns at once.
  void Interrupt() { stop_.store(true, std::memory_order_relaxed); }

  std::uint64_t EstimatedTerms() const { return estimated_terms_; }
  std::uint64_t TermsDone() const { return terms_done_.load(std::memory_order_relaxed); }
  // TermsDone against the estimate, 0 to 99.
  int PercentDone() const;

 private:
  class Observer;
  void Run(SeriesInput input, Completion on_done);

  const std::uint64_t estimated_terms_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> terms_done_{0};
  std::thread thread_;
};

}  // namespace vadevuz
