/*
 * Brings test windows onto the screen and fixes the style and environment they are drawn with.
 */
#include "tests/ui/window_test_support.h"

namespace vadevuz::testing {

void ClearDesktopSettings() {
  for (const char* name : {"QT_STYLE_OVERRIDE", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR",
                           "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI"})
    qunsetenv(name);
}

bool ShowWindow(QWidget& window, bool activate) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  if (!activate) return true;
  // Activation is requested only after exposure, since a window not yet shown cannot become
  // active.
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

bool UseTestedStyle() { return QApplication::setStyle(QStringLiteral("Fusion")) != nullptr; }

}  // namespace vadevuz::testing
