// Where the main window goes on screens of many sizes and scales, and its client size.

#include <QtTest>

#include "ui/window_placement.h"

namespace vadevuz {

class PlacementTest : public QObject {
  Q_OBJECT

 private slots:
  void framePosition_data();
  void framePosition();
  void clientSize_data();
  void clientSize();
};

// The window's outer rectangle wanted at 225,110, its client area of 602 by 412 logical pixels
// and openbox's frame of 1, 20, 1 and 5 device pixels, in logical pixels at each scale.
void PlacementTest::framePosition_data() {
  QTest::addColumn<QRect>("available");  // the screen's available area, logical pixels
  QTest::addColumn<QSize>("frame");
  QTest::addColumn<QPoint>("position");
  // clang-format off
  QTest::newRow("1920x1080_at_1") << QRect(0, 0, 1920, 1080) << QSize(604, 437) << QPoint(225, 110);
  QTest::newRow("1280x1024_at_1") << QRect(0, 0, 1280, 1024) << QSize(604, 437) << QPoint(225, 110);
  QTest::newRow("1280x1024_at_1.5") << QRect(0, 0, 853, 683) << QSize(604, 428) << QPoint(225, 110);
  QTest::newRow("1280x1024_at_2") << QRect(0, 0, 640, 512) << QSize(604, 425) << QPoint(36, 87);
  QTest::newRow("1280x800_at_1.5") << QRect(0, 0, 853, 533) << QSize(604, 428) << QPoint(225, 105);
  QTest::newRow("800x600_at_1") << QRect(0, 0, 800, 600) << QSize(604, 437) << QPoint(196, 110);
  QTest::newRow("exactly_fits") << QRect(0, 0, 829, 547) << QSize(604, 437) << QPoint(225, 110);
  QTest::newRow("one_pixel_short") << QRect(0, 0, 828, 546) << QSize(604, 437) << QPoint(224, 109);
  QTest::newRow("top_panel") << QRect(0, 28, 1280, 996) << QSize(604, 437) << QPoint(225, 110);
  QTest::newRow("short_under_a_panel") << QRect(0, 120, 800, 480) << QSize(604, 437) << QPoint(196, 120);
  QTest::newRow("narrower_than_the_frame") << QRect(0, 0, 600, 1200) << QSize(604, 437) << QPoint(0, 110);
  QTest::newRow("640x480_at_2") << QRect(0, 0, 320, 240) << QSize(604, 425) << QPoint(0, 0);
  QTest::newRow("screen_to_the_right") << QRect(1920, 0, 1280, 1024) << QSize(604, 437) << QPoint(1920, 110);
  QTest::newRow("screen_to_the_left") << QRect(-1280, 0, 1280, 1024) << QSize(604, 437) << QPoint(-604, 110);
  // clang-format on
}

void PlacementTest::framePosition() {
  QFETCH(QRect, available);
  QFETCH(QSize, frame);
  const QPoint placed = FramePosition(QRect(QPoint(225, 110), frame), available);
  QTEST(placed, "position");
  // Never resized, and wholly on the screen whenever it fits.
  const QRect outer(placed, frame);
  if (frame.width() <= available.width() && frame.height() <= available.height()) {
    QVERIFY(available.contains(outer));
  } else {
    QVERIFY(available.contains(outer.topLeft()));
  }
}

void PlacementTest::clientSize_data() {
  QTest::addColumn<QMargins>("device_frame");
  QTest::addColumn<QSize>("client");
  // clang-format off
  QTest::newRow("openbox") << QMargins(1, 20, 1, 5) << QSize(602, 412);
  QTest::newRow("no_window_manager") << QMargins() << QSize(604, 437);
  QTest::newRow("thick_frame") << QMargins(4, 30, 4, 4) << QSize(596, 403);
  QTest::newRow("frame_larger_than_the_window") << QMargins(0, 500, 0, 0) << QSize(604, 1);
  // clang-format on
}

void PlacementTest::clientSize() {
  QFETCH(QMargins, device_frame);
  QTEST(ClientSize(QSize(604, 437), device_frame), "client");
}

}  // namespace vadevuz

QTEST_APPLESS_MAIN(vadevuz::PlacementTest)
#include "placement_test.moc"
