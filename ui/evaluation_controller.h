#pragma once
// The calculation behind "Calcola" as the window runs it: the readings and substitutions on the
// window's thread, the evaluation on a worker (BackgroundEvaluation), the outcome back on the
// window's thread.
//
// While an evaluation runs, the result field shows nothing new for 200 ms; then it shows
// "Calcolo in corso... N%", from about a second on with the time left (ProgressReporter, as the
// page reports it: the time left does not go back up on the noise of the rate), and the pointer
// is the busy one. A result field that was hidden is shown only with a new text (the result, the
// progress, or the interruption), never with the previous result. Interrupting stops the worker and
// says so in the result field; a dropped evaluation's outcome is never written.
//
// Beside a result, the result field's tooltip and accessible description give the exact value
// of the whole series for the evaluated input and, on a second line, how many significant
// digits of the unrounded sum agree with it; they are empty at every other time: from the
// click on, while the field is hidden, after an interruption, after an error and after any
// other change of the field's text (the user's own editing too). The result's path of the sum
// (LastPath) lives exactly as long.

#include <QLineEdit>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <memory>
#include <optional>

#include "series/evaluation/background_evaluation.h"
#include "series/evaluation/progress_reporter.h"

namespace vadevuz {

class EvaluationController final : public QObject {
  Q_OBJECT

 public:
  // Works on the window's q, k and result fields, which must outlive it.
  EvaluationController(QLineEdit& q, QLineEdit& k, QLineEdit& result);
  // Stops a running evaluation and waits for its worker.
  ~EvaluationController() override;
  EvaluationController(const EvaluationController&) = delete;
  EvaluationController& operator=(const EvaluationController&) = delete;

  // The calculation command on the fields as they stand: a running evaluation is dropped (the
  // result field says at once that it was interrupted), the texts are normalised and read
  // (raising EConvertError as the command does) and the new evaluation starts.
  void Start();

  // Stops a running evaluation; the result field says so and is shown. Nothing without one.
  void Interrupt();

  // Hides the result field (also a show the running evaluation still owes) and stops a running
  // evaluation, whose interruption is written into the hidden field.
  void HideResult();

  // True from Start until its outcome has been handled here.
  bool Running() const { return evaluation_ != nullptr; }

  // The path of the result the field shows, or null: as long as the result's description.
  const SumPath* LastPath() const { return last_path_ ? &*last_path_ : nullptr; }

 signals:
  // LastPath has come or gone.
  void PathChanged();

 private:
  // Where the worker leaves its outcome. Made on this thread before the worker starts, so
  // that the worker's completion only copies into it.
  struct Delivery {
    SeriesInput input;  // what the worker evaluates
    BackgroundOutcome outcome;
    std::atomic<bool> ready{false};
  };

  void Start(const SeriesInput& input);
  // Handles `delivery`'s outcome if it is the current evaluation's and has arrived.
  void Collect(const std::shared_ptr<Delivery>& delivery);
  void Finish(const SeriesInput& input, const BackgroundOutcome& outcome, bool reveal);
  void ShowProgress();
  // Drops the running evaluation for good: the worker is stopped and joined, its outcome and
  // the show it owes are forgotten, the pointer is the normal one again.
  void Discard();
  void WriteResult(const QString& text);
  void Reveal(bool reveal);
  // The result field's tooltip and accessible description.
  void Describe(const QString& text);

  QLineEdit& q_;
  QLineEdit& k_;
  QLineEdit& result_;
  std::unique_ptr<BackgroundEvaluation> evaluation_;
  std::shared_ptr<Delivery> delivery_;        // the running evaluation's
  bool show_pending_ = false;                 // the command showed a hidden result field
  std::optional<ProgressReporter> progress_;  // the running evaluation's
  QTimer progress_timer_;
  bool busy_pointer_ = false;
  std::optional<SumPath> last_path_;
};

}  // namespace vadevuz
