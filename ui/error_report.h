#pragma once
// Reporting of errors: the error box, the guard around every handler the window binds, and the
// last-resort report of a failed start.
//
// No exception may cross a Qt frame. Every slot and every overridden event handler of the
// program runs its body through RunGuarded (or is connected through Guarded), which catches
// everything and reports it here; the event then counts as handled.

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "base/current_error.h"
#include "base/errors.h"

namespace vadevuz {

// Shows `error` in the application-modal error box (critical icon, one OK button, title
// ApplicationTitle(), text: the message followed by one "."), waits until it is closed and
// makes the window that was active before active again. EAbort shows nothing. Returns normally
// in every case, also when the box cannot be shown.
void ReportError(const Exception& error) noexcept;

// Reports the exception being handled, as WithCurrentError takes it; call only inside a catch
// block.
void ReportCurrentError() noexcept;

// Runs `body`, reporting whatever it throws.
template <class Body>
void RunGuarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    ReportCurrentError();
  }
}

// A slot for QObject::connect that runs `body` guarded; the signal's arguments are dropped.
template <class Body>
auto Guarded(Body body) {
  return [body = std::move(body)]() noexcept { RunGuarded(body); };
}

// How much of an error's kind name and message the last-resort text quotes at most.
inline constexpr std::size_t kMaxLastResortKind = 255;
inline constexpr std::size_t kMaxLastResortMessage = 3072;

// The last-resort text: "Exception <kind> in module <module> at 00000000." and a line feed,
// then the message and a "." where the message is not empty and does not end with one.
// `module` is the part of `executable_path` after its last "/", at most 63 characters. Errors
// carry no code position, so the position is 00000000. Kind and message are cut to the limits
// above, so the text always fits in a message.
std::string LastResortText(std::string_view kind, std::string_view executable_path,
                           std::string_view message);

// The last-resort report of the exception being handled (call only inside a catch block): an
// application-modal "Application Error" box when the toolkit is running, else the text on
// standard error. The caller then ends the program with exit code 1.
void ReportStartupFailure() noexcept;

}  // namespace vadevuz
