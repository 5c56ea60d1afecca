#include "ui/field_edit.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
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

// Keys held with these are commands, never text (AltGr, which types text, is not among them).
constexpr Qt::KeyboardModifiers kCommandModifiers =
    Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier;

// `text` up to its first CR or LF.
QString FirstLine(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' || text[i] == u'\n') return text.left(i);
  }
  return text;
}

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
    if (event->matches(QKeySequence::Paste)) {
      // Ctrl+Shift+Insert takes the selection under X11, as the field's own paste does.
      const bool selection = QGuiApplication::platformName() == QLatin1String("xcb") &&
                             event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                             key == Qt::Key_Insert;
      PasteFirstLine(selection ? QClipboard::Selection : QClipboard::Clipboard);
    } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
      QKeyEvent as_arrow(event->type(), key == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                         event->modifiers(), event->text(), event->isAutoRepeat(),
                         static_cast<quint16>(event->count()));
      QLineEdit::keyPressEvent(&as_arrow);
    } else if ((event->modifiers() & kCommandModifiers) && !event->text().isEmpty()) {
      // QLineEdit inserts the text of any key it has no shortcut for, Alt+C's "c" too. The
      // same key without its text keeps the editing shortcuts, which go by key and modifiers.
      QKeyEvent without_text(event->type(), key, event->modifiers(), event->nativeScanCode(),
                             event->nativeVirtualKey(), event->nativeModifiers(), QString(),
                             event->isAutoRepeat(), static_cast<quint16>(event->count()));
      QLineEdit::keyPressEvent(&without_text);
    } else {
      QLineEdit::keyPressEvent(event);
    }
  });
  // Also what the field ignores (Page Up, Enter, ...) ends here: the scroll area would take
  // arrows and pages to scroll the window.
  event->accept();
}

void TFieldEdit::contextMenuEvent(QContextMenuEvent* event) {
  RunGuarded([&] {
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The entry bound to QLineEdit::paste pastes the first line instead. Qt binds it by the
    // slot's name, so it is unbound by that name.
    for (QAction* action : menu->actions()) {
      if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste()))) {
        connect(action, &QAction::triggered, this,
                Guarded([this] { PasteFirstLine(QClipboard::Clipboard); }));
      }
    }
    if (!menu_actions_.isEmpty()) {
      menu->addSeparator();
      menu->addActions(menu_actions_);
    }
    menu->popup(event->globalPos());
  });
}

void TFieldEdit::mouseReleaseEvent(QMouseEvent* event) {
  RunGuarded([&] {
    // The middle button pastes the selection where the press put the caret.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
      deselect();
      PasteFirstLine(QClipboard::Selection);
      event->accept();
    } else {
      QLineEdit::mouseReleaseEvent(event);
    }
  });
}

void TFieldEdit::dropEvent(QDropEvent* event) {
  RunGuarded([&] {
    const QString text = event->mimeData()->text();
    const QString line = FirstLine(text);
    if (line.size() == text.size()) {
      QLineEdit::dropEvent(event);
      return;
    }
    if (line.isEmpty()) {  // nothing to insert: no change, and the drop is refused
      event->ignore();
      return;
    }
    // The same drop with the first line only, and its answer passed back.
    QMimeData cut;
    cut.setText(line);
    QDropEvent first_line(event->position(), event->possibleActions(), &cut, event->buttons(),
                          event->modifiers(), event->type());
    first_line.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&first_line);
    event->setDropAction(first_line.dropAction());
    event->setAccepted(first_line.isAccepted());
  });
}

void TFieldEdit::PasteFirstLine(QClipboard::Mode mode) {
  if (isReadOnly()) return;
  const QString line = FirstLine(QGuiApplication::clipboard()->text(mode));
  if (!line.isEmpty() || hasSelectedText()) insert(line);
}

}  // namespace vadevuz
