// vadevuz: the calculator's window.

#include <memory>

#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "ui/application.h"
#include "ui/error_report.h"
#include "ui/form1.h"
#include "ui/quit_signals.h"
#include "ui/translations.h"

int main(int argc, char** argv) {
  using namespace vadevuz;
  HoldQuitSignals();  // a quit signal during start-up waits for the event loop
  // The program reads no command line: the toolkit gets only the program's name, so that its
  // own options (-style, -reverse, -platform, ...) change nothing.
  static char fallback_name[] = "vadevuz";
  int toolkit_argc = 1;
  char* toolkit_argv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallback_name, nullptr};
  std::unique_ptr<TApplication> application;
  std::unique_ptr<QuitSignals> quit_signals;
  std::unique_ptr<TForm1> Form1;
  // Outermost guard: an error while starting is the last-resort report and exit code 1.
  try {
    fpu::ResetEnvironment();
    OutOfMemoryError();
    LoadDecimalSeparator();
    application = TApplication::Create(toolkit_argc, toolkit_argv);
    InstallItalianQtTranslation();  // where it is missing, Qt's own texts stay English
    quit_signals = std::make_unique<QuitSignals>();
    Form1 = std::make_unique<TForm1>();  // hidden until the event loop starts
    const int code = application->Run(*Form1);
    Form1.reset();  // the window and its controls go first, then the rest
    quit_signals.reset();
    application.reset();
    return code;
  } catch (...) {
    ReportStartupFailure();
    Form1.reset();
    quit_signals.reset();
    application.reset();
    return 1;
  }
}
