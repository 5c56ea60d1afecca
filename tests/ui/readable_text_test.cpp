// The window's texts as a person reads them: every text the program writes shows from its first
// character, and the progress fits the result field; a pasted or dropped text keeps its first
// line; the result's tooltip says how many digits of the sum are right and goes with its result.

#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStyleOptionFrame>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "base/extended.h"
#include "numtext/decimal_separator.h"
#include "series/command/calculation_command.h"
#include "series/evaluation/progress.h"
#include "series/evaluation/progress_text.h"
#include "tests/ui/window_test_support.h"
#include "ui/evaluation_controller.h"
#include "ui/form1.h"
#include "ui/line_edit_field.h"

namespace vadevuz {
namespace {

// The width a QLineEdit has for its text: the style's contents rectangle less the text margins
// and the 2 pixels that QLineEdit keeps free on each side.
int InnerWidth(const QLineEdit& edit) {
  QStyleOptionFrame option;
  option.initFrom(&edit);
  option.rect = edit.rect();
  option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
  const QRect contents = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit);
  constexpr int kLineEditSideMargin = 2;
  return contents.width() - edit.textMargins().left() - edit.textMargins().right() -
         2 * kLineEditSideMargin;
}

// The columns a text's ink takes when drawn from the start of the field's inner width: its
// advance and what its first and last glyphs overhang.
int InkWidth(const QString& text, const QFontMetrics& metrics) {
  if (text.isEmpty()) return 0;
  return std::max(0, -metrics.leftBearing(text.front())) + metrics.horizontalAdvance(text) +
         std::max(0, -metrics.rightBearing(text.back()));
}

// Every time left of `unit` that a summation can show: the rounded durations of a fine sweep
// from a tenth of a second to far past any sum.
std::vector<RoundedDuration> TimesLeft(TimeUnit unit) {
  std::vector<RoundedDuration> found;
  for (double seconds = 0.1; seconds < 1e20; seconds *= 1.0002) {
    const RoundedDuration left = RoundDuration(seconds);
    if (left.unit == unit && (found.empty() || found.back() != left)) found.push_back(left);
  }
  return found;
}

// The ways to paste or drop a text into a field.
enum class Paste { CtrlV, ShiftInsert, ContextMenu, Drop };

}  // namespace
}  // namespace vadevuz

Q_DECLARE_METATYPE(vadevuz::Paste)

namespace vadevuz {

class ReadableTextTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void textsFitTheirField_data();
  void textsFitTheirField();
  void writtenTextShowsItsStart_data();
  void writtenTextShowsItsStart();
  void pasteKeepsTheFirstLine_data();
  void pasteKeepsTheFirstLine();
  void digitsBesideTheExactValue_data();
  void digitsBesideTheExactValue();
  void anyOtherTextClearsTheDescription_data();
  void anyOtherTextClearsTheDescription();

 private:
  void Calculate(const QString& q, const QString& k) {
    form_->Edit1->setText(q);
    form_->Edit2->setText(k);
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
    QVERIFY(testing::WaitForEvaluation(*form_));
  }
  static void PasteInto(QLineEdit& field, Paste how, const QString& text);

  std::unique_ptr<TForm1> form_;
  std::optional<ScopedDecimalSeparator> separator_;
};

void ReadableTextTest::init() {
  fpu::ResetEnvironment();
  separator_.emplace(',');
  form_ = std::make_unique<TForm1>();
  QVERIFY(testing::ShowWindow(*form_, true));
}

void ReadableTextTest::cleanup() {
  form_.reset();
  separator_.reset();
}

// The widest text of each form the program writes into a field, measured in the field's font,
// fits the field's inner width.
void ReadableTextTest::textsFitTheirField_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QStringList>("texts");
  const auto progress = [](const std::vector<std::optional<RoundedDuration>>& lefts) {
    QStringList texts;
    for (int percent = 0; percent <= 99; ++percent)
      for (const std::optional<RoundedDuration>& left : lefts)
        texts << QString::fromStdString(ProgressText(percent, left));
    return texts;
  };
  const auto times_left = [](TimeUnit unit) {
    std::vector<std::optional<RoundedDuration>> lefts;
    for (const RoundedDuration& left : TimesLeft(unit)) lefts.emplace_back(left);
    return lefts;
  };
  using enum TimeUnit;
  QTest::newRow("progress") << "Edit3" << progress({std::nullopt});
  QTest::newRow("seconds_left") << "Edit3" << progress(times_left(Seconds));
  QTest::newRow("minutes_left") << "Edit3" << progress(times_left(Minutes));
  QTest::newRow("hours_left") << "Edit3" << progress(times_left(Hours));
  QTest::newRow("days_left") << "Edit3" << progress(times_left(Days));
  QTest::newRow("years_left_and_past_999") << "Edit3" << progress(times_left(Years));
  QTest::newRow("interrupted") << "Edit3" << QStringList{QLatin1String(kInterruptedText)};
  // The largest sum, for q next to 1 and k = 10, negative, with either separator.
  QStringList results;
  for (const char separator : {',', '.'}) {
    const ScopedDecimalSeparator written(separator);
    results << QString::fromStdString(
        ResultText(-0x1.0729EEB07E7606F8p+726_ext /* 3.62879999999999e218 */));
  }
  QTest::newRow("widest_results") << "Edit3" << results;
  // The substitutes, with either separator.
  QTest::newRow("q_substitutes") << "Edit1"
                                 << QStringList{"0,001", "0,5", "-0,5", "0.001", "0.5", "-0.5"};
  QTest::newRow("k_substitutes") << "Edit2" << QStringList{"0", "10"};
}

void ReadableTextTest::textsFitTheirField() {
  QFETCH(QString, field);
  QFETCH(QStringList, texts);
  const auto* edit = form_->findChild<QLineEdit*>(field);
  QVERIFY(edit != nullptr);
  const QFontMetrics metrics = edit->fontMetrics();
  QString widest;
  for (const QString& text : texts)
    if (InkWidth(text, metrics) > InkWidth(widest, metrics)) widest = text;
  const int inner = InnerWidth(*edit);
  QVERIFY2(InkWidth(widest, metrics) <= inner, qPrintable(QStringLiteral("'%1' needs %2 px of %3")
                                                              .arg(widest)
                                                              .arg(InkWidth(widest, metrics))
                                                              .arg(inner)));
}

// A text the program writes shows its start, also one wider than its field: the field's left
// part looks as it does with only the text's first characters in it.
void ReadableTextTest::writtenTextShowsItsStart_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("start");
  // clang-format off
  QTest::newRow("q") << "Edit1" << "-0,5";
  QTest::newRow("k") << "Edit2" << "10";
  QTest::newRow("result") << "Edit3" << "S(k)= ";
  QTest::newRow("interrupted") << "Edit3" << "Calcolo ";
  // clang-format on
}

void ReadableTextTest::writtenTextShowsItsStart() {
  QFETCH(QString, field);
  QFETCH(QString, start);
  auto* edit = form_->findChild<QLineEdit*>(field);
  QVERIFY(edit != nullptr);
  form_->Button2->setFocus();  // no caret in the field
  QTRY_VERIFY(form_->Button2->hasFocus());
  edit->setText(start);
  const QImage alone = edit->grab().toImage();
  LineEditField(*edit).SetText((start + QString(200, u'7')).toStdString());
  const QImage wide = edit->grab().toImage();
  const int columns = 2 + 2 + edit->fontMetrics().horizontalAdvance(start) - 1;
  QCOMPARE(wide.copy(0, 0, columns, wide.height()), alone.copy(0, 0, columns, alone.height()));
}

void ReadableTextTest::PasteInto(QLineEdit& field, Paste how, const QString& text) {
  field.setFocus(Qt::OtherFocusReason);
  QTRY_VERIFY(field.hasFocus());
  QApplication::clipboard()->setText(text);
  switch (how) {
    case Paste::CtrlV:
      QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
      break;
    case Paste::ShiftInsert:
      QTest::keyClick(&field, Qt::Key_Insert, Qt::ShiftModifier);
      break;
    case Paste::ContextMenu: {
      const QPoint at(field.width() / 2, field.height() / 2);
      QContextMenuEvent open(QContextMenuEvent::Mouse, at, field.mapToGlobal(at));
      QApplication::sendEvent(&field, &open);
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      QVERIFY(menu != nullptr);
      QAction* paste = nullptr;
      for (QAction* action : menu->actions()) {
        const QString entry = action->text().section(u'\t', 0, 0).remove(u'&');
        if (entry == QStringLiteral("Paste") || entry == QStringLiteral("Incolla")) paste = action;
      }
      QVERIFY(paste != nullptr);
      paste->trigger();
      menu->close();
      break;
    }
    case Paste::Drop: {
      QMimeData dragged;
      dragged.setText(text);
      // At the field's right end: after the text there. The drag enters first, which makes the
      // field the drop's target.
      const QPoint at(field.width() - 4, field.height() / 2);
      QDragEnterEvent enter(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&field, &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent drop(at, Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&field, &drop);
      break;
    }
  }
}

// In each field, every way of pasting keeps what stands before the first CR or LF, with one
// change of the text (none when nothing stands before it).
void ReadableTextTest::pasteKeepsTheFirstLine_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<Paste>("how");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("kept");
  const QString long_line(40000, u'0');
  const struct {
    const char* name;
    QString text;
    QString kept;
  } texts[] = {
      {"lf", QStringLiteral("0,5\n3"), QStringLiteral("0,5")},
      {"cr", QStringLiteral("0,5\r3"), QStringLiteral("0,5")},
      {"crlf", QStringLiteral("0,5\r\n3\r\n"), QStringLiteral("0,5")},
      {"no_break", QStringLiteral("0,5 3"), QStringLiteral("0,5 3")},
      {"break_first", QStringLiteral("\n0,5"), QString()},
      {"long_line", long_line + QStringLiteral("\n9"), long_line},
  };
  const struct {
    const char* name;
    Paste how;
  } ways[] = {{"ctrl_v", Paste::CtrlV},
              {"shift_insert", Paste::ShiftInsert},
              {"context_menu", Paste::ContextMenu},
              {"drop", Paste::Drop}};
  for (const char* field : {"Edit1", "Edit2", "Edit3"})
    for (const auto& way : ways)
      for (const auto& text : texts)
        QTest::addRow("%s_%s_%s", field, way.name, text.name)
            << QString::fromLatin1(field) << way.how << text.text << text.kept;
}

void ReadableTextTest::pasteKeepsTheFirstLine() {
  QFETCH(QString, field);
  QFETCH(Paste, how);
  QFETCH(QString, text);
  QFETCH(QString, kept);
  auto* edit = form_->findChild<QLineEdit*>(field);
  QVERIFY(edit != nullptr);
  edit->setText(QStringLiteral("ab"));
  edit->end(false);
  const QSignalSpy changes(edit, &QLineEdit::textChanged);
  PasteInto(*edit, how, text);
  QCOMPARE(edit->text(), QStringLiteral("ab") + kept);
  QCOMPARE(changes.count(), kept.isEmpty() ? 0 : 1);
}

// Under the exact value, how many significant digits of the unrounded sum agree with it: the
// sum of q = 0,5, k = 3 ends at its first term below 1e-11, 12 digits; near q = -1 the roundings
// of the running sum leave none.
void ReadableTextTest::digitsBesideTheExactValue_data() {
  QTest::addColumn<QString>("q");
  QTest::addColumn<QString>("k");
  QTest::addColumn<QString>("result");
  QTest::addColumn<QString>("description");
  // clang-format off
  QTest::newRow("twelve") << "0,5" << "3" << "S(k)= 52"
      << "Valore esatto della serie: 52\nCifre corrette della somma: 12";
  QTest::newRow("ten") << "-0,5" << "3" << "S(k)= -0,14815"
      << "Valore esatto della serie: -0,148148148148148\nCifre corrette della somma: 10";
  QTest::newRow("fifteen") << "0,9" << "10" << "S(k)= 2,27019812693222E17"
      << "Valore esatto della serie: 2,27019812693222E17\nCifre corrette della somma: 15";
  QTest::newRow("none") << "-0,99999" << "4" << "S(k)= 184596,7434"
      << "Valore esatto della serie: -2,50003750028126E-6\n"
         "Nessuna cifra corretta: gli arrotondamenti dominano la somma";
  // clang-format on
}

void ReadableTextTest::digitsBesideTheExactValue() {
  QFETCH(QString, q);
  QFETCH(QString, k);
  Calculate(q, k);
  QTEST(form_->Edit3->text(), "result");
  QFETCH(QString, description);
  QCOMPARE(testing::ToolTipAndDescription(*form_->Edit3), testing::Described(description));
}

// The description belongs to the result: typing, deleting, pasting or dropping in the result
// field, and any other text written there, take it away; the next result brings its own.
void ReadableTextTest::anyOtherTextClearsTheDescription_data() {
  QTest::addColumn<QString>("change");
  // clang-format off
  QTest::newRow("typing") << "typing";
  QTest::newRow("backspace") << "backspace";
  QTest::newRow("paste") << "paste";
  QTest::newRow("drop") << "drop";
  QTest::newRow("other_text_written") << "written";
  // clang-format on
}

void ReadableTextTest::anyOtherTextClearsTheDescription() {
  QFETCH(QString, change);
  Calculate(QStringLiteral("0,5"), QStringLiteral("3"));
  const QStringList described = testing::ToolTipAndDescription(*form_->Edit3);
  QVERIFY(!described.front().isEmpty());
  QLineEdit& result = *form_->Edit3;
  if (change == "typing" || change == "backspace") {
    QTest::mouseClick(&result, Qt::LeftButton);
    QTest::keyClick(&result, change == "typing" ? Qt::Key_X : Qt::Key_Backspace);
  } else if (change == "paste") {
    PasteInto(result, Paste::CtrlV, QStringLiteral("x\n"));
  } else if (change == "drop") {
    PasteInto(result, Paste::Drop, QStringLiteral("x"));
  } else {
    LineEditField(result).SetText("S(k)= 1");
  }
  QVERIFY(result.text() != QStringLiteral("S(k)= 52"));
  QCOMPARE(testing::ToolTipAndDescription(result), testing::Described({}));
  QVERIFY(result.isVisible());  // only q and k hide it
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QVERIFY(testing::WaitForEvaluation(*form_));
  QCOMPARE(result.text(), QStringLiteral("S(k)= 52"));
  QCOMPARE(testing::ToolTipAndDescription(result), described);
}

}  // namespace vadevuz

VADEVUZ_UI_TEST_MAIN(vadevuz::ReadableTextTest)
#include "readable_text_test.moc"
