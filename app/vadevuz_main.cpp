// vadevuz: the calculator's window.

#include <memory>

#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "ui/application.h"
#include "ui/error_report.h"
#include "ui/form1.h"

int main(int argc, char** argv) {
  using namespace vadevuz;
  std::unique_ptr<TApplication> application;
  std::unique_ptr<TForm1> Form1;
  // Outermost guard: an error while starting is the last-resort report and exit code 1.
  try {
    fpu::ResetEnvironment();
    OutOfMemoryError();
    LoadDecimalSeparator();
    application = TApplication::Create(argc, argv);
    Form1 = std::make_unique<TForm1>();  // hidden until the event loop starts
    const int code = application->Run(*Form1);
    Form1.reset();  // the window and its controls go first, then the rest
    application.reset();
    return code;
  } catch (...) {
    ReportStartupFailure();
    Form1.reset();
    application.reset();
    return 1;
  }
}
