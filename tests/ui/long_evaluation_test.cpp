// Long evaluations: the window shows their progress, stays responsive and can interrupt them.

#include <QApplication>
#include <QRegularExpression>
#include <memory>
#include <optional>

#include "numtext/decimal_separator.h"
#include "tests/ui/window_test_support.h"
#include "ui/form1.h"

namespace vadevuz {

class LongEvaluationTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void showsProgressAndBusyPointer();
  void escapeInterrupts();
  void editingInterrupts_data();
  void editingInterrupts();
  void newClickStartsOver();
  void shortEvaluationShowsNoProgress();
  void faultInTheWorkerIsReported();
  void closingStopsTheWorker();

 private:
  // About 3e10 terms: minutes, unless interrupted.
  void StartLongEvaluation() {
    form_->Edit1->setText(QStringLiteral("0.99999999"));
    form_->Edit2->setText(QStringLiteral("10"));
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QVERIFY(form_->EvaluationRunning());
  }
  void WaitForProgress() {
    QTRY_VERIFY_WITH_TIMEOUT(form_->Edit3->text().startsWith(QStringLiteral("Calcolo in corso")),
                             5000);
  }

  std::unique_ptr<TForm1> form_;
  std::optional<ScopedDecimalSeparator> separator_;
};

void LongEvaluationTest::init() {
  fpu::ResetEnvironment();
  separator_.emplace('.');
  form_ = std::make_unique<TForm1>();
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void LongEvaluationTest::cleanup() {
  form_.reset();
  separator_.reset();
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void LongEvaluationTest::showsProgressAndBusyPointer() {
  form_->Edit3->setText(QStringLiteral("S(k)= 52"));
  StartLongEvaluation();
  // Nothing for the first 200 ms: the old text stays in the shown result field.
  QCOMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 52"));
  QVERIFY(form_->Edit3->isVisible());
  WaitForProgress();
  QVERIFY(QRegularExpression(QStringLiteral("^Calcolo in corso\\.\\.\\. \\d{1,2}%$"))
              .match(form_->Edit3->text())
              .hasMatch());
  QVERIFY(QApplication::overrideCursor() != nullptr);
  QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
  // The window keeps handling events meanwhile: it repaints and takes focus changes.
  form_->repaint();
  form_->Button2->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(form_->Button2->hasFocus());
  QVERIFY(form_->EvaluationRunning());
}

void LongEvaluationTest::escapeInterrupts() {
  StartLongEvaluation();
  WaitForProgress();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QVERIFY(!form_->EvaluationRunning());
  QCOMPARE(form_->Edit3->text(), QStringLiteral("Calcolo interrotto"));
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  // Nothing arrives later.
  QTest::qWait(400);
  QCOMPARE(form_->Edit3->text(), QStringLiteral("Calcolo interrotto"));
  // Without an evaluation Escape does nothing.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QCOMPARE(form_->Edit3->text(), QStringLiteral("Calcolo interrotto"));
}

void LongEvaluationTest::editingInterrupts_data() {
  QTest::addColumn<QString>("field");
  QTest::newRow("q") << "Edit1";
  QTest::newRow("k") << "Edit2";
}

void LongEvaluationTest::editingInterrupts() {
  QFETCH(QString, field);
  StartLongEvaluation();
  auto* edit = form_->findChild<QLineEdit*>(field);
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QVERIFY(!form_->EvaluationRunning());
  QVERIFY(form_->Edit3->isHidden());
  QCOMPARE(form_->Edit3->text(), QStringLiteral("Calcolo interrotto"));
  QTest::qWait(300);
  QCOMPARE(form_->Edit3->text(), QStringLiteral("Calcolo interrotto"));
}

void LongEvaluationTest::newClickStartsOver() {
  StartLongEvaluation();
  WaitForProgress();
  // Change the fields behind the command's back (no change signal), then click again: the new
  // click takes the fields as they are now.
  {
    const QSignalBlocker quiet_q(form_->Edit1);
    const QSignalBlocker quiet_k(form_->Edit2);
    form_->Edit1->setText(QStringLiteral("0.5"));
    form_->Edit2->setText(QStringLiteral("3"));
  }
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QTRY_COMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 52"));
  QVERIFY(!form_->EvaluationRunning());
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QTest::qWait(300);
  QCOMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 52"));
}

void LongEvaluationTest::shortEvaluationShowsNoProgress() {
  form_->Edit1->setText(QStringLiteral("0.9"));
  form_->Edit2->setText(QStringLiteral("10"));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QTRY_COMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 2.27019812693222E17"));
  QTest::qWait(300);
  QCOMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 2.27019812693222E17"));
}

// With the digit 5 as decimal separator the substitute for q >= 1 reads as 55, and the powers of
// 55 overflow in the worker: the fault is reported here like any other error.
void LongEvaluationTest::faultInTheWorkerIsReported() {
  separator_.reset();
  separator_.emplace('5');
  form_->Edit1->setText(QStringLiteral("2"));
  form_->Edit2->setText(QStringLiteral("1"));
  form_->Edit3->setText(QStringLiteral("S(k)= 1"));
  testing::BoxCatcher catcher;
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QTRY_COMPARE(catcher.Seen().size(), std::size_t{1});
  QCOMPARE(catcher.Seen().front().text, QStringLiteral("Floating point overflow."));
  QVERIFY(!form_->EvaluationRunning());
  QCOMPARE(form_->Edit1->text(), QStringLiteral("055"));
  QCOMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 1"));
  QVERIFY(form_->Edit3->isVisible());
  QVERIFY(fpu::IsStartupEnvironment());
}

void LongEvaluationTest::closingStopsTheWorker() {
  StartLongEvaluation();
  WaitForProgress();
  form_.reset();  // what the end of the program does: the worker is stopped and joined
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

}  // namespace vadevuz

VADEVUZ_UI_TEST_MAIN(vadevuz::LongEvaluationTest)
#include "long_evaluation_test.moc"
