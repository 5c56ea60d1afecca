#pragma once
// Form1, the program's one window.
//
// A fixed layout on a surface inside a scroll area. "Calcola" normalises and reads the fields
// on this thread, evaluates the series on a worker thread (BackgroundEvaluation) and writes the
// result back here when it arrives; after 200 ms without one the result field shows the
// progress and the pointer is the busy one. Escape, a change of the q or the k text (which also
// hides the result field) and a new "Calcola" interrupt a running evaluation; its result is
// then never written. "Esci" (and closing the window) asks the frame to quit; destroying the
// window stops the worker. Every handler runs guarded, so an error ends it and is shown in the
// error box; a fault in the worker is reported here the same way.

#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "series/background_evaluation.h"

class QScrollArea;

namespace vadevuz {

class TForm1 final : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The controls; the window owns them.
  QLineEdit* Edit1;  // q
  QLineEdit* Edit2;  // k
  QLineEdit* Edit3;  // the result
  QLabel* Label1;
  QLabel* Label7;
  QLabel* Label8;
  QPushButton* Button1;  // "Calcola"
  QPushButton* Button2;  // "Esci"
  QLabel* Label11;
  QLabel* Label12;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label2;

  void Button2Click(QObject* Sender);
  void Button1Click(QObject* Sender);
  void Edit1Change(QObject* Sender);
  void Edit2Change(QObject* Sender);

  QScrollArea* ScrollArea() const { return scroll_area_; }
  // True from a click of "Calcola" until its result (or error) has been handled here.
  bool EvaluationRunning() const { return evaluation_ != nullptr; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceOuterFrame();
  void StartEvaluation(const SeriesInput& input);
  void FinishEvaluation(unsigned generation, const BackgroundOutcome& outcome);
  // Stops a running evaluation for good: whatever it still delivers is dropped.
  void DiscardEvaluation();
  // Escape or an edit while an evaluation runs: stop it and say so in the result field.
  void InterruptEvaluation();
  void ShowProgress();

  QScrollArea* scroll_area_;
  bool frame_placed_ = false;
  std::unique_ptr<BackgroundEvaluation> evaluation_;
  unsigned generation_ = 0;  // of the evaluation whose outcome is still wanted
  QTimer progress_timer_;
  bool busy_pointer_ = false;
};

}  // namespace vadevuz
