#pragma once
// The application object: the toolkit, the application title and icon, the event loop.

#include <QApplication>
#include <QString>
#include <memory>

namespace vadevuz {

class TApplication final : public QApplication {
  Q_OBJECT

 public:
  // Starts the toolkit, derives the title from the executable's path and sets the icon
  // "MAINICON" (the toolkit's default where it cannot be loaded). Raises ENoDisplay when no
  // display is configured; where the configured one cannot be opened, reports the same error
  // on standard error and ends the process with exit code 1.
  static std::unique_ptr<TApplication> Create(int& argc, char** argv);

  const QString& Title() const { return title_; }

  // Shows the main window and runs the event loop until RequestQuit(); returns the exit code.
  int Run(QWidget& main_window);

 protected:
  // A locale change reloads the decimal separator.
  bool event(QEvent* event) override;

 private:
  TApplication(int& argc, char** argv);

  QString title_;
};

// The title derived from an executable's path: the name after the last "/", cut at its first
// ".", every character after the first lowered; at most 255 characters.
// "/PROGRAMMI/VADEVUZ.EXE" gives "Vadevuz", "/x/my.tool.exe" gives "my".
QString TitleFromExecutablePath(const QString& path);

// The application title, the title of every error box.
QString ApplicationTitle();

// Asks the event loop to end with exit code 0 and returns at once: the caller's handler and
// event finish first.
void RequestQuit();

}  // namespace vadevuz
