#include "series/evaluation/background_evaluation.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "base/errors.h"
#include "base/fpu_environment.h"
#include "tests/support/bits.h"

namespace vadevuz {
namespace {

// Collects the outcome handed over from the worker thread.
class OutcomeBox {
 public:
  BackgroundEvaluation::Completion Sink() {
    return [this](const BackgroundOutcome& outcome) {
      const std::lock_guard lock(mutex_);
      outcome_ = outcome;
      ready_.notify_all();
    };
  }
  bool Ready() {
    const std::lock_guard lock(mutex_);
    return outcome_.has_value();
  }
  BackgroundOutcome Wait() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return outcome_.has_value(); });
    return *outcome_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<BackgroundOutcome> outcome_;
};

using test_support::ExpectSameBits;

TEST(BackgroundEvaluationTest, SameBitsAsOnTheCallingThreadWhateverItsEnvironment) {
  fpu::ResetEnvironment();
  const SeriesInput input{10, 0x1.CCCCCCCCCCCCCCCCp-1_ext /* 0.9 */};
  const EvaluatedSeries here = EvaluateRounded(input);
  // The worker sets up its own environment: the caller's rounding mode does not leak into it.
  fpu::LoadControlWord(0x0F3F);  // round toward zero
  OutcomeBox box;
  {
    const BackgroundEvaluation evaluation(input, box.Sink());
    const BackgroundOutcome outcome = box.Wait();
    ASSERT_EQ(outcome.status, BackgroundOutcome::Status::Done);
    ExpectSameBits(outcome.evaluated.evaluation.sum, here.evaluation.sum);
    ExpectSameBits(outcome.evaluated.rounded, here.rounded);
    EXPECT_EQ(outcome.evaluated.evaluation.terms, here.evaluation.terms);
    EXPECT_EQ(evaluation.EstimatedTerms(), here.evaluation.terms);
  }
  fpu::ResetEnvironment();
}

TEST(BackgroundEvaluationTest, InterruptEndsALongRun) {
  OutcomeBox box;
  // About 3e10 terms: minutes if it were not interrupted.
  BackgroundEvaluation evaluation({10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */}, box.Sink());
  while (evaluation.TermsDone() < 100000) std::this_thread::yield();
  evaluation.Interrupt();
  EXPECT_EQ(box.Wait().status, BackgroundOutcome::Status::Interrupted);
}

// The percentage is the terms done against the estimate: read between two readings of the
// terms done, it lies between their percentages.
TEST(BackgroundEvaluationTest, PercentDoneFollowsTheTermsDone) {
  OutcomeBox box;
  // About 3.3e8 terms by the estimate (where the sum, about 1e14, settles), so the run passes
  // 2% of the estimate long before it ends.
  BackgroundEvaluation evaluation({1, 0x1.FFFFFCA501ACA86Ap-1_ext /* 0.9999999 */}, box.Sink());
  const std::uint64_t estimate = evaluation.EstimatedTerms();
  ASSERT_GT(estimate, 300000000u);
  while (evaluation.TermsDone() < estimate / 50 && !box.Ready()) std::this_thread::yield();
  const std::uint64_t before = evaluation.TermsDone();
  const int percent = evaluation.PercentDone();
  const std::uint64_t after = evaluation.TermsDone();
  evaluation.Interrupt();
  EXPECT_EQ(box.Wait().status, BackgroundOutcome::Status::Interrupted);
  EXPECT_GE(percent, 2);
  EXPECT_GE(percent, static_cast<int>(before * 100 / estimate));
  EXPECT_LE(percent, static_cast<int>(after * 100 / estimate));
}

// The worker, and the threads it starts for the terms, yield to the window's thread and the
// desktop: without that a long sum on every core starved the window under load. Ten steps below
// its caller, whatever the caller's niceness, down to the lowest priority there is.
// The niceness of the worker of a short evaluation started on the calling thread.
int WorkerNiceness() {
  int worker = -100;
  OutcomeBox box;
  const BackgroundEvaluation evaluation({3, 0.5_ext}, [&](const BackgroundOutcome& outcome) {
    worker = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    box.Sink()(outcome);
  });
  EXPECT_EQ(box.Wait().status, BackgroundOutcome::Status::Done);
  return worker;
}

TEST(BackgroundEvaluationTest, WorkerRunsBelowTheCallersPriority) {
  const int start = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  for (const int caller : {start, std::min(start + 5, 19), std::min(start + 12, 19), 19}) {
    SCOPED_TRACE(caller);
    std::atomic<int> caller_seen{-100}, worker{-100};
    // A thread of its own for each caller: a thread may raise its niceness but not lower it.
    std::thread([&] {
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), caller);
      caller_seen = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
      worker = WorkerNiceness();
    }).join();
    ASSERT_EQ(caller_seen.load(), caller);
    EXPECT_EQ(worker.load(), std::min(caller + 10, 19));
  }
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), start);
}

// A niceness of -1 is what getpriority also answers on failure: a caller there (which takes the
// right to raise its priority) still gives its worker 9.
TEST(BackgroundEvaluationTest, WorkerOfACallerAtMinusOne) {
  bool allowed = false;
  std::atomic<int> worker{-100};
  std::thread([&] {
    allowed = setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -1) == 0;
    if (!allowed) return;
    worker = WorkerNiceness();
  }).join();
  if (!allowed) GTEST_SKIP() << "no right to raise a thread's priority here";
  EXPECT_EQ(worker.load(), 9);
}

TEST(BackgroundEvaluationTest, DestroyingStopsTheWorker) {
  OutcomeBox box;
  {
    const BackgroundEvaluation evaluation({10, 0x1.FFFFFFAA19C4773Ep-1_ext /* 0.99999999 */},
                                          box.Sink());
  }
  EXPECT_EQ(box.Wait().status, BackgroundOutcome::Status::Interrupted);
}

TEST(BackgroundEvaluationTest, FaultsTravelAsTheirKind) {
  OutcomeBox box;
  const BackgroundEvaluation evaluation({0, 1.0_ext}, box.Sink());
  const BackgroundOutcome outcome = box.Wait();
  ASSERT_EQ(outcome.status, BackgroundOutcome::Status::Failed);
  EXPECT_THROW(std::rethrow_exception(outcome.error), EZeroDivide);
}

}  // namespace
}  // namespace vadevuz
