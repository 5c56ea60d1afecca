// Many calculations through the window's handlers: memory in use does not grow with their
// number. In the sanitizer build LeakSanitizer also checks at exit that nothing leaked.

#include <malloc.h>

#include <QApplication>
#include <memory>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "numtext/decimal_separator.h"
#include "tests/ui/window_test_support.h"
#include "ui/form1.h"

namespace vadevuz {
namespace {

std::size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;  // blocks in the heap and blocks mapped on their own
#endif
}

// Inputs of every kind the command meets: plain, substituted, out of range; every 500th
// calculation is refused and opens the error box.
struct Input {
  const char* q;
  const char* k;
};
constexpr Input kInputs[] = {
    {"0.5", "3"}, {"", ""}, {"2", "15"}, {"-0.9", "2"}, {"0.9", "10"}, {"0", "-4"}, {"-3", "$A"},
};
constexpr Input kRefused = {"abc", "1"};

}  // namespace

class WindowMemoryTest : public QObject {
  Q_OBJECT

 private slots:
  void calculationsDoNotGrowTheHeap();

 private:
  void Calculate(TForm1& form, int i) {
    const Input& input = i % 500 == 499 ? kRefused : kInputs[i % std::size(kInputs)];
    form.Edit1->setText(QString::fromLatin1(input.q));
    form.Edit2->setText(QString::fromLatin1(input.k));
    form.Button1->click();  // guarded like a real click: a refused text shows the error box
    QVERIFY(testing::WaitForEvaluation(form));
  }
};

void WindowMemoryTest::calculationsDoNotGrowTheHeap() {
  fpu::ResetEnvironment();
  const ScopedDecimalSeparator point('.');
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  testing::BoxCatcher catcher;

  for (int i = 0; i < 1000; ++i) Calculate(form, i);
  QTRY_COMPARE_WITH_TIMEOUT(catcher.Seen().size(), std::size_t{2}, 10000);
  const std::size_t after_1000 = HeapInUse();
  for (int i = 1000; i < 10000; ++i) Calculate(form, i);
  QTRY_COMPARE_WITH_TIMEOUT(catcher.Seen().size(), std::size_t{20}, 10000);
  const std::size_t after_10000 = HeapInUse();

  QCOMPARE(form.Edit1->text(), QStringLiteral("abc"));  // the last one was refused
  QCOMPARE(catcher.Seen().back().text,
           QStringLiteral("'\u2068abc\u2069' is not a valid floating point value."));
  // 9000 more calculations: a leak of even 8 bytes each would add 72 000 bytes.
  const long long growth = static_cast<long long>(after_10000) - static_cast<long long>(after_1000);
  qInfo("heap in use: %zu bytes after 1000 calculations, %zu after 10000", after_1000, after_10000);
  QVERIFY2(growth < 64 * 1024, qPrintable(QStringLiteral("grew by %1 bytes").arg(growth)));
}

}  // namespace vadevuz

VADEVUZ_UI_TEST_MAIN(vadevuz::WindowMemoryTest)
#include "window_memory_test.moc"
