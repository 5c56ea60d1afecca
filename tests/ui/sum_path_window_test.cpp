// "Andamento della somma": the item beside the result, the window it opens, the plot and the
// table's copy.

#include "ui/sum_path_window.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineSeries>
#include <QMenu>

#include "tests/ui/window_test_support.h"
#include "ui/form1.h"

namespace vadevuz {

// Each test, and each data row of view, starts from a new main window made by the base's init, so
// there is no result until Calculate runs. The QVERIFY inside Calculate returns only from
// Calculate: a timed-out evaluation is recorded as a failure, but the calling test goes on.
class SumPathWindowTest : public testing::WindowSuite {
  Q_OBJECT

 private slots:
  void itemFollowsTheResult();
  void contextMenuOffersTheItemWithItsKey();
  void keyOpensTheViewAndEscapeClosesIt();
  void rowsCopyAsTabSeparatedText();
  void view_data();
  void view();

 private:
  // The key goes to the main window, not straight to the action, so a disabled action leaves the
  // view closed. A view that exists but is hidden counts as not opened: both cases give null.
  TSumPathWindow* OpenView() {
    QTest::keyClick(form_.get(), Qt::Key_G, Qt::ControlModifier);
    TSumPathWindow* view = form_->SumPathWindow();
    return view != nullptr && view->isVisible() ? view : nullptr;
  }
};

void SumPathWindowTest::itemFollowsTheResult() {
  QVERIFY(!form_->SumPathAction()->isEnabled());
  Calculate(QStringLiteral("0.5"), QStringLiteral("1"));
  QVERIFY(form_->SumPathAction()->isEnabled());
  // Any change of the result's text takes the path with it.
  form_->Edit1->setText(QStringLiteral("0.25"));
  QVERIFY(!form_->SumPathAction()->isEnabled());
  QVERIFY(OpenView() == nullptr);
  // An error leaves none either.
  form_->Edit1->setText(QStringLiteral("x"));
  // The catcher has to exist before the click, because its timer is what closes the modal box.
  // QTRY_COMPARE keeps handling events, so that timer also runs during the wait.
  testing::BoxCatcher box;
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QTRY_COMPARE(box.Seen().size(), std::size_t{1});
  QVERIFY(!form_->SumPathAction()->isEnabled());
}

void SumPathWindowTest::contextMenuOffersTheItemWithItsKey() {
  Calculate(QStringLiteral("0.5"), QStringLiteral("1"));
  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5),
                          form_->Edit3->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(form_->Edit3, &event);
  QMenu* menu = nullptr;
  // The menu may appear only after further events, so the active popup is looked up again on each
  // try.
  QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
  QVERIFY(menu->actions().contains(form_->SumPathAction()));
  QCOMPARE(form_->SumPathAction()->text(), QStringLiteral("Andamento della somma"));
  QCOMPARE(form_->SumPathAction()->shortcut().toString(QKeySequence::NativeText),
           QStringLiteral("Ctrl+G"));
  // Closed before the next event is sent; otherwise the search for Edit1's menu could find this
  // one.
  menu->close();
  // The other fields' menus stay as they were.
  QContextMenuEvent on_q(QContextMenuEvent::Keyboard, QPoint(5, 5),
                         form_->Edit1->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(form_->Edit1, &on_q);
  QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
  QVERIFY(!menu->actions().contains(form_->SumPathAction()));
  menu->close();
}

void SumPathWindowTest::keyOpensTheViewAndEscapeClosesIt() {
  Calculate(QStringLiteral("0.5"), QStringLiteral("1"));
  TSumPathWindow* view = OpenView();
  QVERIFY(view != nullptr);
  QCOMPARE(view->windowTitle(), QStringLiteral("Andamento della somma"));
  QVERIFY(view->isWindow());
  // The platform activates a window some time after it is shown, hence the retry.
  QTRY_VERIFY(view->isActiveWindow());
  // Every part named for a screen reader, and reached by Tab.
  for (QWidget* part : {static_cast<QWidget*>(view->Summary()), static_cast<QWidget*>(view->Plot()),
                        static_cast<QWidget*>(view->Table())}) {
    QVERIFY(!part->accessibleName().isEmpty());
    // A mask, not an equality: StrongFocus and WheelFocus contain the TabFocus bit as well.
    QVERIFY(part->focusPolicy() & Qt::TabFocus);
  }
  QTest::keyClick(view, Qt::Key_Escape);
  QVERIFY(!view->isVisible());
  // The main window is as it was.
  QCOMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 4"));
}

void SumPathWindowTest::rowsCopyAsTabSeparatedText() {
  Calculate(QStringLiteral("0.5"), QStringLiteral("1"));
  TSumPathWindow* view = OpenView();
  QVERIFY(view != nullptr);
  QTableWidget* table = view->Table();
  table->setFocus();
  // Rows count from 0 and n from 1, so row 1 is n = 2. The call below adds row 2 (n = 3) without
  // clearing this selection.
  table->selectRow(1);
  table->selectionModel()->select(table->model()->index(2, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // Emptied first, so that text left by an earlier copy cannot satisfy the comparison.
  QApplication::clipboard()->clear();
  // With S = 4 the last column is the share of the sum still missing: (4 - 2) / 4 = 0.5 for n = 2
  // and (4 - 2.75) / 4 = 0.3125 for n = 3, expected as 3.13e-01.
  QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
  // S_2 = 1 + 2 / 2 = 2, S_3 = 2 + 3 / 4: exact in the loop; S = 4.
  QCOMPARE(QApplication::clipboard()->text(),
           QStringLiteral("2\t2\t2\t0\t5.00e-01\n3\t2.75\t2.75\t0\t3.13e-01\n"));
  // The same from the table's context menu.
  QCOMPARE(table->contextMenuPolicy(), Qt::ActionsContextMenu);
  // Exactly one action, which also makes the index 0 below valid.
  QCOMPARE(table->actions().size(), 1);
  QCOMPARE(table->actions()[0]->text(), QStringLiteral("Copia"));
}

// QtTest pairs this with view by its name and runs view once per row. The values of a row follow
// the order and types of the columns, which view fetches by name.
void SumPathWindowTest::view_data() {
  QTest::addColumn<QString>("q");
  QTest::addColumn<QString>("k");
  QTest::addColumn<QString>("summary");    // a part of the summary
  QTest::addColumn<QStringList>("lines");  // the plot's series
  QTest::addColumn<bool>("sums");          // the program's sums in the table
  QTest::newRow("short") << "0.5"
                         << "1"
                         << "la somma lo ha percorso fino in fondo"
                         << QStringList{"Errore di arrotondamento", "Errore di troncamento",
                                        "Fine del ciclo (n = 43)"}
                         << true;
  // Here the sum stops changing before the loop ends, so a third line marks that term. The last
  // name is cut before its number because view compares only beginnings.
  QTest::newRow("settled") << "0.99999"
                           << "2"
                           << "la somma si è fermata prima, al termine n. 4104193"
                           << QStringList{"Errore di arrotondamento", "Errore di troncamento",
                                          "Somma ferma (n = 4104193)", "Fine del ciclo (n = "}
                           << true;
  // With k = 0 no loop runs: no line marks its end, and the table has no sums of the program to
  // show.
  QTest::newRow("closed form") << "0.5"
                               << "0"
                               << "forma chiusa"
                               << QStringList{"Errore di arrotondamento", "Errore di troncamento"}
                               << false;
  QTest::newRow("no correct digit")
      << "-0.99999"
      << "4"
      << "Nessuna cifra corretta"
      << QStringList{"Errore di arrotondamento", "Errore di troncamento",
                     "Fine del ciclo (n = 8934995)"}
      << true;
}

void SumPathWindowTest::view() {
  QFETCH(QString, q);
  QFETCH(QString, k);
  Calculate(q, k);
  TSumPathWindow* view = OpenView();
  QVERIFY(view != nullptr);
  QFETCH(QString, summary);
  QVERIFY2(view->Summary()->text().contains(summary), qPrintable(view->Summary()->text()));
  QVERIFY(view->Summary()->text().contains(QStringLiteral("numero di condizionamento")));
  QFETCH(QStringList, lines);
  const QList<QAbstractSeries*> series = view->Plot()->chart()->series();
  // The sizes are compared first, so the loop below cannot index past either list.
  QCOMPARE(series.size(), lines.size());
  for (int i = 0; i < lines.size(); ++i) QVERIFY(series[i]->name().startsWith(lines[i]));
  QTableWidget* table = view->Table();
  QVERIFY(table->rowCount() > 10);
  for (int i = 0; i < 10; ++i) QCOMPARE(table->item(i, 0)->text(), QString::number(i + 1));
  QFETCH(bool, sums);
  // Checks both directions: the first row's sum must be filled in when the loop ran and empty for
  // the closed form.
  QCOMPARE(!table->item(0, 1)->text().isEmpty(), sums);
  QVERIFY(!view->Plot()->accessibleDescription().isEmpty());
}

}  // namespace vadevuz

// The class is declared in a .cpp, so its moc output has to be included below; without it the
// Q_OBJECT members would stay undefined.
VADEVUZ_UI_TEST_MAIN(vadevuz::SumPathWindowTest)
#include "sum_path_window_test.moc"
