#include "ui/evaluation_controller.h"

#include <QApplication>
#include <utility>

#include "base/extended.h"
#include "series/command/calculation_command.h"
#include "series/command/deferred_show_field.h"
#include "series/command/limit_description.h"
#include "series/evaluation/progress_text.h"
#include "ui/error_report.h"
#include "ui/line_edit_field.h"

namespace vadevuz {

EvaluationController::EvaluationController(QLineEdit& q, QLineEdit& k, QLineEdit& result)
    : q_(q), k_(k), result_(result) {
  progress_timer_.setTimerType(Qt::PreciseTimer);  // never before the delay
  connect(&progress_timer_, &QTimer::timeout, this, Guarded([this] { ShowProgress(); }));
  // Whatever changes the text (the user too) takes the description with it; a result's own
  // description is set after its text.
  connect(&result_, &QLineEdit::textChanged, this, Guarded([this] { Describe({}); }));
}

EvaluationController::~EvaluationController() { Discard(); }

void EvaluationController::Start() {
  const bool dropped = Running();
  const bool reveal = show_pending_;
  Discard();
  Describe({});
  // The dropped evaluation's progress goes at once, not when the new one first reports.
  if (dropped) WriteResult(QLatin1String(kInterruptedText));
  LineEditField q(q_);
  LineEditField k(k_);
  LineEditField result_field(result_);
  DeferredShowField result(
      result_field, [this] { return result_.isHidden(); }, show_pending_);
  SeriesInput input;
  try {
    input = PrepareCalculation({q, k, result});
  } catch (...) {
    // A field the dropped evaluation still owed a show says that it was interrupted.
    if (dropped) Reveal(reveal);
    throw;
  }
  Start(input);
}

void EvaluationController::Interrupt() {
  if (!Running()) return;
  const bool reveal = show_pending_;
  Discard();
  WriteResult(QLatin1String(kInterruptedText));
  Reveal(reveal);
}

void EvaluationController::HideResult() {
  show_pending_ = false;
  LineEditField(result_).SetVisible(false);
  Describe({});
  if (!Running()) return;
  Discard();
  WriteResult(QLatin1String(kInterruptedText));
}

void EvaluationController::Start(const SeriesInput& input) {
  auto delivery = std::make_shared<Delivery>();
  delivery->input = input;
  // The completion runs on the worker thread and must not fail there: it copies the outcome
  // into the delivery made here and asks this thread to collect it. Should that request find
  // no memory, the progress timer collects the outcome all the same. The queued call dies with
  // this object, which stops the worker before it goes.
  auto completion = [this, delivery](const BackgroundOutcome& outcome) noexcept {
    delivery->outcome = outcome;
    delivery->ready.store(true, std::memory_order_release);
    try {
      QMetaObject::invokeMethod(
          this, [this, delivery] { RunGuarded([&] { Collect(delivery); }); }, Qt::QueuedConnection);
    } catch (...) {
    }
  };
  delivery_ = delivery;
  const ProgressReporter::Clock::time_point start = ProgressReporter::Clock::now();
  progress_timer_.start(ScheduleOf(ProgressFace::ResultField).delay);
  try {
    evaluation_ = std::make_unique<BackgroundEvaluation>(input, std::move(completion));
    progress_.emplace(ProgressFace::ResultField, evaluation_->EstimatedTerms(), start);
  } catch (...) {
    Discard();
    throw;
  }
}

void EvaluationController::Collect(const std::shared_ptr<Delivery>& delivery) {
  if (delivery != delivery_ || !delivery->ready.load(std::memory_order_acquire)) return;
  const SeriesInput input = delivery->input;
  const BackgroundOutcome outcome = delivery->outcome;
  const bool reveal = show_pending_;
  Discard();
  Finish(input, outcome, reveal);
}

void EvaluationController::Finish(const SeriesInput& input, const BackgroundOutcome& outcome,
                                  bool reveal) {
  switch (outcome.status) {
    case BackgroundOutcome::Status::Done: {
      LineEditField q(q_);
      LineEditField k(k_);
      LineEditField result(result_);
      ShowResult({q, k, result}, outcome.evaluated.rounded);
      Reveal(reveal);  // with the result already in it
      // Exact integer arithmetic, quick beside the sum; should it find no memory, the result
      // stays without its description and the guard reports the error.
      Describe(QString::fromStdString(LimitDescription(input, outcome.evaluated.evaluation.sum)));
      last_path_ = outcome.evaluated.path;
      emit PathChanged();
      break;
    }
    case BackgroundOutcome::Status::Failed:
      Reveal(reveal);                         // the command shows the field before it evaluates
      std::rethrow_exception(outcome.error);  // reported by the guard, as on this thread
    case BackgroundOutcome::Status::Interrupted:
      break;  // only this controller interrupts, and it has dropped the evaluation by then
  }
}

void EvaluationController::ShowProgress() {
  if (!Running()) return;
  if (delivery_->ready.load(std::memory_order_acquire)) {
    Collect(std::shared_ptr<Delivery>(delivery_));  // a copy: Collect drops delivery_
    return;
  }
  if (!busy_pointer_) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    busy_pointer_ = true;
    progress_timer_.setInterval(ScheduleOf(ProgressFace::ResultField).interval);
  }
  // The timer keeps the schedule: each of its calls reports.
  WriteResult(QString::fromStdString(
      progress_->Report(evaluation_->TermsDone(), ProgressReporter::Clock::now())));
  Reveal(std::exchange(show_pending_, false));
}

void EvaluationController::Discard() {
  show_pending_ = false;
  delivery_.reset();
  evaluation_.reset();  // interrupts and joins: the worker stops at its next observer call
  progress_.reset();
  progress_timer_.stop();
  if (busy_pointer_) {
    QApplication::restoreOverrideCursor();
    busy_pointer_ = false;
  }
}

void EvaluationController::WriteResult(const QString& text) {
  LineEditField(result_).SetText(text.toStdString());
}

void EvaluationController::Reveal(bool reveal) {
  if (reveal) LineEditField(result_).SetVisible(true);
}

void EvaluationController::Describe(const QString& text) {
  result_.setToolTip(text);
  result_.setAccessibleDescription(text);
  if (text.isEmpty() && last_path_) {
    last_path_.reset();
    emit PathChanged();
  }
}

}  // namespace vadevuz
