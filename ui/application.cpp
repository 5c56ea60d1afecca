#include "ui/application.h"

#include <unistd.h>

#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "base/errors.h"
#include "numtext/decimal_separator.h"
#include "ui/application_title.h"
#include "ui/error_report.h"
#include "ui/layout_font.h"

namespace vadevuz {
namespace {

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The toolkit aborts the process when its platform cannot be opened. While it starts, that
// fatal message becomes the last-resort report on standard error and exit code 1 instead.
QtMessageHandler previous_handler = nullptr;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type != QtFatalMsg) {
    if (previous_handler != nullptr) previous_handler(type, context, text);
    return;
  }
  std::fprintf(
      stderr, "%s\n%s\n", text.toLocal8Bit().constData(),
      LastResortText(ENoDisplay().KindName(), ExecutablePath(), ENoDisplay().Message()).c_str());
  std::fflush(stderr);
  _exit(1);
}

class ScopedStartupMessageHandler {
 public:
  ScopedStartupMessageHandler() {
    previous_handler = qInstallMessageHandler(StartupMessageHandler);
  }
  ~ScopedStartupMessageHandler() { qInstallMessageHandler(previous_handler); }
  ScopedStartupMessageHandler(const ScopedStartupMessageHandler&) = delete;
  ScopedStartupMessageHandler& operator=(const ScopedStartupMessageHandler&) = delete;
};

}  // namespace

std::unique_ptr<TApplication> TApplication::Create(int& argc, char** argv) {
  if (!EnvironmentSet("QT_QPA_PLATFORM") && !EnvironmentSet("DISPLAY") &&
      !EnvironmentSet("WAYLAND_DISPLAY"))
    throw ENoDisplay();
  const ScopedStartupMessageHandler fatal_is_last_resort;
  return std::unique_ptr<TApplication>(new TApplication(argc, argv));
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  ApplicationTitle();  // derived here, once
  // The window font is the application's: the toolkit's default face is never loaded, and
  // the message boxes speak in the window's face.
  setFont(LayoutFont(11, FontStyle::Regular));
  QPixmap icon;
  if (icon.load(QStringLiteral(":/MAINICON"))) setWindowIcon(QIcon(icon));
  // The program ends only through RequestQuit, also when its last window closes.
  setQuitOnLastWindowClosed(false);
}

int TApplication::Run(QWidget& main_window) {
  main_window.show();
  return exec();
}

bool TApplication::event(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) RunGuarded([] { LoadDecimalSeparator(); });
  return QApplication::event(event);
}

void RequestQuit() {
  if (QCoreApplication* application = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace vadevuz
