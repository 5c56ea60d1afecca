#pragma once
// Form1, the program's one window.
//
// A fixed layout on a surface inside a scroll area. "Calcola" runs the calculation through an
// EvaluationController, which evaluates the series on a worker thread and writes the progress
// and the result into the result field. Escape, a change of the q or the k text (which also
// hides the result field) and a new "Calcola" interrupt a running evaluation; its result is
// then never written. "Esci" (and closing the window) asks the frame to quit; destroying the
// window stops the worker. Every handler runs guarded, so an error ends it and is shown in the
// error box; a fault in the worker is reported here the same way. "Andamento della somma" (the
// result field's context menu, or Ctrl+G) opens the path of the result in a window of its own.

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <optional>

#include "ui/evaluation_controller.h"
#include "ui/sum_path_window.h"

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
  // "Andamento della somma": enabled while the result field shows a result; opens (or brings
  // up) the window of that result's path.
  QAction* SumPathAction() const { return sum_path_action_; }
  TSumPathWindow* SumPathWindow() const { return sum_path_window_; }
  // True from a click of "Calcola" until its result (or error) has been handled here.
  bool EvaluationRunning() const { return evaluation_->Running(); }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceOuterFrame();
  void ShowSumPath();

  QScrollArea* scroll_area_;
  bool frame_placed_ = false;
  std::optional<EvaluationController> evaluation_;  // made once the fields exist
  QAction* sum_path_action_;
  QPointer<TSumPathWindow> sum_path_window_;  // made when first asked for
};

}  // namespace vadevuz
