#pragma once
// The application object: the toolkit, the icon, the event loop.

#include <QApplication>
#include <QString>
#include <memory>

namespace vadevuz {

class TApplication final : public QApplication {
  Q_OBJECT

 public:
  // Starts the toolkit, derives the application title (ApplicationTitle) and sets the icon
  // "MAINICON" (the toolkit's default where it cannot be loaded). Raises ENoDisplay when no
  // display is configured; where the configured one cannot be opened, reports the same error
  // on standard error and ends the process with exit code 1.
  static std::unique_ptr<TApplication> Create(int& argc, char** argv);

  // Shows the main window and runs the event loop until RequestQuit(); returns the exit code.
  int Run(QWidget& main_window);

 protected:
  // A locale change reloads the decimal separator.
  bool event(QEvent* event) override;

 private:
  TApplication(int& argc, char** argv);
};

// Asks the event loop to end with exit code 0 and returns at once: the caller's handler and
// event finish first.
void RequestQuit();

}  // namespace vadevuz
