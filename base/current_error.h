#pragma once
// The exception being handled, as one of the program's error kinds: the one way every face (the
// window, the page's module, the command-line tool) turns what it caught into what it reports.

#include <exception>
#include <new>
#include <string>

#include "base/errors.h"

namespace vadevuz {

// The one out-of-memory error, made on the first call; start-up calls it so that memory
// exhaustion is later reported without making a new error object.
const EOutOfMemory& OutOfMemoryError();

// An exception that is not one of the program's error kinds, reported under its C++ type name.
class ForeignError final : public Exception {
 public:
  ForeignError(std::string kind, std::string message)
      : Exception(std::move(message)), kind_(std::move(kind)) {}
  const char* KindName() const noexcept override { return kind_.c_str(); }

 private:
  std::string kind_;
};

// The exception being handled (call only inside a catch block) as a ForeignError: its demangled
// C++ type name and, for a std::exception, its what() text.
ForeignError CurrentForeignError();

// Calls `report` with the exception being handled (call only inside a catch block): an error
// kind as it is, std::bad_alloc as OutOfMemoryError(), anything else as CurrentForeignError()
// (OutOfMemoryError() where that cannot be made, or where `report` fails on it).
template <class Report>
void WithCurrentError(Report&& report) {
  try {
    throw;
  } catch (const Exception& error) {
    report(error);
  } catch (const std::bad_alloc&) {
    report(OutOfMemoryError());
  } catch (...) {
    try {
      report(CurrentForeignError());
    } catch (...) {
      report(OutOfMemoryError());
    }
  }
}

// The text the exception being handled is reported with: its message and a full stop
// (call only inside a catch block).
std::string CurrentErrorText();

// The text an error box shows for the exception being handled: BoxText of it, the quoted input
// isolated (call only inside a catch block).
std::string CurrentBoxText();

}  // namespace vadevuz
