#include "ui/field_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <limits>

#include "ui/error_report.h"

namespace vadevuz {
namespace {

// Two one-pixel rings: on each, the top and left edges in `top_left`, the bottom and right
// edges in `bottom_right`, which also takes the top-right and bottom-left corners.
void DrawRing(QPainter& painter, const QRect& ring, QRgb top_left, QRgb bottom_right) {
  painter.fillRect(QRect(ring.left(), ring.top(), ring.width() - 1, 1), QColor(top_left));
  painter.fillRect(QRect(ring.left(), ring.top(), 1, ring.height() - 1), QColor(top_left));
  painter.fillRect(QRect(ring.left(), ring.bottom(), ring.width(), 1), QColor(bottom_right));
  painter.fillRect(QRect(ring.right(), ring.top(), 1, ring.height()), QColor(bottom_right));
}

void DrawSunkenBevel(QPainter& painter, const QRect& rect) {
  DrawRing(painter, rect, kBevelOuterTopLeft, kBevelOuterBottomRight);
  DrawRing(painter, rect.adjusted(1, 1, -1, -1), kBevelInnerTopLeft, kBevelInnerBottomRight);
}

// The application style with the fields' panel and frame replaced by the bevel. Set on the
// fields only.
class SunkenFieldStyle final : public QProxyStyle {
 public:
  SunkenFieldStyle() : QProxyStyle(QApplication::style()->name()) {}

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (!qobject_cast<const TFieldEdit*>(widget) ||
        (element != PE_PanelLineEdit && element != PE_FrameLineEdit)) {
      QProxyStyle::drawPrimitive(element, option, painter, widget);
      return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    if (element == PE_PanelLineEdit) painter->fillRect(option->rect, option->palette.base());
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (frame == nullptr || frame->lineWidth > 0) DrawSunkenBevel(*painter, option->rect);
    painter->restore();
  }

  int pixelMetric(PixelMetric metric, const QStyleOption* option,
                  const QWidget* widget) const override {
    if (metric == PM_DefaultFrameWidth && qobject_cast<const TFieldEdit*>(widget))
      return kBevelWidth;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

// One style for every field, owned by the application: the fields go before it does.
QStyle* FieldStyle() {
  static QPointer<QStyle> style;
  if (style == nullptr) {
    style = new SunkenFieldStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

}  // namespace

TFieldEdit::TFieldEdit(QWidget* parent) : QLineEdit(parent) {
  setMaxLength(std::numeric_limits<int>::max());
  setStyle(FieldStyle());
}

TFieldEdit::~TFieldEdit() = default;

void TFieldEdit::keyPressEvent(QKeyEvent* event) {
  RunGuarded([&] {
    const int key = event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
      QKeyEvent as_arrow(event->type(), key == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                         event->modifiers(), event->text(), event->isAutoRepeat(),
                         static_cast<quint16>(event->count()));
      QLineEdit::keyPressEvent(&as_arrow);
    } else {
      QLineEdit::keyPressEvent(event);
    }
  });
  // Also what the field ignores (Page Up, Enter, ...) ends here: the scroll area would take
  // arrows and pages to scroll the window.
  event->accept();
}

}  // namespace vadevuz
