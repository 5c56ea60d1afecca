// Long evaluations: the window shows their progress and the time left, stays responsive, can
// interrupt them, and never shows the previous result in a field it shows again.
//
// Every text and every change of visibility of the result field is recorded with its time, and
// the tests assert on that sequence: a text that is overwritten before anyone looks still counts.

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <memory>
#include <optional>
#include <vector>

#include "numtext/decimal_separator.h"
#include "series/evaluation/progress_text.h"
#include "tests/ui/window_test_support.h"
#include "ui/form1.h"

namespace vadevuz {
namespace {

// About 3e10 terms: minutes, unless interrupted.
const QString kLongQ = QStringLiteral("0.99999999");
// So close to 1 that the sum would take centuries.
const QString kEndlessQ = QStringLiteral("0.99999999999999999");

// The result field shows nothing new for the first 200 ms of an evaluation (a few ms of slack
// for the timer's rounding).
constexpr qint64 kQuietMs = 195;

const QRegularExpression kProgress(QStringLiteral("^Calcolo in corso\\.\\.\\. (\\d{1,2})%$"));
const QRegularExpression kProgressWithTimeLeft(
    QStringLiteral("^(\\d{1,2})%, ancora (?:oltre )?(\\d+) "
                   "(s|min|ora|ore|giorno|giorni|anno|anni)$"));

// In a progress text with the time left only.
const QString kTimeLeftMark = QStringLiteral("ancora");

// What happened to a field, and when (ms since the log was made).
struct FieldEvent {
  enum Kind { Text, Shown, Hidden };
  qint64 ms = 0;
  Kind kind = Text;
  QString text;  // the text, also the one on view when shown or hidden
};

// Records every text of a field (its textChanged signal) and every show and hide.
class FieldLog final : public QObject {
 public:
  explicit FieldLog(QLineEdit& field) : field_(field) {
    clock_.start();
    connect(&field, &QLineEdit::textChanged, this,
            [this](const QString& text) { Add(FieldEvent::Text, text); });
    field.installEventFilter(this);
  }

  const std::vector<FieldEvent>& Events() const { return events_; }
  std::vector<FieldEvent> Texts() const {
    std::vector<FieldEvent> texts;
    for (const FieldEvent& event : events_)
      if (event.kind == FieldEvent::Text) texts.push_back(event);
    return texts;
  }
  bool EverShown() const {
    for (const FieldEvent& event : events_)
      if (event.kind == FieldEvent::Shown) return true;
    return false;
  }
  QString Dump() const {
    QString out;
    for (const FieldEvent& event : events_)
      out += QStringLiteral("\n  %1 ms %2 '%3'")
                 .arg(event.ms)
                 .arg(event.kind == FieldEvent::Text    ? "text"
                      : event.kind == FieldEvent::Shown ? "shown"
                                                        : "hidden")
                 .arg(event.text);
    return out;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &field_ && event->type() == QEvent::Show) Add(FieldEvent::Shown, field_.text());
    if (watched == &field_ && event->type() == QEvent::Hide) Add(FieldEvent::Hidden, field_.text());
    return false;
  }

 private:
  void Add(FieldEvent::Kind kind, const QString& text) {
    events_.push_back({clock_.elapsed(), kind, text});
  }

  QLineEdit& field_;
  QElapsedTimer clock_;
  std::vector<FieldEvent> events_;
};

}  // namespace
}  // namespace vadevuz

Q_DECLARE_METATYPE(vadevuz::TimeUnit)

namespace vadevuz {

// The window shown, not activated.
class LongEvaluationTest : public testing::WindowSuite {
  Q_OBJECT

 public:
  LongEvaluationTest() : WindowSuite(false) {}

 private slots:
  void cleanup();

  void progressText_data();
  void progressText();
  void progressAfterTheDelayThenTimeLeft();
  void centuriesAreAnnouncedAfterTheFirstSecond();
  void hiddenFieldShowsOnlyTheNewText_data();
  void hiddenFieldShowsOnlyTheNewText();
  void editingInterrupts_data();
  void editingInterrupts();
  void newClickStartsOver();
  void newLongClickSaysTheOldOneWasInterrupted();
  void failedReadingAfterAnInterruption();
  void noExactValueWhileRunningOrInterrupted();
  void faultInTheWorkerIsReported();
  void closingStopsTheWorker();
  void resultFieldRules_data();
  void resultFieldRules();

 private:
  void Fill(const QString& q, const QString& k) {
    form_->Edit1->setText(q);
    form_->Edit2->setText(k);
  }
  void Click() { QTest::mouseClick(form_->Button1, Qt::LeftButton); }
  void Escape() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }
  // The result field visible with an old result in it, as after a calculation.
  void ShowOldResult() {
    form_->Edit3->setText(QStringLiteral("S(k)= 1"));
    form_->Edit3->show();
  }
};

// No busy pointer is left behind.
void LongEvaluationTest::cleanup() {
  WindowSuite::cleanup();
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void LongEvaluationTest::progressText_data() {
  QTest::addColumn<int>("amount");  // 0: no time left known
  QTest::addColumn<TimeUnit>("unit");
  QTest::addColumn<QString>("text");
  using enum TimeUnit;
  // clang-format off
  QTest::newRow("no_time_left_yet") << 0 << Seconds << "Calcolo in corso... 40%";
  QTest::newRow("seconds") << 40 << Seconds << "40%, ancora 40 s";
  QTest::newRow("minutes") << 3 << Minutes << "40%, ancora 3 min";
  QTest::newRow("one_hour") << 1 << Hours << "40%, ancora 1 ora";
  QTest::newRow("hours") << 2 << Hours << "40%, ancora 2 ore";
  QTest::newRow("one_day") << 1 << Days << "40%, ancora 1 giorno";
  QTest::newRow("days") << 5 << Days << "40%, ancora 5 giorni";
  QTest::newRow("one_year") << 1 << Years << "40%, ancora 1 anno";
  QTest::newRow("centuries") << 300 << Years << "40%, ancora 300 anni";
  QTest::newRow("999_years") << 999 << Years << "40%, ancora 999 anni";
  QTest::newRow("past_999_years") << 1000 << Years << "40%, ancora oltre 999 anni";
  // clang-format on
}

void LongEvaluationTest::progressText() {
  QFETCH(int, amount);
  QFETCH(TimeUnit, unit);
  const std::optional<RoundedDuration> left =
      amount == 0 ? std::nullopt
                  : std::optional(RoundedDuration{static_cast<std::uint64_t>(amount), unit});
  QTEST(QString::fromStdString(ProgressText(40, left)), "text");
}

// Nothing new for the first 200 ms, then the percentage, from about a second on with the time
// left; the busy pointer meanwhile; Escape stops it and nothing arrives later.
void LongEvaluationTest::progressAfterTheDelayThenTimeLeft() {
  Fill(kLongQ, QStringLiteral("10"));
  ShowOldResult();
  const FieldLog log(*form_->Edit3);
  Click();
  QVERIFY(form_->EvaluationRunning());
  QTRY_VERIFY_WITH_TIMEOUT(!log.Texts().empty() && log.Texts().back().text.contains(kTimeLeftMark),
                           5000);
  QVERIFY(QApplication::overrideCursor() != nullptr);
  QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
  // The window keeps handling events meanwhile: it repaints and takes focus changes.
  form_->repaint();
  form_->Button2->setFocus(Qt::TabFocusReason);
  QTRY_VERIFY(form_->Button2->hasFocus());
  QVERIFY(form_->EvaluationRunning());
  Escape();
  QVERIFY(!form_->EvaluationRunning());
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QTest::qWait(400);

  const std::vector<FieldEvent> texts = log.Texts();
  QVERIFY2(texts.size() >= 3, qPrintable(log.Dump()));
  QVERIFY2(!log.EverShown(), qPrintable(log.Dump()));  // it was on view all along
  QVERIFY2(texts.front().ms >= kQuietMs, qPrintable(log.Dump()));
  QCOMPARE(texts.back().text, QStringLiteral("Calcolo interrotto"));
  int percent = 0;
  bool time_left_seen = false;
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
    const FieldEvent& event = texts[i];
    const QRegularExpressionMatch plain = kProgress.match(event.text);
    const QRegularExpressionMatch with_left = kProgressWithTimeLeft.match(event.text);
    QVERIFY2(plain.hasMatch() || with_left.hasMatch(), qPrintable(log.Dump()));
    // No time left before a second has passed; once known, it stays.
    if (with_left.hasMatch()) {
      QVERIFY2(event.ms >= 1000, qPrintable(log.Dump()));
      time_left_seen = true;
    } else {
      QVERIFY2(!time_left_seen, qPrintable(log.Dump()));
    }
    const int now = (plain.hasMatch() ? plain : with_left).captured(1).toInt();
    QVERIFY2(now >= percent, qPrintable(log.Dump()));
    percent = now;
  }
  QVERIFY(time_left_seen);
  // Without an evaluation Escape does nothing.
  Escape();
  QCOMPARE(log.Texts().size(), texts.size());
}

void LongEvaluationTest::centuriesAreAnnouncedAfterTheFirstSecond() {
  Fill(kEndlessQ, QStringLiteral("10"));
  const FieldLog log(*form_->Edit3);
  Click();
  QTRY_VERIFY_WITH_TIMEOUT(!log.Texts().empty() && log.Texts().back().text.contains(kTimeLeftMark),
                           5000);
  Escape();
  const FieldEvent first_estimate = [&] {
    for (const FieldEvent& event : log.Texts())
      if (event.text.contains(kTimeLeftMark)) return event;
    return FieldEvent{};
  }();
  const QRegularExpressionMatch match = kProgressWithTimeLeft.match(first_estimate.text);
  QVERIFY2(match.hasMatch(), qPrintable(log.Dump()));
  QCOMPARE(match.captured(3), QStringLiteral("anni"));
  QVERIFY2(match.captured(2).toInt() >= 100, qPrintable(log.Dump()));
  QVERIFY2(first_estimate.ms < 3000, qPrintable(log.Dump()));  // soon after the first second
}

// After an edit hid the result field, "Calcola" shows it only with a new text: the result when
// the sum ends within the delay, else the progress; never the result it showed before.
void LongEvaluationTest::hiddenFieldShowsOnlyTheNewText_data() {
  QTest::addColumn<QString>("q");
  QTest::addColumn<QString>("k");
  QTest::addColumn<QString>("first_text");  // a regular expression
  // clang-format off
  QTest::newRow("short_sum") << "0.5" << "3" << "^S\\(k\\)= 52$";
  QTest::newRow("long_sum") << kLongQ << "10" << kProgress.pattern();
  // clang-format on
}

void LongEvaluationTest::hiddenFieldShowsOnlyTheNewText() {
  QFETCH(QString, q);
  QFETCH(QString, k);
  QFETCH(QString, first_text);
  Fill(QStringLiteral("0.25"), QStringLiteral("1"));
  Click();
  QVERIFY(testing::WaitForEvaluation(*form_));
  QCOMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 1.77778"));
  QVERIFY(form_->Edit3->isVisible());
  Fill(q, k);
  QVERIFY(form_->Edit3->isHidden());

  const FieldLog log(*form_->Edit3);
  Click();
  QTRY_VERIFY_WITH_TIMEOUT(log.EverShown(), 5000);
  Escape();  // nothing to stop after the short sum
  QTest::qWait(300);
  const std::vector<FieldEvent>& events = log.Events();
  // The new text first, then the show, both at once when the delay is over or the result in.
  QVERIFY2(events.size() >= 2, qPrintable(log.Dump()));
  QCOMPARE(events[0].kind, FieldEvent::Text);
  QVERIFY2(QRegularExpression(first_text).match(events[0].text).hasMatch(), qPrintable(log.Dump()));
  QCOMPARE(events[1].kind, FieldEvent::Shown);
  QCOMPARE(events[1].text, events[0].text);
  if (q == kLongQ) {
    QVERIFY2(events[0].ms >= kQuietMs, qPrintable(log.Dump()));
    QCOMPARE(events.back().text, QStringLiteral("Calcolo interrotto"));
  } else {
    QCOMPARE(events.size(), std::size_t{2});  // in one step, and nothing after the result
  }
  QVERIFY(form_->Edit3->isVisible());
}

// An edit of q or k at once after "Calcola" stops the evaluation, and the field it hides is
// never shown: not for the show the command still owed, not for the interruption.
void LongEvaluationTest::editingInterrupts_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<bool>("after_progress");
  // clang-format off
  QTest::newRow("q_at_once") << "Edit1" << false;
  QTest::newRow("k_at_once") << "Edit2" << false;
  QTest::newRow("q_during_progress") << "Edit1" << true;
  // clang-format on
}

void LongEvaluationTest::editingInterrupts() {
  QFETCH(QString, field);
  QFETCH(bool, after_progress);
  Fill(kLongQ, QStringLiteral("10"));
  const FieldLog log(*form_->Edit3);
  Click();
  QVERIFY(form_->EvaluationRunning());
  if (after_progress) QTRY_VERIFY_WITH_TIMEOUT(log.EverShown(), 5000);
  auto* edit = form_->findChild<QLineEdit*>(field);
  QTest::mouseClick(edit, Qt::LeftButton);
  QTest::keyClick(edit, Qt::Key_Backspace);
  QVERIFY(!form_->EvaluationRunning());
  QVERIFY(form_->Edit3->isHidden());
  QCOMPARE(form_->Edit3->text(), QStringLiteral("Calcolo interrotto"));
  QTest::qWait(400);
  QCOMPARE(form_->Edit3->text(), QStringLiteral("Calcolo interrotto"));
  QVERIFY(form_->Edit3->isHidden());
  if (!after_progress) QVERIFY2(!log.EverShown(), qPrintable(log.Dump()));
}

void LongEvaluationTest::newClickStartsOver() {
  Fill(kLongQ, QStringLiteral("10"));
  Click();
  QTRY_VERIFY_WITH_TIMEOUT(kProgress.match(form_->Edit3->text()).hasMatch(), 5000);
  // Change the fields behind the command's back (no change signal), then click again: the new
  // click takes the fields as they are now.
  {
    const QSignalBlocker quiet_q(form_->Edit1);
    const QSignalBlocker quiet_k(form_->Edit2);
    form_->Edit1->setText(QStringLiteral("0.5"));
    form_->Edit2->setText(QStringLiteral("3"));
  }
  const FieldLog log(*form_->Edit3);
  Click();
  // The old progress goes with the click itself.
  QCOMPARE(form_->Edit3->text(), QStringLiteral("Calcolo interrotto"));
  QVERIFY(testing::WaitForEvaluation(*form_));
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QTest::qWait(300);
  const std::vector<FieldEvent> texts = log.Texts();
  QCOMPARE(texts.size(), std::size_t{2});
  QCOMPARE(texts.front().text, QStringLiteral("Calcolo interrotto"));
  QCOMPARE(texts.back().text, QStringLiteral("S(k)= 52"));
}

// A second "Calcola" during a long sum: the old progress is replaced at once, never shown on
// while the new sum waits for its first report.
void LongEvaluationTest::newLongClickSaysTheOldOneWasInterrupted() {
  Fill(kLongQ, QStringLiteral("10"));
  Click();
  QTRY_VERIFY_WITH_TIMEOUT(kProgress.match(form_->Edit3->text()).hasMatch(), 5000);
  const FieldLog log(*form_->Edit3);
  Click();
  QCOMPARE(form_->Edit3->text(), QStringLiteral("Calcolo interrotto"));
  QVERIFY(form_->EvaluationRunning());
  QTRY_VERIFY_WITH_TIMEOUT(kProgress.match(form_->Edit3->text()).hasMatch(), 5000);
  const std::vector<FieldEvent> texts = log.Texts();
  QVERIFY2(texts.size() >= 2, qPrintable(log.Dump()));
  QCOMPARE(texts.front().text, QStringLiteral("Calcolo interrotto"));
  QVERIFY2(texts[1].text.startsWith(QStringLiteral("Calcolo in corso... ")),
           qPrintable(log.Dump()));
}

// A new "Calcola" whose reading fails drops the running evaluation: the field says it was
// interrupted rather than keep its progress with nothing running.
void LongEvaluationTest::failedReadingAfterAnInterruption() {
  Fill(kLongQ, QStringLiteral("10"));
  Click();
  QTRY_VERIFY_WITH_TIMEOUT(kProgress.match(form_->Edit3->text()).hasMatch(), 5000);
  ChangeSeparator(',');  // the regional settings changed meanwhile
  testing::BoxCatcher catcher;
  Click();
  QTRY_COMPARE(catcher.Seen().size(), std::size_t{1});
  QCOMPARE(catcher.Seen().front().text,
           QStringLiteral("'\u20680.99999999\u2069' is not a valid floating point value."));
  QVERIFY(!form_->EvaluationRunning());
  QCOMPARE(QApplication::overrideCursor(), nullptr);
  QCOMPARE(form_->Edit3->text(), QStringLiteral("Calcolo interrotto"));
  QVERIFY(form_->Edit3->isVisible());
}

// The exact value of the series goes from the click on: neither the progress nor the
// interruption has it.
void LongEvaluationTest::noExactValueWhileRunningOrInterrupted() {
  Fill(QStringLiteral("0.5"), QStringLiteral("3"));
  Click();
  QVERIFY(testing::WaitForEvaluation(*form_));
  QCOMPARE(testing::ToolTipAndDescription(*form_->Edit3),
           testing::Described(QStringLiteral("Valore esatto della serie: 52\n"
                                             "Cifre corrette della somma: 12")));
  {
    // A long sum without the change signal, which would hide the field and its tooltip.
    const QSignalBlocker quiet_q(form_->Edit1);
    form_->Edit1->setText(kLongQ);
  }
  Click();
  QVERIFY(form_->EvaluationRunning());
  QCOMPARE(testing::ToolTipAndDescription(*form_->Edit3), testing::Described({}));
  QTRY_VERIFY_WITH_TIMEOUT(kProgress.match(form_->Edit3->text()).hasMatch(), 5000);
  QCOMPARE(testing::ToolTipAndDescription(*form_->Edit3), testing::Described({}));
  Escape();
  QCOMPARE(form_->Edit3->text(), QStringLiteral("Calcolo interrotto"));
  QVERIFY(form_->Edit3->isVisible());
  QCOMPARE(testing::ToolTipAndDescription(*form_->Edit3), testing::Described({}));
}

// With the digit 5 as decimal separator the substitute for q >= 1 reads as 55, and the powers of
// 55 overflow in the worker: the fault is reported here like any other error, and the field the
// command showed before evaluating is on view with its old text.
void LongEvaluationTest::faultInTheWorkerIsReported() {
  ChangeSeparator('5');
  Fill(QStringLiteral("2"), QStringLiteral("1"));
  ShowOldResult();
  testing::BoxCatcher catcher;
  Click();
  QTRY_COMPARE(catcher.Seen().size(), std::size_t{1});
  QCOMPARE(catcher.Seen().front().text, QStringLiteral("Floating point overflow."));
  QVERIFY(!form_->EvaluationRunning());
  QCOMPARE(form_->Edit1->text(), QStringLiteral("055"));
  QCOMPARE(form_->Edit3->text(), QStringLiteral("S(k)= 1"));
  QVERIFY(form_->Edit3->isVisible());
  QVERIFY(fpu::IsStartupEnvironment());
}

void LongEvaluationTest::closingStopsTheWorker() {
  Fill(kLongQ, QStringLiteral("10"));
  Click();
  QTRY_VERIFY_WITH_TIMEOUT(kProgress.match(form_->Edit3->text()).hasMatch(), 5000);
  form_.reset();  // what the end of the program does: the worker is stopped and joined
  QCOMPARE(QApplication::overrideCursor(), nullptr);
}

// The cases of the result field's rules that the page is run through too.
void LongEvaluationTest::resultFieldRules_data() {
  QTest::addColumn<QJsonObject>("texts");
  QTest::addColumn<QJsonArray>("steps");
  QFile file(QStringLiteral(VADEVUZ_RESULT_FIELD_RULES));
  QVERIFY2(file.open(QIODevice::ReadOnly), VADEVUZ_RESULT_FIELD_RULES);
  const QJsonObject rules = QJsonDocument::fromJson(file.readAll()).object();
  const QJsonArray cases = rules[QStringLiteral("cases")].toArray();
  QVERIFY(!cases.isEmpty());
  for (const QJsonValue& one : cases) {
    const QJsonObject rule = one.toObject();
    QTest::newRow(qPrintable(rule[QStringLiteral("name")].toString()))
        << rules[QStringLiteral("texts")].toObject() << rule[QStringLiteral("steps")].toArray();
  }
}

void LongEvaluationTest::resultFieldRules() {
  QFETCH(QJsonObject, texts);
  QFETCH(QJsonArray, steps);
  testing::BoxCatcher catcher;
  for (const QJsonValue& step : steps) {
    if (step.isObject()) {
      const QJsonObject check = step.toObject();
      if (check.contains(QStringLiteral("error"))) {
        QTRY_VERIFY_WITH_TIMEOUT(!catcher.Seen().empty(), 5000);
        QCOMPARE(catcher.Seen().back().text, check[QStringLiteral("error")].toString());
      }
      if (check.contains(QStringLiteral("result"))) {
        const QString expected = check[QStringLiteral("result")].toString();
        const QString text = form_->Edit3->text();
        if (expected == QStringLiteral("<progress>")) {
          QVERIFY2(kProgress.match(text).hasMatch() || kProgressWithTimeLeft.match(text).hasMatch(),
                   qPrintable(text));
        } else {
          QCOMPARE(text, expected);
        }
      }
      if (check.contains(QStringLiteral("visible")))
        QCOMPARE(form_->Edit3->isVisible(), check[QStringLiteral("visible")].toBool());
      continue;
    }
    const QString action = step.toString();
    if (texts.contains(action)) {
      const QJsonObject typed = texts[action].toObject();
      Fill(typed[QStringLiteral("q")].toString(), typed[QStringLiteral("k")].toString());
    } else if (action == QStringLiteral("edit q")) {
      form_->Edit1->setText(form_->Edit1->text() + QStringLiteral("9"));
    } else if (action == QStringLiteral("calcola")) {
      Click();
    } else if (action == QStringLiteral("escape")) {
      Escape();
    } else if (action == QStringLiteral("progress")) {
      QTRY_VERIFY_WITH_TIMEOUT(kProgress.match(form_->Edit3->text()).hasMatch() ||
                                   kProgressWithTimeLeft.match(form_->Edit3->text()).hasMatch(),
                               5000);
    } else if (action == QStringLiteral("done")) {
      QVERIFY(testing::WaitForEvaluation(*form_));
    } else {
      QFAIL(qPrintable(QStringLiteral("unknown step ") + action));
    }
  }
  QVERIFY(!form_->EvaluationRunning());
}

}  // namespace vadevuz

VADEVUZ_UI_TEST_MAIN(vadevuz::LongEvaluationTest)
#include "long_evaluation_test.moc"
