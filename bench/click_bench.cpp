// A click on "Calcola" for the longest inputs: about 10^6 terms summed on the worker thread,
// the result handed back and the result field painted. A QtTest benchmark (QBENCHMARK), run by
// hand:
//
//     QT_QPA_PLATFORM=offscreen build/release/bench/click_bench
//
// It reports times; nothing here passes or fails on a time.

#include <QtTest>

#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "tests/ui/window_test_support.h"
#include "ui/form1.h"

namespace vadevuz {

class ClickBench : public QObject {
  Q_OBJECT

 private slots:
  void click_data() {
    QTest::addColumn<QString>("q");
    QTest::addColumn<QString>("k");
    QTest::addColumn<QString>("result");
    QTest::newRow("k10_990128_terms") << "0.999835"
                                      << "10"
                                      << "S(k)= 1.46932261031979E48";
    QTest::newRow("k1_978025_terms") << "0.99996"
                                     << "1"
                                     << "S(k)= 625000000";
    QTest::newRow("k0_closed_form") << "0.5"
                                    << "0"
                                    << "S(k)= 2";
  }

  void click() {
    QFETCH(QString, q);
    QFETCH(QString, k);
    QFETCH(QString, result);
    fpu::ResetEnvironment();
    const ScopedDecimalSeparator point('.');
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Edit1->setText(q);
    form.Edit2->setText(k);
    QBENCHMARK {
      form.Edit3->clear();
      QTest::mouseClick(form.Button1, Qt::LeftButton);
      testing::WaitForEvaluation(form);
      form.Edit3->repaint();
    }
    QCOMPARE(form.Edit3->text(), result);  // the benchmark measured real calculations
  }
};

}  // namespace vadevuz

QTEST_MAIN(vadevuz::ClickBench)
#include "click_bench.moc"
