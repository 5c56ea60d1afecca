// The application frame: the title, the icon, the settings notice, the error box of every
// error kind and the last-resort report.

#include <QImage>
#include <QLabel>
#include <QTextLayout>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "numtext/decimal_separator.h"
#include "tests/support/bits.h"
#include "tests/ui/window_test_support.h"
#include "ui/application_title.h"

namespace vadevuz {

class FrameTest : public QObject {
  Q_OBJECT

 private slots:
  void titleFromPath_data();
  void titleFromPath();
  void applicationTitleAndIcon();
  void localeChangeReloadsSeparator();
  void errorBox_data();
  void errorBox();
  void errorBoxKeepsADirectionMarkInItsQuotes();
  void errorBoxGivesBackTheActiveWindow();
  void errorBoxBelongsToTheActiveWindow();
  void closedErrorBoxLeavesNoTrace();
  void errorWhileTheBoxIsOpenGetsABoxOfItsOwn();
  void faultReportedAfterReset();
  void lastResortText_data();
  void lastResortText();
  void lastResortBox();
};

void FrameTest::titleFromPath_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("title");
  // clang-format off
  QTest::newRow("upper_case_with_extension") << "/PROGRAMMI/VADEVUZ.EXE" << "Vadevuz";
  QTest::newRow("lower_case_keeps_first") << "/x/vadevuz.exe" << "vadevuz";
  QTest::newRow("no_extension") << "/x/VADEVUZ" << "Vadevuz";
  QTest::newRow("cut_at_first_dot") << "my.tool.exe" << "my";
  QTest::newRow("dot_in_folder_ignored") << "/opt/a.b/TOOL" << "Tool";
  QTest::newRow("leading_dot_gives_empty") << "/x/.hidden" << "";
  QTest::newRow("non_ascii_lowered") << QString::fromUtf8("/x/\xC3\x89LAN\xC3\x89.EXE")
                                     << QString::fromUtf8("\xC3\x89lan\xC3\xA9");
  QTest::newRow("at_most_255") << "/x/" + QString(300, 'A') << "A" + QString(254, 'a');
  // clang-format on
}

void FrameTest::titleFromPath() {
  QFETCH(QString, path);
  QTEST(TitleFromExecutablePath(path), "title");
}

void FrameTest::applicationTitleAndIcon() {
  // The title comes from this executable's own path.
  QCOMPARE(ApplicationTitle(), QStringLiteral("ui_frame_tests"));
  // The icon is the program's own 32 by 32 picture, not the toolkit's default.
  const QIcon icon = QApplication::windowIcon();
  QVERIFY(!icon.isNull());
  const QImage shown = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage drawn = QImage(QStringLiteral(":/MAINICON")).convertToFormat(QImage::Format_RGB32);
  QCOMPARE(drawn.size(), QSize(32, 32));
  QCOMPARE(shown, drawn);
}

void FrameTest::localeChangeReloadsSeparator() {
  const ScopedDecimalSeparator comma(',');
  const char* previous = std::getenv("LC_ALL");
  const std::optional<std::string> saved =
      previous ? std::optional<std::string>(previous) : std::nullopt;
  setenv("LC_ALL", "C", 1);
  QEvent notice(QEvent::LocaleChange);
  QCoreApplication::sendEvent(QCoreApplication::instance(), &notice);
  const char separator = LocaleDecimalSeparator();
  if (saved)
    setenv("LC_ALL", saved->c_str(), 1);
  else
    unsetenv("LC_ALL");
  QCOMPARE(separator, '.');
}

namespace {

enum class Thrown {
  Convert,
  Dotted,
  Empty,
  ZeroDivide,
  InvalidOp,
  Overflow,
  BadAlloc,
  Runtime,
  Int,
  Abort
};

[[noreturn]] void Throw(Thrown what) {
  switch (what) {
    case Thrown::Convert:
      RaiseConvertError(MessageId::InvalidFloat, "abc");
    case Thrown::Dotted:
      throw Exception("Ends with a full stop.");
    case Thrown::Empty:
      throw Exception("");
    case Thrown::ZeroDivide:
      throw EZeroDivide();
    case Thrown::InvalidOp:
      throw EInvalidOp();
    case Thrown::Overflow:
      throw EOverflow();
    case Thrown::BadAlloc:
      throw std::bad_alloc();
    case Thrown::Runtime:
      throw std::runtime_error("not one of ours");
    case Thrown::Int:
      throw 42;
    case Thrown::Abort:
      throw EAbort();
  }
  std::abort();
}

}  // namespace
}  // namespace vadevuz

Q_DECLARE_METATYPE(vadevuz::Thrown)

namespace vadevuz {

void FrameTest::errorBox_data() {
  QTest::addColumn<Thrown>("thrown");
  QTest::addColumn<QString>("text");  // null: no box at all
  // clang-format off
  QTest::newRow("convert_error") << Thrown::Convert << "'\u2068" "abc\u2069' is not a valid floating point value.";
  QTest::newRow("full_stop_always_added") << Thrown::Dotted << "Ends with a full stop..";
  QTest::newRow("empty_message") << Thrown::Empty << ".";
  QTest::newRow("zero_divide") << Thrown::ZeroDivide << "Floating point division by zero.";
  QTest::newRow("invalid_op") << Thrown::InvalidOp << "Invalid floating point operation.";
  QTest::newRow("overflow") << Thrown::Overflow << "Floating point overflow.";
  QTest::newRow("bad_alloc") << Thrown::BadAlloc << "Out of memory.";
  QTest::newRow("std_exception") << Thrown::Runtime << "not one of ours.";
  QTest::newRow("not_an_exception") << Thrown::Int << ".";
  QTest::newRow("abort_is_silent") << Thrown::Abort << QString();
  // clang-format on
}

void FrameTest::errorBox() {
  QFETCH(Thrown, thrown);
  QFETCH(QString, text);
  testing::BoxCatcher catcher;
  bool finished = false;
  RunGuarded([&] { Throw(thrown); });
  // The guard returns normally; a guarded slot reports just the same.
  QTimer::singleShot(0, Guarded([&] { finished = true; }));
  QTRY_VERIFY(finished);

  if (text.isNull()) {
    QTest::qWait(50);
    QVERIFY(catcher.Seen().empty());
    return;
  }
  QCOMPARE(catcher.Seen().size(), std::size_t{1});
  const testing::SeenBox& box = catcher.Seen().front();
  QCOMPARE(box.text, text);
  QCOMPARE(box.title, QStringLiteral("ui_frame_tests"));  // this executable's name
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.button_count, qsizetype{1});
  QVERIFY(box.ok_button);
  QCOMPARE(box.modality, Qt::ApplicationModal);
}

// A right-to-left override typed into q turns the quoted text only: the words after the quote
// still read from left to right as the box lays them out.
void FrameTest::errorBoxKeepsADirectionMarkInItsQuotes() {
  testing::BoxCatcher catcher;
  RunGuarded([] { RaiseConvertError(MessageId::InvalidFloat, "0.5\u202E"); });
  QTRY_COMPARE(catcher.Seen().size(), std::size_t{1});
  const QString text = catcher.Seen().front().text;
  QTextLayout layout(text, QApplication::font());
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(10000);
  layout.endLayout();
  const auto x = [&](const char* word) {
    const qsizetype at = text.indexOf(QLatin1String(word));
    return at < 0 ? -1.0 : line.cursorToX(static_cast<int>(at));
  };
  QVERIFY2(x("is") < x("not") && x("not") < x("valid") && x("valid") < x("value"),
           qPrintable(text));
}

void FrameTest::errorBoxGivesBackTheActiveWindow() {
  QLabel window(QStringLiteral("active before the error"));
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  testing::BoxCatcher catcher;
  QTimer::singleShot(0, Guarded([] { throw EOverflow(); }));
  QTRY_COMPARE(catcher.Seen().size(), std::size_t{1});
  QVERIFY(catcher.Seen().front().active_window != &window);
  QTRY_COMPARE(QApplication::activeWindow(), &window);
}

// The box is made a child of the window active at the report: a box made for one window is not
// reused under another.
void FrameTest::errorBoxBelongsToTheActiveWindow() {
  QLabel first(QStringLiteral("first"));
  QLabel second(QStringLiteral("second"));
  testing::BoxCatcher catcher;
  for (QLabel* window : {&first, &second, &first}) {
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const std::size_t before = catcher.Seen().size();
    QTimer::singleShot(0, Guarded([] { throw EOverflow(); }));
    QTRY_COMPARE(catcher.Seen().size(), before + 1);
    QCOMPARE(catcher.Seen().back().parent.data(), window);
  }
}

// Every name and value the accessibility tree below `node` holds.
void CollectAccessibleTexts(QAccessibleInterface* node, QStringList& texts) {
  if (node == nullptr) return;
  texts << node->text(QAccessible::Name) << node->text(QAccessible::Value)
        << node->text(QAccessible::Description);
  for (int i = 0; i < node->childCount(); ++i) CollectAccessibleTexts(node->child(i), texts);
}

// After its box is closed, a screen reader going through the application finds the box hidden
// and without its message.
void FrameTest::closedErrorBoxLeavesNoTrace() {
  QLabel window(QStringLiteral("the window"));
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  {
    testing::BoxCatcher catcher;
    for (int report = 0; report < 2; ++report) {  // the box made, then the box reused
      QTimer::singleShot(0, Guarded([] { throw EConvertError("'0,5' is not a number"); }));
      QTRY_COMPARE(catcher.Seen().size(), std::size_t(report + 1));
      QCOMPARE(catcher.Seen().back().text, QStringLiteral("'0,5' is not a number."));
      QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
      QStringList texts;
      CollectAccessibleTexts(QAccessible::queryAccessibleInterface(qApp), texts);
      QVERIFY2(texts.contains(QStringLiteral("the window")), qPrintable(texts.join(u'|')));
      QVERIFY2(texts.filter(QStringLiteral("is not a number")).isEmpty(),
               qPrintable(texts.join(u'|')));
      for (const QWidget* top : QApplication::topLevelWidgets())
        QVERIFY(qobject_cast<const QMessageBox*>(top) == nullptr || !top->isVisible());
    }
  }
}

// Runs `queued` on the next turn of the event loop after a message box with `text` is shown:
// inside that box's own loop.
class OnBoxShown final : public QObject {
 public:
  OnBoxShown(QString text, std::function<void()> queued)
      : text_(std::move(text)), queued_(std::move(queued)) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto* box = qobject_cast<QMessageBox*>(watched);
    if (event->type() == QEvent::Show && box != nullptr && box->text() == text_ && queued_) {
      QTimer::singleShot(0, std::exchange(queued_, nullptr));
    }
    return false;
  }

 private:
  QString text_;
  std::function<void()> queued_;
};

// An error reported while the box shows another (from a handler the box's loop runs) comes in a
// box of its own: closed, it leaves the first box with its message on view.
void FrameTest::errorWhileTheBoxIsOpenGetsABoxOfItsOwn() {
  QLabel window(QStringLiteral("the window"));
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  const OnBoxShown second(QStringLiteral("first."), Guarded([] { throw EConvertError("second"); }));
  testing::BoxCatcher catcher;
  QTimer::singleShot(0, Guarded([] { throw EConvertError("first"); }));
  QTRY_COMPARE(catcher.Seen().size(), std::size_t{2});
  QCOMPARE(catcher.Seen()[0].text, QStringLiteral("second."));
  QCOMPARE(catcher.Seen()[1].text, QStringLiteral("first."));
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

void FrameTest::faultReportedAfterReset() {
  // A real division by zero, detected the way the calculation detects it.
  testing::BoxCatcher catcher;
  RunGuarded([] {
    VolatileExtended zero = 0.0_ext;
    const Extended quotient = 1.0_ext / zero;
    fpu::CheckFaults(quotient);
  });
  QCOMPARE(catcher.Seen().size(), std::size_t{1});
  QCOMPARE(catcher.Seen().front().text, QStringLiteral("Floating point division by zero."));
  QVERIFY(fpu::IsStartupEnvironment());
}

void FrameTest::lastResortText_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("text");
  // clang-format off
  QTest::newRow("full_stop_added")
      << "EOutOfMemory" << "/usr/bin/vadevuz" << "Out of memory"
      << "Exception EOutOfMemory in module vadevuz at 00000000.\nOut of memory.";
  QTest::newRow("full_stop_kept") << "EConvertError" << "/x/Vadevuz.bin" << "Bad."
                                  << "Exception EConvertError in module Vadevuz.bin at 00000000.\nBad.";
  QTest::newRow("empty_message") << "EAbort" << "vadevuz" << ""
                                 << "Exception EAbort in module vadevuz at 00000000.\n";
  QTest::newRow("module_at_most_63") << "E" << "/x/" + QString(70, 'm') << "m"
                                     << "Exception E in module " + QString(63, 'm') +
                                            " at 00000000.\nm.";
  // clang-format on
  // Longer than a message may be: kind and message are cut, the text is still whole.
  // clang-format off
  QTest::newRow("long_kind_and_message_cut")
      << QString(300, 'K') << "/x/vadevuz" << QString(5000, 'x')
      << "Exception " + QString(255, 'K') + " in module vadevuz at 00000000.\n" +
             QString(3072, 'x') + ".";
  // clang-format on
}

void FrameTest::lastResortText() {
  QFETCH(QString, kind);
  QFETCH(QString, path);
  QFETCH(QString, message);
  QTEST(QString::fromStdString(
            LastResortText(kind.toStdString(), path.toStdString(), message.toStdString())),
        "text");
}

void FrameTest::lastResortBox() {
  testing::BoxCatcher catcher;
  try {
    throw ENoDisplay();
  } catch (...) {
    ReportStartupFailure();
  }
  QCOMPARE(catcher.Seen().size(), std::size_t{1});
  const testing::SeenBox& box = catcher.Seen().front();
  QCOMPARE(box.title, QStringLiteral("Application Error"));
  QCOMPARE(box.text, QStringLiteral("Exception ENoDisplay in module ui_frame_tests at "
                                    "00000000.\nCannot open the display."));
  QCOMPARE(box.icon, QMessageBox::Critical);
  QCOMPARE(box.button_count, qsizetype{1});
  QCOMPARE(box.modality, Qt::ApplicationModal);
}

}  // namespace vadevuz

VADEVUZ_UI_TEST_MAIN(vadevuz::FrameTest)
#include "frame_test.moc"
