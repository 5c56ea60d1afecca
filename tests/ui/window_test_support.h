#pragma once
// Helpers of the window's QtTest suites: a main() that runs the suite under the program's own
// application object, the base of the suites that test the main window, the one wait for an
// evaluation, and a catcher that reads and closes the message boxes a test opens.

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>
#include <vector>

#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "ui/application.h"
#include "ui/error_report.h"
#include "ui/form1.h"

namespace vadevuz::testing {

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QList<QAbstractButton*>::size_type button_count = 0;
  bool ok_button = false;
  Qt::WindowModality modality = Qt::NonModal;
  QWidget* active_window = nullptr;  // the active window while the box was open
  QPointer<QWidget> parent;          // the box's parent widget
};

// While it lives, closes every message box that becomes the active modal widget (with its OK
// button where it has one) and records what it showed.
class BoxCatcher {
 public:
  BoxCatcher() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }

  const std::vector<SeenBox>& Seen() const { return seen_; }

 private:
  void Poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible()) return;
    // Activation arrives from the platform after the box is shown: give it up to a second.
    if (box != waiting_for_) {
      waiting_for_ = box;
      waiting_.start();
    }
    if (QApplication::activeWindow() != box && waiting_.elapsed() < 1000) return;
    waiting_for_ = nullptr;
    SeenBox seen;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.button_count = box->buttons().size();
    seen.ok_button = box->button(QMessageBox::Ok) != nullptr;
    seen.modality = box->windowModality();
    seen.active_window = QApplication::activeWindow();
    seen.parent = box->parentWidget();
    seen_.push_back(seen);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      ok->click();
    } else {
      box->reject();
    }
  }

  QTimer timer_;
  QPointer<QMessageBox> waiting_for_;
  QElapsedTimer waiting_;
  std::vector<SeenBox> seen_;
};

// Waits, handling events, until the window's evaluation has delivered its result (the result
// arrives as a queued event from the worker thread). False when it takes longer than `ms`.
template <class Form>
bool WaitForEvaluation(const Form& form, int ms = 10000) {
  QElapsedTimer waited;
  waited.start();
  while (form.EvaluationRunning() && waited.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  return !form.EvaluationRunning();
}

// Shows a window and waits until it is on the screen and, with `activate`, the active window;
// false when either did not happen in time.
[[nodiscard]] bool ShowWindow(QWidget& window, bool activate);

// The desktop settings that change the window's looks and sizes are not the tests': they are
// cleared before the toolkit starts.
void ClearDesktopSettings();

// The style whose colours and metrics the tests assert on.
bool UseTestedStyle();

// The base of the suites that test the main window: before each test the program's
// floating-point environment, "." as the decimal separator and a new window, shown (and
// active, with `activate`); after it the window is destroyed and the separator restored.
class WindowSuite : public QObject {
  Q_OBJECT

 public:
  explicit WindowSuite(bool activate = true) : activate_(activate) {}

 protected slots:
  void init() {
    fpu::ResetEnvironment();
    separator_.emplace('.');
    form_ = std::make_unique<TForm1>();
    QVERIFY(ShowWindow(*form_, activate_));
  }
  void cleanup() {
    form_.reset();
    separator_.reset();
  }

 protected:
  // The regional settings change: `separator` from now on, "." again after the test.
  void ChangeSeparator(char separator) {
    separator_.reset();
    separator_.emplace(separator);
  }

  // q and k into their fields, then "Calcola"; returns once the outcome is handled.
  void Calculate(const QString& q, const QString& k) {
    form_->Edit1->setText(q);
    form_->Edit2->setText(k);
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QVERIFY(WaitForEvaluation(*form_));
  }

  std::unique_ptr<TForm1> form_;

 private:
  bool activate_;
  std::optional<ScopedDecimalSeparator> separator_;
};

// A widget's tooltip, its accessible description and the description a screen reader gets,
// to compare with Described(text) in one go.
inline QStringList ToolTipAndDescription(QWidget& widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget);
  return {widget.toolTip(), widget.accessibleDescription(),
          accessible != nullptr ? accessible->text(QAccessible::Description) : QStringLiteral("?")};
}
inline QStringList Described(const QString& text) { return {text, text, text}; }

}  // namespace vadevuz::testing

// Runs the QtTest class under TApplication, made the way the program makes it, in the Fusion
// style and without the desktop's style, theme or scale settings.
#define VADEVUZ_UI_TEST_MAIN(TestClass)                                             \
  int main(int argc, char** argv) {                                                 \
    vadevuz::fpu::ResetEnvironment();                                               \
    vadevuz::OutOfMemoryError();                                                    \
    vadevuz::testing::ClearDesktopSettings();                                       \
    const auto application = vadevuz::TApplication::Create(argc, argv);             \
    if (!vadevuz::testing::UseTestedStyle()) qFatal("the Fusion style is missing"); \
    TestClass test;                                                                 \
    QTEST_SET_MAIN_SOURCE_PATH                                                      \
    return QTest::qExec(&test, argc, argv);                                         \
  }
