// The window: layout, start state, bindings, keys and focus, the error box.

#include <QAccessible>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <memory>
#include <optional>

#include "numtext/decimal_separator.h"
#include "tests/ui/window_test_support.h"
#include "ui/form1.h"
#include "ui/layout_font.h"
#include "ui/line_edit_field.h"

namespace vadevuz {
namespace {

// qRgb sets alpha to 255, so these values can be compared directly with pixels read from an opaque
// image and with the rgb() of a palette colour.
constexpr QRgb kAqua = qRgb(0, 255, 255), kBlack = qRgb(0, 0, 0), kNavy = qRgb(0, 0, 128),
               kRed = qRgb(255, 0, 0), kYellow = qRgb(255, 255, 0), kBlue = qRgb(0, 0, 255),
               kSilver = qRgb(192, 192, 192), kLime = qRgb(0, 255, 0);

// Tells layout() how to check a row: a label's width is computed from its text, and each kind has
// its own way to test the colours.
enum class Kind { Label, Field, Button };

}  // namespace
}  // namespace vadevuz

// Makes the enum usable as a column type. The macro has to stand outside any namespace and before
// the first addColumn or QFETCH with the type, which is why the namespace is closed and opened
// again around it.
Q_DECLARE_METATYPE(vadevuz::Kind)

namespace vadevuz {

// The tests act on form_ as a user would, with clicks and keys, and compare fields, focus, colours
// and boxes with tables that the slots ending in _data fill. Qt Test runs a test once for each row
// of its table. A calculation outlives the click that starts it, so tests wait with
// WaitForEvaluation before they read the result. The private helpers sit outside the slots
// section, or Qt Test could run them as tests.
class FormTest : public testing::WindowSuite {
  Q_OBJECT

 private slots:
  void windowFrame();
  void layout_data();
  void layout();
  void labelsFollowTheirFont();
  void startState();
  void calculation_data();
  void calculation();
  void resultFieldHiding_data();
  void resultFieldHiding();
  void exactValueBesideTheResult_data();
  void exactValueBesideTheResult();
  void noExactValueAfterAConversionError();
  void setTextFiresOnlyOnChange();
  void focusOrder_data();
  void focusOrder();
  void keyboardFocusSelectsAllMouseDoesNot();
  void enterAndEscape_data();
  void enterAndEscape();
  void errorBox_data();
  void errorBox();
  void accessibleNames();
  void pointers();
  void scrollBars();
  void closingRequestsQuit_data();
  void closingRequestsQuit();

 private:
  // Finds a control by its object name, the name the tables use. An unknown name gives a null
  // pointer, which Focus would dereference.
  QWidget* Control(const char* name) const { return form_->findChild<QWidget*>(name); }
  // Waits until the focus has really arrived, because keys sent earlier could go to another
  // control.
  void Focus(QWidget* widget) {
    widget->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(widget->hasFocus());
  }
  // Sends the key to whatever has the focus, so some control must have it. This lets a sequence of
  // keys follow the focus as it moves.
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
  }
  // The result field is shown last, because changing q or k hides it. Afterwards both inputs are
  // set and the field is visible, whatever the test did before.
  void Fill(const QString& q, const QString& k) {
    form_->Edit1->setText(q);
    form_->Edit2->setText(k);
    form_->Edit3->show();
  }
};

void FormTest::windowFrame() {
  QCOMPARE(form_->windowTitle(), QStringLiteral("Serie S(k)"));
  // At 225,110 where the screen's available area holds the whole frame; elsewhere moved onto
  // that area, never resized.
  const QRect wanted(225, 110, 604, 437);
  // The wanted frame ends at x = 225 + 604 = 829 and y = 110 + 437 = 547; on a smaller available
  // area the other branch applies.
  const QRect available = form_->screen()->availableGeometry();
  if (available.contains(wanted)) {
    // The window system can place the window some time after it is shown, so the geometry is
    // polled and not read once.
    QTRY_COMPARE(form_->frameGeometry(), wanted);
  } else {
    QTRY_VERIFY2(available.contains(form_->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2")
                                .arg(form_->frameGeometry().x())
                                .arg(form_->frameGeometry().y())));
    QCOMPARE(form_->frameGeometry().size(), wanted.size());
  }
  QCOMPARE(form_->windowState(), Qt::WindowNoState);
  QVERIFY(!form_->windowIcon().isNull());
  QCOMPARE(form_->font().pixelSize(), 11);
  QVERIFY(!form_->font().bold());
  QCOMPARE(LineHeight(form_->font()), 13);
  // The client area is the application workspace, also where no control stands.
  const QImage image = form_->grab().toImage();
  // Two opposite corners, clear of any control, show that the background fills the whole client
  // area and not just the part around the controls.
  QCOMPARE(image.pixel(2, 2), form_->palette().color(QPalette::Dark).rgb());
  QCOMPARE(image.pixel(image.width() - 3, image.height() - 3),
           form_->palette().color(QPalette::Dark).rgb());
}

void FormTest::layout_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<int>("left");
  QTest::addColumn<int>("top");
  QTest::addColumn<int>("width");  // 0: as wide as the label's text
  QTest::addColumn<int>("height");
  QTest::addColumn<QRgb>("background");
  QTest::addColumn<QRgb>("colour");
  QTest::addColumn<int>("size");
  QTest::addColumn<QString>("style");  // b bold, i italic, u underlined

  // Writes 0 as the width, which makes layout() compute it from the label's text and font. The
  // other kinds give their width in the row.
  const auto label = [](const char* name, int left, int top, int height, QRgb back, QRgb fore,
                        int size, const char* style) {
    // clang-format off
    QTest::newRow(name) << Kind::Label << left << top << 0 << height << back << fore << size
                        << QString(style);
    // clang-format on
  };
  label("Label7", 208, 0, 24, kAqua, kBlack, 19, "b");
  label("Label8", 48, 32, 24, kAqua, kNavy, 19, "b");
  label("Label12", 136, 72, 24, kAqua, kRed, 19, "b");
  label("Label11", 152, 104, 24, kAqua, kRed, 19, "bi");
  label("Label6", 96, 136, 29, kBlack, kYellow, 24, "b");
  label("Label1", 120, 192, 24, kAqua, kRed, 19, "b");
  label("Label2", 120, 229, 24, kAqua, kRed, 19, "b");
  label("Label5", 216, 344, 20, kAqua, kBlue, 16, "i");
  // clang-format off
  QTest::newRow("Edit1") << Kind::Field << 144 << 184 << 129 << 32 << kSilver << kRed << 19 << "b";
  QTest::newRow("Edit2") << Kind::Field << 144 << 224 << 73 << 32 << kSilver << kRed << 19 << "b";
  QTest::newRow("Edit3") << Kind::Field << 176 << 264 << 281 << 32 << kLime << kBlue << 19 << "b";
  QTest::newRow("Button1") << Kind::Button << 320 << 224 << 73 << 33 << kBlack << kBlack << 19
                           << "bu";
  QTest::newRow("Button2") << Kind::Button << 32 << 344 << 97 << 33 << kBlack << kBlack << 24
                           << "b";
  // clang-format on
}

void FormTest::layout() {
  QFETCH(Kind, kind);
  QFETCH(int, left);
  QFETCH(int, top);
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(QRgb, background);
  QFETCH(QRgb, colour);
  QFETCH(int, size);
  QFETCH(QString, style);

  // The row's name is the control's object name, so a row with a misspelt name fails at the next
  // check.
  QWidget* control = Control(QTest::currentDataTag());
  QVERIFY(control != nullptr);
  const QFont font = control->font();
  // QFontInfo names the font that is really used, while font() only repeats the request. If the
  // family is not installed, this line fails, and not just the widths further down.
  QCOMPARE(QFontInfo(font).family(), QStringLiteral("Liberation Sans"));
  QCOMPARE(font.pixelSize(), size);
  QCOMPARE(font.bold(), style.contains('b'));
  QCOMPARE(font.italic(), style.contains('i'));
  QCOMPARE(font.underline(), style.contains('u'));

  if (kind == Kind::Label) {
    const auto* label = qobject_cast<QLabel*>(control);
    // The text's advance, and the overhang of an italic last glyph.
    const QFontMetrics metrics(font);
    // The right bearing is negative when the last glyph reaches past its advance. An advance of
    // 200 with a bearing of -2 gives 202, while a bearing of 1 adds nothing.
    width = metrics.horizontalAdvance(label->text()) +
            std::max(0, -metrics.rightBearing(label->text().back()));
    QVERIFY(!label->text().isEmpty());
  }
  // Mapped to the window, because pos() would be relative to the control's own parent inside the
  // scroll area.
  QCOMPARE(control->mapTo(form_.get(), QPoint(0, 0)), QPoint(left, top));
  QCOMPARE(control->size(), QSize(width, height));

  // Colours as drawn: a label fills its rectangle before drawing its text; an empty field
  // shows its background beside the caret.
  const QImage image = control->grab().toImage();
  switch (kind) {
    case Kind::Label: {
      QCOMPARE(image.pixel(0, 0), background);
      bool text_drawn = false;
      // Smoothed glyph edges mix the two colours, so the scan looks for one pixel in the pure text
      // colour and stops at the first.
      for (int y = 0; y < image.height() && !text_drawn; ++y)
        for (int x = 0; x < image.width() && !text_drawn; ++x)
          text_drawn = image.pixel(x, y) == colour;
      QVERIFY2(text_drawn, "no pixel in the text colour");
      break;
    }
    case Kind::Field:
      // The point lies inside the bevel near the right edge, at half height: (121, 16) in a field
      // 129 by 32. The field is empty, so its text colour can only be read from the palette.
      QCOMPARE(image.pixel(width - 8, height / 2), background);
      QCOMPARE(control->palette().color(QPalette::Text).rgb(), colour);
      break;
    case Kind::Button:
      // The style decides how a button's face is drawn, so only the colour of its text is checked.
      QCOMPARE(control->palette().color(QPalette::ButtonText).rgb(), colour);
      break;
  }
}

// Changes the font, and for one label the text, and expects the size to follow at once while the
// top left corner stays. The heights of 29 and 24 are those the layout table gives for sizes 24
// and 19.
void FormTest::labelsFollowTheirFont() {
  const QFont larger = LayoutFont(24, FontStyle::Bold);
  form_->Label7->setFont(larger);
  QCOMPARE(form_->Label7->pos(), QPoint(208, 0));
  QCOMPARE(form_->Label7->size(),
           QSize(QFontMetrics(larger).horizontalAdvance(form_->Label7->text()), 29));
  // An empty text is measured as one blank.
  form_->Label5->setText(QString());
  form_->Label5->setFont(LayoutFont(19, FontStyle::Bold));
  QCOMPARE(form_->Label5->pos(), QPoint(216, 344));
  QCOMPARE(form_->Label5->size(),
           QSize(QFontMetrics(form_->Label5->font()).horizontalAdvance(u' '), 24));
}

void FormTest::startState() {
  QVERIFY(form_->Edit1->text().isEmpty());
  QVERIFY(form_->Edit2->text().isEmpty());
  QVERIFY(form_->Edit3->text().isEmpty());
  QVERIFY(form_->Edit3->isVisible());
  // The first field has the focus without any test having set it, so a user can type q straight
  // away.
  QCOMPARE(QApplication::focusWidget(), form_->Edit1);
  QVERIFY(!form_->ScrollArea()->horizontalScrollBar()->isVisible());
  QVERIFY(!form_->ScrollArea()->verticalScrollBar()->isVisible());
}

// Each row gives the inputs, what the fields hold afterwards and the result. The values agree with
// the sum of n^k * q^(n-1) from n = 1. For k = 0 that is 1 / (1 - q), and for k = 1 it is 1 / (1 -
// q)^2.
void FormTest::calculation_data() {
  QTest::addColumn<char>("separator");
  QTest::addColumn<QString>("q");
  QTest::addColumn<QString>("k");
  QTest::addColumn<QString>("q_after");
  QTest::addColumn<QString>("k_after");
  QTest::addColumn<QString>("result");
  // clang-format off
  QTest::newRow("both_empty") << ',' << "" << "" << "0,001" << "0" << "S(k)= 1,001";
  // A q of 2 is replaced by 0.5 in the field and in the calculation: 1 / (1 - 0.5)^2 = 4.
  QTest::newRow("q_above_range_point") << '.' << "2" << "1" << "0.5" << "1" << "S(k)= 4";
  // 15 is brought down to 10 and the field is rewritten. The next row gives the same number as $A;
  // it lies in range, so its text stays as typed, and the result is the same.
  QTest::newRow("k_above_range") << ',' << "0,5" << "15" << "0,5" << "10" << "S(k)= 408990252";
  QTest::newRow("hex_k_stays") << ',' << "0,5" << "$A" << "0,5" << "$A" << "S(k)= 408990252";
  QTest::newRow("negative_sum") << '.' << "-0.5" << "3" << "-0.5" << "3" << "S(k)= -0.14815";
  QTest::newRow("large_result") << ',' << "0,9" << "10" << "0,9" << "10"
                                << "S(k)= 2,27019812693222E17";
  // clang-format on
}

void FormTest::calculation() {
  QFETCH(char, separator);
  QFETCH(QString, q);
  QFETCH(QString, k);
  // Has to be set before the click, since the separator governs both how q is read and how the
  // result is written.
  const ScopedDecimalSeparator locale(separator);
  Fill(q, k);
  // Hidden first, so that finding it visible at the end shows that the calculation brought it
  // back.
  form_->Edit3->hide();
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QVERIFY(testing::WaitForEvaluation(*form_));
  QTEST(form_->Edit1->text(), "q_after");
  QTEST(form_->Edit2->text(), "k_after");
  QTEST(form_->Edit3->text(), "result");
  QVERIFY(form_->Edit3->isVisible());
  QVERIFY(form_->isVisible());
  QCOMPARE(QApplication::focusWidget(), form_->Button1);
}

void FormTest::resultFieldHiding_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<bool>("hides");
  // clang-format off
  QTest::newRow("typing_q") << "Edit1" << true;
  QTest::newRow("typing_k") << "Edit2" << true;  // Edit2Change is bound too
  QTest::newRow("typing_result") << "Edit3" << false;
  // clang-format on
}

void FormTest::resultFieldHiding() {
  QFETCH(QString, field);
  QFETCH(bool, hides);
  Fill("0.5", "3");
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QVERIFY(testing::WaitForEvaluation(*form_));
  QCOMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 52"));
  auto* edit = form_->findChild<QLineEdit*>(field);
  QTest::mouseClick(edit, Qt::LeftButton);
  // The 7 changes the text wherever the caret stands, so the change handler of the clicked field
  // runs. Only the two inputs may hide the result; typing into the result field leaves it alone.
  QTest::keyClick(edit, Qt::Key_7);
  QCOMPARE(form_->Edit3->isHidden(), hides);
  if (hides) QCOMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 52"));  // hidden, not cleared
}

// Beside a result, the tooltip and the accessible description give the series' exact value in
// the result's own format, not rounded to five decimals; an edit of q takes it away with the field.
void FormTest::exactValueBesideTheResult_data() {
  QTest::addColumn<QString>("q");
  QTest::addColumn<QString>("result");
  QTest::addColumn<QString>("exact");
  // clang-format off
  QTest::newRow("positive") << "0,5" << "S(k)= 52"
                            << "Valore esatto della serie: 52\nCifre corrette della somma: 12";
  QTest::newRow("negative") << "-0,5" << "S(k)= -0,14815"
                            << "Valore esatto della serie: -0,148148148148148\n"
                               "Cifre corrette della somma: 10";
  // clang-format on
}

void FormTest::exactValueBesideTheResult() {
  QFETCH(QString, q);
  const ScopedDecimalSeparator locale(',');
  Fill(q, QStringLiteral("3"));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QVERIFY(testing::WaitForEvaluation(*form_));
  QTEST(form_->Edit3->text(), "result");
  QFETCH(QString, exact);
  // The tooltip and the accessible description are compared together, so a text set in only one of
  // them fails.
  QCOMPARE(testing::ToolTipAndDescription(*form_->Edit3), testing::Described(exact));
  QTest::mouseClick(form_->Edit1, Qt::LeftButton);
  QTest::keyClick(form_->Edit1, Qt::Key_7);
  QVERIFY(form_->Edit3->isHidden());
  // An empty text is expected in both places: hiding the field must not leave an exact value
  // behind that belongs to the earlier q.
  QCOMPARE(testing::ToolTipAndDescription(*form_->Edit3), testing::Described({}));
}

// A reading that fails takes the exact value away from the result it leaves on view.
void FormTest::noExactValueAfterAConversionError() {
  // The separator changes twice within this test, so it is set by plain calls and not for the
  // length of a scope.
  ChangeSeparator(',');
  Fill(QStringLiteral("0,5"), QStringLiteral("3"));
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  QVERIFY(testing::WaitForEvaluation(*form_));
  QCOMPARE(testing::ToolTipAndDescription(*form_->Edit3),
           testing::Described(QStringLiteral("Valore esatto della serie: 52\n"
                                             "Cifre corrette della somma: 12")));
  ChangeSeparator('.');  // the regional settings changed: "0,5" no longer reads
  testing::BoxCatcher catcher;
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  // Waits for the box to be caught. Without the error the count stays 0 and the check times out.
  QTRY_COMPARE(catcher.Seen().size(), std::size_t{1});
  // U+2068 and U+2069 are the Unicode isolates around the quoted text: they keep its writing
  // direction from affecting the rest of the message.
  QCOMPARE(catcher.Seen().front().text,
           QStringLiteral("'\u20680,5\u2069' is not a valid floating point value."));
  QCOMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 52"));
  QVERIFY(form_->Edit3->isVisible());
  QCOMPARE(testing::ToolTipAndDescription(*form_->Edit3), testing::Described({}));
}

void FormTest::setTextFiresOnlyOnChange() {
  Fill("0.5", "3");
  // The wrapper works on the same widget the form uses, so a text set through it triggers the
  // form's own handlers.
  LineEditField q(*form_->Edit1);
  LineEditField result(*form_->Edit3);
  QSignalSpy changes(form_->Edit1, &QLineEdit::textChanged);
  // The same text again must not count as a change, or merely writing a value back would hide the
  // result.
  q.SetText("0.5");
  QCOMPARE(changes.count(), 0);
  QVERIFY(form_->Edit3->isVisible());
  // "0.50" is the same number as "0.5" but another text, and it is the text that counts.
  q.SetText("0.50");
  QCOMPARE(changes.count(), 1);
  QVERIFY(form_->Edit3->isHidden());  // hidden inside SetText, before it returned
  QCOMPARE(q.Text(), std::string("0.50"));
  result.SetVisible(true);
  QVERIFY(form_->Edit3->isVisible());
  // Texts cross as UTF-8.
  form_->Edit1->setText(QStringLiteral("\u03c0"));
  QCOMPARE(q.Text(), std::string("\xCF\x80"));
}

// The order is Edit1, Edit2, Edit3, Button1, Button2 and round again. A hidden result field is
// left out in both directions. Shift turns Tab into the step backwards.
void FormTest::focusOrder_data() {
  QTest::addColumn<QString>("from");
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("shift");
  QTest::addColumn<bool>("result_hidden");
  QTest::addColumn<QString>("to");
  // clang-format off
  QTest::newRow("tab_q_to_k") << "Edit1" << int(Qt::Key_Tab) << false << false << "Edit2";
  QTest::newRow("tab_k_to_result") << "Edit2" << int(Qt::Key_Tab) << false << false << "Edit3";
  QTest::newRow("tab_skips_hidden_result") << "Edit2" << int(Qt::Key_Tab) << false << true
                                           << "Button1";
  QTest::newRow("tab_result_to_calcola") << "Edit3" << int(Qt::Key_Tab) << false << false
                                         << "Button1";
  QTest::newRow("tab_calcola_to_esci") << "Button1" << int(Qt::Key_Tab) << false << false
                                       << "Button2";
  QTest::newRow("tab_wraps") << "Button2" << int(Qt::Key_Tab) << false << false << "Edit1";
  QTest::newRow("backtab_wraps") << "Edit1" << int(Qt::Key_Tab) << true << false << "Button2";
  QTest::newRow("backtab_skips_hidden_result") << "Button1" << int(Qt::Key_Tab) << true << true
                                               << "Edit2";
  QTest::newRow("right_on_button") << "Button1" << int(Qt::Key_Right) << false << false
                                   << "Button2";
  QTest::newRow("down_on_button") << "Button1" << int(Qt::Key_Down) << false << false
                                  << "Button2";
  QTest::newRow("left_on_button") << "Button2" << int(Qt::Key_Left) << false << false
                                  << "Button1";
  // On a button the arrows walk the same order as Tab, so Up from Button1 reaches a field and not
  // another button.
  QTest::newRow("up_on_button") << "Button1" << int(Qt::Key_Up) << false << false << "Edit3";
  QTest::newRow("right_wraps") << "Button2" << int(Qt::Key_Right) << false << false << "Edit1";
  // In a field the arrow belongs to the caret. Even with nothing to move over, as in this empty
  // field, the focus stays.
  QTest::newRow("right_in_field_moves_caret") << "Edit1" << int(Qt::Key_Right) << false << false
                                              << "Edit1";
  // clang-format on
}

void FormTest::focusOrder() {
  QFETCH(QString, from);
  QFETCH(int, key);
  QFETCH(bool, shift);
  QFETCH(bool, result_hidden);
  QFETCH(QString, to);
  form_->Edit3->setVisible(!result_hidden);
  // The temporary byte array lives until the end of the full expression, so the pointer is valid
  // throughout the call to Control.
  Focus(Control(from.toLatin1().constData()));
  Key(Qt::Key(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
  QCOMPARE(QApplication::focusWidget()->objectName(), to);
}

void FormTest::keyboardFocusSelectsAllMouseDoesNot() {
  Fill("", "12");
  // Setting the result's text does not hide it, so the field can still take the focus below.
  form_->Edit3->setText(QStringLiteral("abc"));
  Focus(form_->Edit1);
  Key(Qt::Key_Tab);
  QCOMPARE(form_->Edit2->selectedText(), QStringLiteral("12"));
  Focus(form_->Button1);
  // The arrow from the button has to select the field's text just as Tab does.
  Key(Qt::Key_Up);
  QCOMPARE(QApplication::focusWidget(), form_->Edit3);
  QCOMPARE(form_->Edit3->selectedText(), QStringLiteral("abc"));
  // Takes the focus away from the fields first, so that the click that follows really moves it.
  Focus(form_->Button1);
  // Clicks near the left edge, at half the field's height of 32, where the caret can be placed in
  // the text.
  QTest::mouseClick(form_->Edit2, Qt::LeftButton, {}, QPoint(4, 16));
  QCOMPARE(QApplication::focusWidget(), form_->Edit2);
  QVERIFY(!form_->Edit2->hasSelectedText());
}

// Only an unmodified Return, Enter or Space on the button calculates. The keypad modifier just
// tells where the key sits, so it counts as unmodified; Shift, Ctrl and Alt do not.
void FormTest::enterAndEscape_data() {
  QTest::addColumn<QString>("focus");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<bool>("calculates");
  const int none = Qt::NoModifier;
  // clang-format off
  QTest::newRow("return_in_q") << "Edit1" << int(Qt::Key_Return) << none << false;
  QTest::newRow("keypad_enter_in_k") << "Edit2" << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                     << false;
  QTest::newRow("return_on_calcola") << "Button1" << int(Qt::Key_Return) << none << true;
  QTest::newRow("keypad_enter_on_calcola")
      << "Button1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
  QTest::newRow("shift_return_on_calcola") << "Button1" << int(Qt::Key_Return)
                                           << int(Qt::ShiftModifier) << false;
  QTest::newRow("ctrl_return_on_calcola") << "Button1" << int(Qt::Key_Return)
                                          << int(Qt::ControlModifier) << false;
  QTest::newRow("alt_return_on_calcola") << "Button1" << int(Qt::Key_Return)
                                         << int(Qt::AltModifier) << false;
  QTest::newRow("space_on_calcola") << "Button1" << int(Qt::Key_Space) << none << true;
  QTest::newRow("escape_on_calcola") << "Button1" << int(Qt::Key_Escape) << none << false;
  QTest::newRow("escape_in_q") << "Edit1" << int(Qt::Key_Escape) << none << false;
  // clang-format on
}

void FormTest::enterAndEscape() {
  QFETCH(QString, focus);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(bool, calculates);
  Fill("0.5", "3");
  Focus(Control(focus.toLatin1().constData()));
  Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  // Also passes when no calculation was started, so rows that expect nothing take the same path.
  QVERIFY(testing::WaitForEvaluation(*form_));
  // The result field starts out empty, so an empty text shows that no calculation ran.
  QCOMPARE(form_->Edit3->text(), calculates ? QStringLiteral("S(k)= 52") : QString());
  QVERIFY(form_->isVisible());
}

// Each row must fail while q or k is read. The last two columns tell how far the command got: what
// q holds afterwards and whether the result field is still visible.
void FormTest::errorBox_data() {
  QTest::addColumn<QString>("q");
  QTest::addColumn<QString>("k");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("q_after");
  QTest::addColumn<bool>("result_visible_after");
  // clang-format off
  QTest::newRow("q_not_a_number") << "abc" << "3"
                                  << "'\u2068abc\u2069' is not a valid floating point value." << "abc" << true;
  // A message box that guessed its text format would render the tags and show a bold 1; the whole
  // input has to appear as typed.
  QTest::newRow("markup_stays_text") << "<b>1</b>" << "3"
                                     << "'\u2068<b>1</b>\u2069' is not a valid floating point value."
                                     << "<b>1</b>" << true;
  // a direction mark in the quoted text turns only the quoted text
  QTest::newRow("direction_mark_stays_quoted") << "0.5\u202E" << "3"
      << "'\u2068" "0.5\u202E\u2069' is not a valid floating point value." << "0.5\u202E" << true;
  // q is handled first: the empty field becomes 0.001, and that change hides the result. Only then
  // is k refused, so the substituted q stays.
  QTest::newRow("k_refused_after_q_substituted")
      << "" << "12a" << "'\u206812a\u2069' is not a valid integer value." << "0.001" << false;
  // 2147483648 is 2^31, one more than the largest signed 32-bit value. It must be refused and not
  // wrap round to a negative k.
  QTest::newRow("k_beyond_32_bits") << "0.5" << "2147483648"
                                    << "'\u20682147483648\u2069' is not a valid integer value." << "0.5"
                                    << true;
  // clang-format on
}

void FormTest::errorBox() {
  QFETCH(QString, q);
  QFETCH(QString, k);
  Fill(q, k);
  form_->Edit3->setText(QStringLiteral("S(k)= 1"));
  testing::BoxCatcher catcher;
  // The click returns only when the box has been closed again, which is why its record can be read
  // straight afterwards. The catcher has to be in place before.
  QTest::mouseClick(form_->Button1, Qt::LeftButton);

  QCOMPARE(catcher.Seen().size(), std::size_t{1});
  const testing::SeenBox& box = catcher.Seen().front();
  QCOMPARE(box.title, QStringLiteral("ui_form_tests"));  // this executable's name
  QTEST(box.text, "message");
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.button_count, qsizetype{1});
  QVERIFY(box.ok_button);
  QCOMPARE(box.modality, Qt::ApplicationModal);
  // While the box is open the form must not be the active window, or keys would still go to it.
  QVERIFY(box.active_window != form_.get());

  // The program goes on with the fields as the command left them.
  QTRY_COMPARE(QApplication::activeWindow(), form_.get());
  QVERIFY(form_->isVisible());
  QCOMPARE(QApplication::focusWidget(), form_->Button1);
  QTEST(form_->Edit1->text(), "q_after");
  QCOMPARE(form_->Edit2->text(), k);
  QTEST(form_->Edit3->isVisible(), "result_visible_after");
  QCOMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 1"));
  // A failed conversion must leave the floating-point environment as it was at startup, since the
  // next calculation depends on it.
  QVERIFY(fpu::IsStartupEnvironment());
}

void FormTest::accessibleNames() {
  const struct {
    QWidget* control;
    const char* name;
    QAccessible::Role role;
  } rows[] = {
      {form_->Edit1, "q", QAccessible::EditableText},
      {form_->Edit2, "k", QAccessible::EditableText},
      {form_->Edit3, "S(k)", QAccessible::EditableText},
      {form_->Button1, "Calcola", QAccessible::Button},
      {form_->Button2, "Esci", QAccessible::Button},
  };
  for (const auto& row : rows) {
    // Qt keeps and owns the interface, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row.control);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), QString::fromUtf8(row.name));
    QCOMPARE(accessible->role(), row.role);
  }
}

void FormTest::pointers() {
  QCOMPARE(form_->Button1->cursor().shape(), Qt::WhatsThisCursor);
  QCOMPARE(form_->Button2->cursor().shape(), Qt::SplitHCursor);
  QCOMPARE(form_->Edit1->cursor().shape(), Qt::IBeamCursor);
  QCOMPARE(form_->Label8->cursor().shape(), Qt::ArrowCursor);
}

// Makes the window too small for its contents and large again, and checks that the bars come and
// go while the controls stay in place.
void FormTest::scrollBars() {
  QScrollArea* area = form_->ScrollArea();
  form_->resize(300, 200);
  // The layout runs in the event loop. Once the first bar has appeared, the second can be checked
  // without waiting.
  QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
  QVERIFY(area->verticalScrollBar()->isVisible());
  // The controls keep their places on the scrolled surface, and focus scrolls into view.
  QCOMPARE(form_->Button2->pos(), QPoint(32, 344));
  Focus(form_->Button1);
  // Button2 starts at y = 344, far below a view at most 200 high, so Tab has to scroll. The check
  // that follows maps it to the viewport and wants the whole button in view, not just a corner.
  Key(Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form_->Button2);
  const QRect shown = area->viewport()->rect();
  QVERIFY(shown.contains(
      QRect(form_->Button2->mapTo(area->viewport(), QPoint(0, 0)), form_->Button2->size())));
  // At this size all the controls fit, so both bars must disappear again.
  form_->resize(602, 412);
  QTRY_VERIFY(!area->horizontalScrollBar()->isVisible());
  QVERIFY(!area->verticalScrollBar()->isVisible());
}

// The number selects the branch in the test: 0 asks the window to close, 1 clicks the button, 2
// presses Return on it.
void FormTest::closingRequestsQuit_data() {
  QTest::addColumn<int>("way");
  // clang-format off
  QTest::newRow("close_request") << 0;
  QTest::newRow("click_esci") << 1;
  QTest::newRow("enter_on_esci") << 2;
  // clang-format on
}

void FormTest::closingRequestsQuit() {
  QFETCH(int, way);
  switch (way) {
    case 0:
      // close() returns false because the window refuses the close event; it only queues the
      // request to quit.
      QVERIFY(!form_->close());
      break;
    case 1:
      QTest::mouseClick(form_->Button2, Qt::LeftButton);
      break;
    default:
      Focus(form_->Button2);
      Key(Qt::Key_Return);
      break;
  }
  // The request is queued: the window stays until the event loop takes it, which ends the
  // loop with exit code 0.
  QVERIFY(form_->isVisible());
  QTimer give_up;
  give_up.setSingleShot(true);
  // Ends the loop with 7 when the request got lost, so the comparison with 0 fails after five
  // seconds and the test does not hang.
  QObject::connect(&give_up, &QTimer::timeout, [] { QCoreApplication::exit(7); });
  give_up.start(5000);
  QCOMPARE(QCoreApplication::exec(), 0);
}

}  // namespace vadevuz

// The meta-object code generated for the class above is included after it, because the class is
// declared in this .cpp file and not in a header.
VADEVUZ_UI_TEST_MAIN(vadevuz::FormTest)
#include "form_test.moc"
