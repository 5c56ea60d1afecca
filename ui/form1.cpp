#include "ui/form1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "ui/application.h"
#include "ui/error_report.h"
#include "ui/field_edit.h"
#include "ui/layout_font.h"
#include "ui/window_placement.h"

namespace vadevuz {
namespace {

constexpr QRgb clAqua = qRgb(0, 255, 255);
constexpr QRgb clBlack = qRgb(0, 0, 0);
constexpr QRgb clNavy = qRgb(0, 0, 128);
constexpr QRgb clRed = qRgb(255, 0, 0);
constexpr QRgb clYellow = qRgb(255, 255, 0);
constexpr QRgb clBlue = qRgb(0, 0, 255);
constexpr QRgb clSilver = qRgb(192, 192, 192);
constexpr QRgb clLime = qRgb(0, 255, 0);

// Outer geometry of the window, frame and title bar included.
constexpr QPoint kOuterPosition(225, 110);
constexpr QSize kOuterSize(604, 437);

using enum FontStyle;

// A label that sizes itself to its text: it keeps its left and top edges and takes the width
// of its text (of one blank when empty) and the line height of its font.
class TLabel final : public QLabel {
 public:
  TLabel(QWidget* parent, const QString& text) : QLabel(text, parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignBottom);  // extra leading above the glyphs
    setMargin(0);
    setIndent(0);
    setAutoFillBackground(true);
    // Explicit roles: inherited ones would be the workspace's (Dark, with Light text).
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
  }

  void AutoSize() {
    const QString measured = text().isEmpty() ? QStringLiteral(" ") : text();
    // An italic last glyph may lean past the text's advance (the "]" of Label11): the width
    // takes that overhang too, so that no ink is cut off.
    const QFontMetrics metrics = fontMetrics();
    const int overhang = std::max(0, -metrics.rightBearing(measured.back()));
    resize(metrics.horizontalAdvance(measured) + overhang, LineHeight(font()));
  }

 protected:
  void changeEvent(QEvent* event) override {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) RunGuarded([this] { AutoSize(); });
  }
};

// A push button that Enter without Shift, Ctrl or Alt clicks, as Space does.
class TButton final : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    RunGuarded([&] {
      const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
      const Qt::KeyboardModifiers held =
          event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
      if (enter && held == Qt::NoModifier) {
        event->accept();
        click();
      } else {
        QPushButton::keyPressEvent(event);
      }
    });
  }
};

void SetColours(QWidget& widget, QPalette::ColorRole background, QRgb back,
                QPalette::ColorRole foreground, QRgb fore) {
  QPalette palette = widget.palette();
  palette.setColor(background, QColor(back));
  palette.setColor(foreground, QColor(fore));
  widget.setPalette(palette);
}

QLabel* MakeLabel(QWidget* surface, const char* name, int left, int top, const QString& text,
                  QRgb background, QRgb colour, int size, FontStyle style) {
  auto* label = new TLabel(surface, text);
  label->setObjectName(QLatin1String(name));
  SetColours(*label, QPalette::Window, background, QPalette::WindowText, colour);
  label->move(left, top);
  label->setFont(LayoutFont(size, style));
  label->AutoSize();
  return label;
}

QLineEdit* MakeField(QWidget* surface, const char* name, const QString& accessible_name, int left,
                     int top, int width, QRgb background, QRgb colour) {
  auto* field = new TFieldEdit(surface);
  field->setObjectName(QLatin1String(name));
  field->setAccessibleName(accessible_name);
  field->setFont(LayoutFont(19, Bold));
  QPalette palette = field->palette();
  palette.setColor(QPalette::Base, QColor(background));
  palette.setColor(QPalette::Text, QColor(colour));
  // A selection is not shown while the window is inactive either.
  palette.setColor(QPalette::Inactive, QPalette::Highlight, QColor(background));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText, QColor(colour));
  field->setPalette(palette);
  field->setGeometry(left, top, width, LineHeight(field->font()) + 8);
  return field;
}

QPushButton* MakeButton(QWidget* surface, const char* name, const QString& caption, int left,
                        int top, int width, int size, FontStyle style, Qt::CursorShape pointer) {
  auto* button = new TButton(caption, surface);
  button->setObjectName(QLatin1String(name));
  button->setAccessibleName(caption);
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, QColor(clBlack));
  button->setPalette(palette);
  button->setFont(LayoutFont(size, style));
  button->setCursor(pointer);
  button->setGeometry(left, top, width, 33);
  return button;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), scroll_area_(new QScrollArea(this)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Serie S(k)"));
  setFont(LayoutFont(11, Regular));

  // The surface holds the controls at their positions in the client area; the scroll area
  // around it shows scroll bars when the window is smaller than the controls' extent.
  scroll_area_->setFrameShape(QFrame::NoFrame);
  scroll_area_->setBackgroundRole(QPalette::Dark);  // clAppWorkSpace
  scroll_area_->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_area_);
  // Owned here until the scroll area takes it, so that a failure meanwhile frees it.
  auto owned_surface = std::make_unique<QWidget>();
  QWidget* surface = owned_surface.get();
  surface->setObjectName(QStringLiteral("Surface"));

  Edit1 = MakeField(surface, "Edit1", QStringLiteral("q"), 144, 184, 129, clSilver, clRed);
  Edit2 = MakeField(surface, "Edit2", QStringLiteral("k"), 144, 224, 73, clSilver, clRed);
  Edit3 = MakeField(surface, "Edit3", QStringLiteral("S(k)"), 176, 264, 281, clLime, clBlue);
  Label1 = MakeLabel(surface, "Label1", 120, 192, QStringLiteral("q="), clAqua, clRed, 19, Bold);
  Label7 = MakeLabel(surface, "Label7", 208, 0,
                     QStringLiteral("Programma degli sviluppatori di Vadevuz"), clAqua, clBlack, 19,
                     Bold);
  Label8 = MakeLabel(surface, "Label8", 48, 32,
                     QStringLiteral("Vadevuz della serie S(k)=Som(n=1..Infinito)[n^k.q^(n-1)]"),
                     clAqua, clNavy, 19, Bold);
  Button1 = MakeButton(surface, "Button1", QStringLiteral("Calcola"), 320, 224, 73, 19,
                       Bold | Underline, Qt::WhatsThisCursor);  // crHelp
  Button2 = MakeButton(surface, "Button2", QStringLiteral("Esci"), 32, 344, 97, 24, Bold,
                       Qt::SplitHCursor);  // crHSplit
  Label11 = MakeLabel(surface, "Label11", 152, 104, QStringLiteral("Per k>0 S(k)=d/dq[q.S(k-1)]"),
                      clAqua, clRed, 19, Bold | Italic);
  Label12 = MakeLabel(surface, "Label12", 136, 72,
                      QStringLiteral("Per k=0 si ha la serie geometrica"), clAqua, clRed, 19, Bold);
  Label5 = MakeLabel(surface, "Label5", 216, 344, QStringLiteral("(Trieste, 12 marzo 2026)"),
                     clAqua, clBlue, 16, Italic);
  Label6 = MakeLabel(surface, "Label6", 96, 136,
                     QStringLiteral("Attenzione, q in ]-1,1[-{0} , k in [0..10]"), clBlack,
                     clYellow, 24, Bold);
  Label2 = MakeLabel(surface, "Label2", 120, 229, QStringLiteral("k="), clAqua, clRed, 19, Bold);

  QRect extent;
  for (const QWidget* control : surface->findChildren<QWidget*>()) extent |= control->geometry();
  surface->resize(extent.right() + 1, extent.bottom() + 1);
  scroll_area_->setWidget(owned_surface.release());
  evaluation_.emplace(*Edit1, *Edit2, *Edit3);

  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Edit3);
  setTabOrder(Edit3, Button1);
  setTabOrder(Button1, Button2);
  Edit1->setFocus();

  connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(Button1); }));
  connect(Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(Button2); }));
  connect(Edit1, &QLineEdit::textChanged, this, Guarded([this] { Edit1Change(Edit1); }));
  connect(Edit2, &QLineEdit::textChanged, this, Guarded([this] { Edit2Change(Edit2); }));

  // Escape does nothing but interrupt a running evaluation.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, Guarded([this] { evaluation_->Interrupt(); }));

  sum_path_action_ = new QAction(QLatin1String(kSumPathTitle), this);
  sum_path_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  sum_path_action_->setShortcutContext(Qt::WindowShortcut);
  sum_path_action_->setEnabled(false);
  addAction(sum_path_action_);
  if (auto* result = qobject_cast<TFieldEdit*>(Edit3)) result->AddMenuAction(sum_path_action_);
  connect(&*evaluation_, &EvaluationController::PathChanged, this,
          [this] { sum_path_action_->setEnabled(evaluation_->LastPath() != nullptr); });
  connect(sum_path_action_, &QAction::triggered, this, Guarded([this] { ShowSumPath(); }));

  // The client area until the window manager's frame is known (PlaceOuterFrame).
  move(kOuterPosition);
  resize(kOuterSize);
}

TForm1::~TForm1() = default;  // the controller goes first and stops the worker

void TForm1::Button2Click(QObject* /*Sender*/) { RequestQuit(); }

void TForm1::Button1Click(QObject* /*Sender*/) { evaluation_->Start(); }

void TForm1::ShowSumPath() {
  const SumPath* path = evaluation_->LastPath();
  if (path == nullptr) return;
  if (sum_path_window_ == nullptr) sum_path_window_ = new TSumPathWindow(this);
  sum_path_window_->ShowPath(*path);
  sum_path_window_->show();
  sum_path_window_->raise();
  sum_path_window_->activateWindow();
}

void TForm1::Edit1Change(QObject* /*Sender*/) { evaluation_->HideResult(); }

void TForm1::Edit2Change(QObject* /*Sender*/) { evaluation_->HideResult(); }

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  RunGuarded([this] {
    if (!frame_placed_ && windowHandle() != nullptr) windowHandle()->installEventFilter(this);
  });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose && !frame_placed_ &&
      windowHandle()->isExposed())
    RunGuarded([this] { PlaceOuterFrame(); });
  return QWidget::eventFilter(watched, event);
}

// The frame's extents are known once the window manager has framed the window, at the latest
// when the window is first exposed: from then the outer rectangle is put where it belongs, or
// as near as the screen allows.
void TForm1::PlaceOuterFrame() {
  QWindow* window = windowHandle();
  frame_placed_ = true;
  window->removeEventFilter(this);
  const QMargins frame = window->frameMargins();
  // The frame in device pixels: as the window manager announces it, else Qt's logical margins
  // scaled back (which may be a pixel off at fractional scales).
  const qreal ratio = window->devicePixelRatio();
  const QMargins device_frame = AnnouncedFrameExtents(*window).value_or(
      QMargins(qRound(frame.left() * ratio), qRound(frame.top() * ratio),
               qRound(frame.right() * ratio), qRound(frame.bottom() * ratio)));
  const QSize client = ClientSize(kOuterSize, device_frame);
  resize(client);
  const QRect outer(kOuterPosition, client.grownBy(frame));
  move(window->screen() != nullptr ? FramePosition(outer, window->screen()->availableGeometry())
                                   : kOuterPosition);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The window stays on the screen until the event loop takes the quit request.
  event->ignore();
  RunGuarded([] { RequestQuit(); });
}

}  // namespace vadevuz
