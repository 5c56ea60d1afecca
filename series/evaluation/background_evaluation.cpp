#include "series/evaluation/background_evaluation.h"

#include "base/fpu_environment.h"
#include "base/thread_priority.h"
#include "series/evaluation/progress.h"
#include "series/kernel/term_estimate.h"

namespace vadevuz {
namespace {

// How far an evaluation's threads sit below the thread that starts it, in niceness: below the
// window and the desktop, above idle work.
constexpr int kBackgroundNicenessSteps = 10;

}  // namespace

class BackgroundEvaluation::Observer final : public SummationObserver {
 public:
  explicit Observer(BackgroundEvaluation& owner) : owner_(owner) {}
  bool KeepGoing(std::uint64_t terms) override {
    owner_.terms_done_.store(terms, std::memory_order_relaxed);
    return !owner_.stop_.load(std::memory_order_relaxed);
  }

 private:
  BackgroundEvaluation& owner_;
};

BackgroundEvaluation::BackgroundEvaluation(const SeriesInput& input, Completion on_done)
    : estimated_terms_(EstimateTermCount(input.k, input.q)),
      thread_(&BackgroundEvaluation::Run, this, input, std::move(on_done)) {}

BackgroundEvaluation::~BackgroundEvaluation() {
  Interrupt();
  thread_.join();
}

int BackgroundEvaluation::PercentDone() const {
  return vadevuz::PercentDone(TermsDone(), estimated_terms_);
}

void BackgroundEvaluation::Run(SeriesInput input, Completion on_done) {
  // Background work: the window's thread, and the desktop around it, go first. This thread
  // starts with its caller's niceness; the threads the summation starts inherit the lowered one.
  LowerCurrentThreadPriority(kBackgroundNicenessSteps);
  fpu::ResetEnvironment();
  BackgroundOutcome outcome;
  try {
    Observer observer(*this);
    outcome.evaluated = EvaluateRounded(input, &observer);
  } catch (const EvaluationInterrupted&) {
    outcome.status = BackgroundOutcome::Status::Interrupted;
  } catch (...) {
    outcome.status = BackgroundOutcome::Status::Failed;
    outcome.error = std::current_exception();
  }
  on_done(outcome);
}

}  // namespace vadevuz
