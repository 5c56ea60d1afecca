// The window's finer points: the fields' keys, length, border and Italian menu, the labels'
// ink, and the quit signals.

#include <pthread.h>

#include <QClipboard>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionFrame>
#include <csignal>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "numtext/decimal_separator.h"
#include "tests/ui/window_test_support.h"
#include "ui/field_edit.h"
#include "ui/form1.h"
#include "ui/quit_signals.h"
#include "ui/translations.h"

namespace vadevuz {
namespace {

// The columns [first, end) that `text` inks when drawn in `font` from x = 0, found by drawing
// it with room on both sides.
std::pair<int, int> InkColumns(const QString& text, const QFont& font) {
  // The layout runs in whole pixels. A margin of one line height on each side leaves room for
  // glyphs that reach left of x = 0 or past the advance, so their ink is counted and not cut off
  // at the image's edge.
  const QFontMetrics metrics(font);
  const int margin = metrics.height();
  QImage image(metrics.horizontalAdvance(text) + 2 * margin, metrics.height(),
               QImage::Format_ARGB32_Premultiplied);
  // QImage leaves its pixels uninitialised, so without this fill the scan below would take
  // leftover memory for ink.
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixels are read, so that nothing is still being
    // drawn to the image during the scan.
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(margin, metrics.ascent(), text);
  }
  // Both bounds start at the wrong extreme, so the first inked pixel sets both. A text without ink
  // returns first greater than end: (advance + margin, -margin).
  int first = image.width(), end = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) {
        first = std::min(first, x);
        end = std::max(end, x + 1);
      }
  // Taking off the margin turns image columns back into columns relative to the text's origin.
  // With a margin of 22, ink in columns 23 to 60 gives first = 1 and end = 61 - 22 = 39.
  return {first - margin, end - margin};
}

}  // namespace

// Most slots come in pairs: the one ending in _data fills a table, and Qt Test runs its partner
// once for each row. Qt Test finds the slots through the meta-object, so a new test must stand
// under "private slots". The tests drive the controls of form_ with synthetic keys and clicks and
// read the state back; the last one works on the process's signal handlers alone and leaves the
// window out.
class FieldTest : public testing::WindowSuite {
  Q_OBJECT

 private slots:
  void upDownMoveTheCaret_data();
  void upDownMoveTheCaret();
  void commandKeysInsertNothing_data();
  void commandKeysInsertNothing();
  void noKeyScrollsTheWindow();
  void longTexts_data();
  void longTexts();
  void sunkenBevel_data();
  void sunkenBevel();
  void italianContextMenu_data();
  void italianContextMenu();
  void labelsCoverTheirInk_data();
  void labelsCoverTheirInk();
  void quitSignals_data();
  void quitSignals();
  void quitSignalsPutBackWhatWasThere();
};

// The columns "caret" and "selected" hold the state after all presses, not after the first. Keys
// and modifiers travel as int and are cast back in the test.
void FieldTest::upDownMoveTheCaret_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("start");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<int>("presses");
  QTest::addColumn<int>("caret");
  QTest::addColumn<QString>("selected");
  const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
  // clang-format off
  QTest::newRow("up_left") << "0.25" << 2 << int(Qt::Key_Up) << none << 1 << 1 << "";
  QTest::newRow("down_right") << "0.25" << 2 << int(Qt::Key_Down) << none << 1 << 3 << "";
  // Three presses from caret 1 give 0, 0, 0: the extra ones must neither wrap round nor move the
  // focus to another control.
  QTest::newRow("up_stops_at_start") << "0.25" << 1 << int(Qt::Key_Up) << none << 3 << 0 << "";
  QTest::newRow("down_stops_at_end") << "0.25" << 3 << int(Qt::Key_Down) << none << 3 << 4 << "";
  // From caret 3, two presses with Shift go to 1, and the selection covers the characters between
  // 1 and 3 of "0.25", which are ".2".
  QTest::newRow("shift_up_selects_left") << "0.25" << 3 << int(Qt::Key_Up) << shift << 2 << 1
                                         << ".2";
  QTest::newRow("shift_down_selects_right") << "0.25" << 0 << int(Qt::Key_Down) << shift << 2
                                            << 2 << "0.";
  QTest::newRow("keypad_up") << "0.25" << 2 << int(Qt::Key_Up) << int(Qt::KeypadModifier) << 1
                             << 1 << "";
  // By words the caret jumps from 5, the end of "ab cd", to 3, the start of "cd". The next row
  // goes the other way, from 0 to 3, and so takes the blank along: "ab ".
  QTest::newRow("ctrl_up_word_left") << "ab cd" << 5 << int(Qt::Key_Up) << ctrl << 1 << 3 << "";
  QTest::newRow("ctrl_shift_down_word_right") << "ab cd" << 0 << int(Qt::Key_Down)
                                              << (ctrl | shift) << 1 << 3 << "ab ";
  // clang-format on
}

// Up and Down do what Left and Right do, and nothing else: the text stays, the caret and the
// selection end where the arrow would leave them.
void FieldTest::upDownMoveTheCaret() {
  QFETCH(QString, text);
  QFETCH(int, start);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(int, presses);
  // One run of the presses on a given field. The caret must be set after the text, because setText
  // puts it at the end. Both settings also clear what an earlier run selected, so each call starts
  // from the same state.
  const auto press = [&](QLineEdit* field, Qt::Key pressed) {
    field->setFocus(Qt::OtherFocusReason);
    field->setText(text);
    field->setCursorPosition(start);
    for (int i = 0; i < presses; ++i)
      QTest::keyClick(field, pressed, Qt::KeyboardModifiers(modifiers));
    return std::pair(field->cursorPosition(), field->selectedText());
  };
  const auto [caret, selected] = press(form_->Edit1, Qt::Key(key));
  QCOMPARE(form_->Edit1->text(), text);
  QTEST(caret, "caret");
  QTEST(selected, "selected");
  // The second field gets the matching arrow with the same modifiers and serves as the reference.
  // The row's fixed values and Qt's own behaviour for Left and Right must therefore agree, and a
  // mistake in either shows up.
  const auto by_arrow = press(form_->Edit2, key == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right);
  QCOMPARE(by_arrow.first, caret);
  QCOMPARE(by_arrow.second, selected);
}

// Each row starts from a field holding "3" with the caret behind it. A typed character therefore
// shows as "3c" or "35", and a key that inserts nothing leaves "3".
void FieldTest::commandKeysInsertNothing_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("text");  // as the platform delivers it with the key
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QString>("after");
  QTest::addColumn<QString>("selected");
  const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier,
            alt = Qt::AltModifier, meta = Qt::MetaModifier, keypad = Qt::KeypadModifier;
  // clang-format off
  QTest::newRow("plain_letter") << int(Qt::Key_C) << "c" << none << "3c" << "";
  QTest::newRow("shift_letter") << int(Qt::Key_C) << "C" << shift << "3C" << "";
  QTest::newRow("keypad_digit") << int(Qt::Key_5) << "5" << keypad << "35" << "";
  QTest::newRow("alt_c") << int(Qt::Key_C) << "c" << alt << "3" << "";
  QTest::newRow("alt_x") << int(Qt::Key_X) << "x" << alt << "3" << "";
  QTest::newRow("alt_shift_c") << int(Qt::Key_C) << "C" << (alt | shift) << "3" << "";
  QTest::newRow("alt_digit") << int(Qt::Key_7) << "7" << alt << "3" << "";
  QTest::newRow("alt_comma") << int(Qt::Key_Comma) << "," << alt << "3" << "";
  QTest::newRow("ctrl_q") << int(Qt::Key_Q) << "q" << ctrl << "3" << "";
  QTest::newRow("ctrl_alt_c") << int(Qt::Key_C) << "c" << (ctrl | alt) << "3" << "";
  QTest::newRow("meta_c") << int(Qt::Key_C) << "c" << meta << "3" << "";
  QTest::newRow("meta_digit") << int(Qt::Key_1) << "1" << meta << "3" << "";
  // The editing shortcuts stay.
  QTest::newRow("ctrl_a_selects_all") << int(Qt::Key_A) << "\x01" << ctrl << "3" << "3";
  // The clipboard holds "9" and the caret stands behind "3", so the paste gives "39".
  QTest::newRow("ctrl_v_pastes") << int(Qt::Key_V) << "\x16" << ctrl << "39" << "";
  QTest::newRow("ctrl_backspace_deletes_a_word") << int(Qt::Key_Backspace) << "\b" << ctrl << ""
                                                 << "";
  QTest::newRow("ctrl_left_moves_by_word") << int(Qt::Key_Left) << "" << (ctrl | shift) << "3"
                                           << "3";
  // clang-format on
}

// A key held with Alt, Ctrl or Meta types nothing into any of the three fields; an editing
// shortcut still does its work.
void FieldTest::commandKeysInsertNothing() {
  QFETCH(int, key);
  QFETCH(QString, text);
  QFETCH(int, modifiers);
  // The clipboard belongs to the whole session, so it is set here for each row and the paste row
  // does not depend on what was copied before.
  QGuiApplication::clipboard()->setText(QStringLiteral("9"));
  for (QLineEdit* field : {form_->Edit1, form_->Edit2, form_->Edit3}) {
    field->setText(QStringLiteral("3"));
    field->show();  // a change of q or k hides the result field
    field->setFocus(Qt::OtherFocusReason);
    field->setCursorPosition(1);
    // sendKeyEvent takes the event's text as an argument. keyClick would derive it from the key
    // itself, and the row's pairing of key, text and modifiers would be lost.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
    QTEST(field->text(), "after");
    QTEST(field->selectedText(), "selected");
  }
}

// Shrinks the window until both scroll bars appear, puts them halfway, and sends keys to a focused
// field. A scroll area would otherwise act on the arrow and page keys that a field does not accept
// and passes up to its parents.
void FieldTest::noKeyScrollsTheWindow() {
  QScrollArea* area = form_->ScrollArea();
  form_->resize(300, 200);
  QScrollBar* across = area->horizontalScrollBar();
  QScrollBar* down = area->verticalScrollBar();
  // The bars appear only when the resize has gone through the event loop, so the check waits for
  // them. Before that their maximum would not yet fit the smaller window.
  QTRY_VERIFY(across->isVisible() && down->isVisible());
  across->setValue(across->maximum() / 2);
  down->setValue(down->maximum() / 2);
  // The positions are read before the field gets the focus, so a scroll caused by focusing fails
  // the first comparison in the loop as well.
  const int across_value = across->value(), down_value = down->value();
  // Both bars need room towards the start, or a scroll up or left could not show. A maximum of 1
  // would halve to 0 and end the test here.
  QVERIFY(across_value > 0 && down_value > 0);
  form_->Edit2->setFocus(Qt::OtherFocusReason);
  QTRY_VERIFY(form_->Edit2->hasFocus());
  form_->Edit2->setText(QStringLiteral("12"));
  // Besides the plain movement keys the table holds Return, Enter, F2 and some combinations with
  // modifiers. None of them may change the text either, which the comparison after the loop
  // checks.
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {
      {Qt::Key_Up, {}},
      {Qt::Key_Down, {}},
      {Qt::Key_Left, {}},
      {Qt::Key_Right, {}},
      {Qt::Key_PageUp, {}},
      {Qt::Key_PageDown, {}},
      {Qt::Key_Home, {}},
      {Qt::Key_End, {}},
      {Qt::Key_Return, {}},
      {Qt::Key_Enter, {}},
      {Qt::Key_F2, {}},
      {Qt::Key_Up, Qt::ShiftModifier},
      {Qt::Key_Down, Qt::ControlModifier},
      {Qt::Key_PageDown, Qt::ShiftModifier},
      {Qt::Key_Down, Qt::AltModifier},
  };
  for (const auto& pressed : keys) {
    QTest::keyClick(form_->Edit2, pressed.key, pressed.modifiers);
    QCOMPARE(down->value(), down_value);
    QCOMPARE(across->value(), across_value);
  }
  QCOMPARE(form_->Edit2->text(), QStringLiteral("12"));
}

// An empty "message" means the calculation must succeed and "result" applies; otherwise an error
// box with that text is expected and "result" is not looked at.
void FieldTest::longTexts_data() {
  QTest::addColumn<QString>("q");
  QTest::addColumn<QString>("result");
  QTest::addColumn<QString>("message");
  // Leading zeros: trailing ones would overflow the accumulated digits.
  // clang-format off
  QTest::newRow("long_number") << QString(39997, u'0') + QStringLiteral("0.5") << "S(k)= 52"
                               << "";
  // The same length, but not a number. The box shows the length message and not the usual one,
  // which would quote all 40000 characters.
  QTest::newRow("long_junk") << QString(40000, u'x') << ""
                             << "Format result longer than 4096 characters.";
  // clang-format on
}

// A 40 000-character paste arrives whole, and the calculation reads it.
void FieldTest::longTexts() {
  QFETCH(QString, q);
  QCOMPARE(q.size(), qsizetype{40000});
  QApplication::clipboard()->setText(q);
  form_->Edit1->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(form_->Edit1, Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(form_->Edit1->text(), q);
  // Typing goes on past the old limit of 32 767 characters too.
  form_->Edit2->setText(QString(40000, u'0'));
  // Moves the caret to the end without selecting, so the 3 typed next is appended. The field then
  // holds 40000 zeros and a 3, which reads as k = 3; with q = 0.5 that gives the 52 of the first
  // row.
  form_->Edit2->end(false);
  QTest::keyClick(form_->Edit2, Qt::Key_3);
  QCOMPARE(form_->Edit2->text().size(), qsizetype{40001});

  // The catcher has to exist before the click, because an error box can open while the click is
  // still being handled.
  testing::BoxCatcher catcher;
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QVERIFY(testing::WaitForEvaluation(*form_));
  QFETCH(QString, message);
  if (message.isEmpty()) {
    QVERIFY(catcher.Seen().empty());
    QTEST(form_->Edit3->text(), "result");
  } else {
    QCOMPARE(catcher.Seen().size(), std::size_t{1});
    QCOMPARE(catcher.Seen().front().text, message);
  }
  // The calculation must not rewrite q: 0.5 lies in range and keeps its leading zeros, and a
  // refused text stays as it was pasted.
  QCOMPARE(form_->Edit1->text(), q);
}

void FieldTest::sunkenBevel_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QRgb>("base");
  QTest::addColumn<bool>("focused");
  // clang-format off
  QTest::newRow("Edit1_focused") << "Edit1" << qRgb(192, 192, 192) << true;
  QTest::newRow("Edit2") << "Edit2" << qRgb(192, 192, 192) << false;
  QTest::newRow("Edit3") << "Edit3" << qRgb(0, 255, 0) << false;
  // clang-format on
}

// Renders one field into an image and compares single pixels with the four bevel colours and the
// background. It then asks the field's style for the text area, so that drawing and layout are
// both held to a border of two pixels.
void FieldTest::sunkenBevel() {
  QFETCH(QString, field);
  QFETCH(QRgb, base);
  QFETCH(bool, focused);
  auto* edit = form_->findChild<QLineEdit*>(field);
  QVERIFY(edit != nullptr);
  edit->setText(QStringLiteral("0.5"));
  // Focus arrives through the event loop, so the row that needs it waits. It guards against a
  // focus frame drawn over the bevel.
  if (focused) QTRY_VERIFY(edit->hasFocus());
  QCOMPARE(edit->height(), 32);
  const QImage image = edit->grab().toImage();
  const int w = image.width(), h = image.height(), mid_x = w / 2, mid_y = h / 2;
  // Two rings, one pixel each. The corners at the top right and bottom left, where light and dark
  // edges meet, belong to the bottom-right colour. The points at w - 3 are the first ones inside
  // the rings and must show the plain background.
  const struct {
    int x, y;
    QRgb colour;
    const char* where;
  } pixels[] = {
      {0, 0, kBevelOuterTopLeft, "outer top-left corner"},
      {mid_x, 0, kBevelOuterTopLeft, "outer top"},
      {0, mid_y, kBevelOuterTopLeft, "outer left"},
      {1, 1, kBevelInnerTopLeft, "inner top-left corner"},
      {mid_x, 1, kBevelInnerTopLeft, "inner top"},
      {1, mid_y, kBevelInnerTopLeft, "inner left"},
      {w - 1, h - 1, kBevelOuterBottomRight, "outer bottom-right corner"},
      {mid_x, h - 1, kBevelOuterBottomRight, "outer bottom"},
      {w - 1, mid_y, kBevelOuterBottomRight, "outer right"},
      {w - 1, 0, kBevelOuterBottomRight, "outer top-right corner"},
      {0, h - 1, kBevelOuterBottomRight, "outer bottom-left corner"},
      {w - 2, h - 2, kBevelInnerBottomRight, "inner bottom-right corner"},
      {mid_x, h - 2, kBevelInnerBottomRight, "inner bottom"},
      {w - 2, mid_y, kBevelInnerBottomRight, "inner right"},
      {w - 3, 2, base, "inside, top right"},
      {w - 3, h - 3, base, "inside, bottom right"},
      {mid_x, mid_y, base, "inside, middle"},
  };
  for (const auto& pixel : pixels)
    QVERIFY2(image.pixel(pixel.x, pixel.y) == pixel.colour,
             qPrintable(QStringLiteral("%1 at %2,%3 is %4")
                            .arg(pixel.where)
                            .arg(pixel.x)
                            .arg(pixel.y)
                            .arg(image.pixel(pixel.x, pixel.y), 8, 16)));
  // The text's line fits inside the bevel.
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.rect = edit->rect();
  // The common style insets the contents by the option's lineWidth, so it is filled from the
  // style's own metric, as a line edit does for itself. A field 129 by 32 then keeps 125 by 28 for
  // its text.
  option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
  const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  QCOMPARE(contents, edit->rect().adjusted(2, 2, -2, -2));
  QVERIFY(contents.height() >= edit->fontMetrics().height());
  // Only the fields are drawn so.
  QCOMPARE(form_->Button1->style(), QApplication::style());
  QCOMPARE(form_->ScrollArea()->style(), QApplication::style());
}

void FieldTest::italianContextMenu_data() {
  QTest::addColumn<QString>("folder");
  QTest::addColumn<QStringList>("entries");
  // clang-format off
  QTest::newRow("qt_translations")
      << QLibraryInfo::path(QLibraryInfo::TranslationsPath)
      << QStringList{"Annulla", "Rifai", "Taglia", "Copia", "Incolla", "Elimina",
                     "Seleziona tutto"};
  QTest::newRow("missing_file_stays_english")
      << QStringLiteral("/nonexistent")
      << QStringList{"Undo", "Redo", "Cut", "Copy", "Paste", "Delete", "Select All"};
  // clang-format on
}

void FieldTest::italianContextMenu() {
  QFETCH(QString, folder);
  QFETCH(QStringList, entries);
  // The test owns the translator. A QTranslator takes itself out of the application when it is
  // destroyed, so the Italian texts do not reach the next row, which expects English. It may be
  // null when the folder holds no translation.
  const std::unique_ptr<QTranslator> translator(InstallItalianQtTranslation(folder));
  QCOMPARE(translator != nullptr, entries.front() == "Annulla");
  form_->Edit1->setText(QStringLiteral("0.5"));
  form_->Edit1->selectAll();
  // The caller owns a menu made by createStandardContextMenu. Declared after the translator, it is
  // destroyed before it.
  const std::unique_ptr<QMenu> menu(form_->Edit1->createStandardContextMenu());
  QStringList shown;
  // Separators have no text and would add empty entries to the list. An entry such as
  // "&Undo\tCtrl+Z" is cut down to "Undo".
  for (const QAction* action : menu->actions()) {
    if (action->isSeparator()) continue;
    // The text without its access key marker and the shortcut after the tab.
    shown << action->text().section(u'\t', 0, 0).remove(u'&');
  }
  QCOMPARE(shown, entries);
}

void FieldTest::labelsCoverTheirInk_data() {
  QTest::addColumn<bool>("overhangs");
  // clang-format off
  QTest::newRow("Label11") << true;  // italic, its "]" leans past the advance
  // The row's name is also the label's object name: the test looks the control up by the current
  // data tag, so a row must be named exactly like its label.
  for (const char* name : {"Label7", "Label8", "Label12", "Label6", "Label1", "Label2"})
    QTest::newRow(name) << false;
  // clang-format on
}

void FieldTest::labelsCoverTheirInk() {
  QFETCH(bool, overhangs);
  const auto* label = form_->findChild<QLabel*>(QTest::currentDataTag());
  QVERIFY(label != nullptr);
  const QFontMetrics metrics(label->font());
  const int advance = metrics.horizontalAdvance(label->text());
  const auto [first, end] = InkColumns(label->text(), label->font());
  // Ink left of column 0 would be cut off by the label however wide it is.
  QVERIFY(first >= 0);
  // Checks the row's claim about the font itself: only the label marked as overhanging may ink
  // past its advance. With another font the table could stop fitting, and the width checks below
  // would then mean something else.
  QCOMPARE(end > advance, overhangs);
  QVERIFY2(label->width() >= end,
           qPrintable(QStringLiteral("ink to %1, label %2 wide").arg(end).arg(label->width())));
  if (!overhangs) QCOMPARE(label->width(), advance);  // the layout was drawn for that width
  // A label may not be much wider than it needs either; one pixel is left for rounding. With an
  // advance of 100 and ink up to 103, widths of 103 and 104 pass.
  QVERIFY(label->width() <= std::max(advance, end) + 1);
}

void FieldTest::quitSignals_data() {
  QTest::addColumn<int>("number");
  QTest::addColumn<QString>("state");
  // clang-format off
  QTest::newRow("sigterm") << SIGTERM << "idle";
  QTest::newRow("sighup") << SIGHUP << "idle";
  QTest::newRow("sigint") << SIGINT << "idle";
  QTest::newRow("sigterm_while_the_error_box_is_open") << SIGTERM << "error_box";
  QTest::newRow("sigterm_while_evaluating") << SIGTERM << "evaluating";
  // clang-format on
}

// A signal ends the event loop with exit code 0, also from inside the error box's own loop.
void FieldTest::quitSignals() {
  QFETCH(int, number);
  QFETCH(QString, state);
  // Must be alive before the signal is raised and until exec returns; with the default action the
  // signal would end the test process.
  const QuitSignals signals_taken;
  if (state == "error_box") {
    form_->Edit1->setText(QStringLiteral("abc"));
  } else if (state == "evaluating") {
    // With q this near to 1 its powers halve only about every 69 million terms, which gives the
    // poll time to find the evaluation running.
    form_->Edit1->setText(QStringLiteral("0.99999999"));
    form_->Edit2->setText(QStringLiteral("10"));
  }
  bool raised = false;
  QTimer poll;
  // The timer also fires inside the error box's nested event loop, so the signal can be raised
  // while the box is open. The flag keeps later ticks from raising it a second time.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const bool ready =
        state == "idle" ||
        (state == "error_box" && qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) ||
        (state == "evaluating" && form_->EvaluationRunning());
    if (ready && !raised) {
      raised = true;
      std::raise(number);
    }
  });
  poll.start(10);
  // The click is queued and runs once exec has started. Made directly, it would open the box
  // before the loop that the signal is to end was running.
  if (state != "idle")
    QTimer::singleShot(0, form_.get(),
                       [this] { QTest::mouseClick(form_->Button1, Qt::LeftButton); });
  QTimer give_up;
  give_up.setSingleShot(true);
  // Exit code 7 keeps a timeout apart from the expected 0: a signal that ends nothing fails the
  // comparison after ten seconds and does not hang the run.
  QObject::connect(&give_up, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  give_up.start(10000);
  QCOMPARE(QCoreApplication::exec(), 0);
  QVERIFY(raised);
  QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// Only its address matters: it stands for a handler that the program had installed earlier. It has
// C linkage like the functions sigaction deals with.
extern "C" void IgnoreQuitForTest(int /*signal*/) {}

// Once the frame's signal handling is gone, each quit signal has what it had before: its own
// handler, SIG_IGN or SIG_DFL, and its place in the signal mask.
void FieldTest::quitSignalsPutBackWhatWasThere() {
  // One signal for each kind of earlier disposition: a function, ignored, and default.
  const struct {
    int number;
    void (*handler)(int);
  } before[] = {{SIGTERM, IgnoreQuitForTest}, {SIGHUP, SIG_IGN}, {SIGINT, SIG_DFL}};
  struct sigaction saved[std::size(before)];
  for (std::size_t i = 0; i < std::size(before); ++i) {
    struct sigaction action = {};
    action.sa_handler = before[i].handler;
    sigemptyset(&action.sa_mask);
    QCOMPARE(sigaction(before[i].number, &action, &saved[i]), 0);
  }
  sigset_t hup;
  sigemptyset(&hup);
  sigaddset(&hup, SIGHUP);
  sigset_t saved_mask;
  // SIGHUP is blocked before the handling starts, so that the mask has something to put back. The
  // mask found here is kept for the end of the test.
  pthread_sigmask(SIG_BLOCK, &hup, &saved_mask);
  {
    const QuitSignals signals_taken;
    for (const auto& signal : before) {
      struct sigaction now = {};
      sigaction(signal.number, nullptr, &now);
      // While the object lives, each of the three must have another handler than before. Without
      // this check the test would also pass if nothing had been installed at all.
      QVERIFY(now.sa_handler != signal.handler);
    }
  }
  sigset_t mask_after;
  // One call does two things: it puts back the mask from before the test and hands out the one in
  // force until now, in which SIGHUP must still be blocked.
  pthread_sigmask(SIG_SETMASK, &saved_mask, &mask_after);
  QCOMPARE(sigismember(&mask_after, SIGHUP), 1);
  for (std::size_t i = 0; i < std::size(before); ++i) {
    struct sigaction after = {};
    // The same pattern for the handlers: the test's own starting state returns, and the handler
    // left behind by the object comes out for comparison.
    sigaction(before[i].number, &saved[i], &after);
    QVERIFY2(after.sa_handler == before[i].handler, qPrintable(QString::number(before[i].number)));
  }
}

}  // namespace vadevuz

// The class with Q_OBJECT stands in a .cpp file, so its generated meta-object code has to be
// included here, after the class is complete.
VADEVUZ_UI_TEST_MAIN(vadevuz::FieldTest)
#include "field_test.moc"
