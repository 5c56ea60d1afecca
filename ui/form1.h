#pragma once
// Form1, the program's one window.
//
// A fixed layout on a surface inside a scroll area. Three things run code: "Calcola" runs the
// calculation command over adapters of the three fields, "Esci" (and closing the window) asks
// the frame to quit, and every change of the q or the k text hides the result field. Every
// handler runs guarded, so an error ends it and is shown in the error box.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

class QScrollArea;

namespace vadevuz {

class TForm1 final : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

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

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceOuterFrame();

  QScrollArea* scroll_area_;
  bool frame_placed_ = false;
};

}  // namespace vadevuz
