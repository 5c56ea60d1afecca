#include "ui/error_report.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "base/message_table.h"
#include "ui/application_title.h"

namespace vadevuz {
namespace {

bool ToolkitRunning() {
  return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// An application-modal box with the critical icon, one OK button and no text yet, a child of
// `owner` (a window of its own without one).
QMessageBox* NewCriticalBox(const QString& title, QWidget* owner) {
  auto* box = new QMessageBox(QMessageBox::Critical, title, QString(), QMessageBox::Ok, owner);
  box->setTextFormat(Qt::PlainText);  // a quoted field text is never markup
  box->setWindowModality(Qt::ApplicationModal);
  return box;
}

// Shows `box` with `text` until it is closed or its loop ends otherwise (a quit ends every
// loop); then it is hidden and its text emptied, so that a closed box kept for reuse holds no
// old message where a screen reader might find it. The box may be deleted meanwhile.
void ShowText(QMessageBox& box, const QString& text) {
  const QPointer<QMessageBox> shown = &box;
  box.setText(text);
  box.exec();
  if (!shown) return;
  shown->hide();
  shown->setText(QString());
}

// Shows a new critical box until it is closed, then deletes it (unless its owner went first
// and took it along).
void ShowCriticalBox(const QString& title, const QString& text, QWidget* owner) {
  struct DeletedAtEnd {
    QPointer<QMessageBox> box;
    ~DeletedAtEnd() { delete box.data(); }
  } made{NewCriticalBox(title, owner)};
  ShowText(*made.box, text);
}

// The error box of `owner`, made at the first report and reused for every later one: the style
// renders a box's icon anew each time a box is made, and the renderings stay in the toolkit's
// caches, so a box per error would grow the program with every error. The box is the owner's
// child and goes with it; a report for another owner replaces it. Null while it is open (an
// error reported from a handler its own loop runs gets a box of its own).
QMessageBox* ReusedErrorBox(QWidget& owner) {
  static QPointer<QMessageBox> box;
  if (box && box->isVisible()) return nullptr;
  if (box && box->parentWidget() != &owner) delete box.data();
  if (!box) box = NewCriticalBox(ApplicationTitle(), &owner);
  return box.data();
}

}  // namespace

void ReportError(const Exception& error) noexcept {
  if (QWidget* grabber = QWidget::mouseGrabber()) grabber->releaseMouse();
  if (dynamic_cast<const EAbort*>(&error) != nullptr) return;
  if (!ToolkitRunning()) return;
  QPointer<QWidget> active;
  try {
    active = QApplication::activeWindow();
    const QString text = QString::fromStdString(BoxText(error));
    // Without an active window the box has no owner to live in: it is made for this error.
    if (QMessageBox* box = active ? ReusedErrorBox(*active) : nullptr) {
      ShowText(*box, text);
    } else {
      ShowCriticalBox(ApplicationTitle(), text, active);
    }
  } catch (...) {
    // The box could not be shown; the program goes on all the same.
  }
  if (active) active->activateWindow();
}

void ReportCurrentError() noexcept {
  WithCurrentError([](const Exception& e) { ReportError(e); });
}

std::string LastResortText(std::string_view kind, std::string_view executable_path,
                           std::string_view message) {
  std::string_view module = executable_path.substr(executable_path.rfind('/') + 1);
  module = module.substr(0, 63);
  const std::string_view suffix = !message.empty() && message.back() != '.' ? "." : "";
  // Cut so that the whole text always fits in a message.
  const std::string_view arguments[] = {kind.substr(0, kMaxLastResortKind), module, "00000000",
                                        message.substr(0, kMaxLastResortMessage), suffix};
  return FormatMessage(MessageId::ExceptionInModule, arguments).value_or(std::string(kind));
}

void ReportStartupFailure() noexcept {
  WithCurrentError([](const Exception& error) noexcept {
    try {
      const std::string text = LastResortText(error.KindName(), ExecutablePath(), error.Message());
      if (ToolkitRunning()) {
        ShowCriticalBox(QString::fromUtf8(MessageText(MessageId::ApplicationError)),
                        QString::fromStdString(text), nullptr);
      } else {
        std::fprintf(stderr, "%s\n", text.c_str());
      }
    } catch (...) {
      std::fputs(error.KindName(), stderr);
      std::fputc('\n', stderr);
    }
  });
}

}  // namespace vadevuz
