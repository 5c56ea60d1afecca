#pragma once
// The error kinds of the program. Every error carries its finished message text; the frame
// shows it. Kinds are told apart by class and by KindName(), the name the last-resort report
// prints.

#include <exception>
#include <string>
#include <string_view>

#include "base/message_table.h"

namespace vadevuz {

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }
  virtual const char* KindName() const noexcept { return "Exception"; }

 private:
  std::string message_;
};

// A text that cannot be read as a number. Its message may quote that text: `quoted_at` and
// `quoted_size` give the quoted bytes' place in the message.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
  EConvertError(std::string message, std::size_t quoted_at, std::size_t quoted_size)
      : Exception(std::move(message)), quoted_at_(quoted_at), quoted_size_(quoted_size) {}
  const char* KindName() const noexcept override { return "EConvertError"; }
  bool QuotesText() const noexcept { return quoted_at_ != std::string::npos; }
  std::size_t QuotedAt() const noexcept { return quoted_at_; }
  std::size_t QuotedSize() const noexcept { return quoted_size_; }

 private:
  std::size_t quoted_at_ = std::string::npos;
  std::size_t quoted_size_ = 0;
};

// Base of the floating-point fault kinds; never raised itself.
class EMathError : public Exception {
 public:
  using Exception::Exception;
  const char* KindName() const noexcept override { return "EMathError"; }
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError(std::string(MessageText(MessageId::InvalidOp))) {}
  const char* KindName() const noexcept override { return "EInvalidOp"; }
};

class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError(std::string(MessageText(MessageId::ZeroDivide))) {}
  const char* KindName() const noexcept override { return "EZeroDivide"; }
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError(std::string(MessageText(MessageId::Overflow))) {}
  const char* KindName() const noexcept override { return "EOverflow"; }
};

// Memory exhausted. The frame makes one such object at start-up and reports that one, so that
// reporting needs no allocation.
class EOutOfMemory : public Exception {
 public:
  EOutOfMemory() : Exception(std::string(MessageText(MessageId::OutOfMemory))) {}
  const char* KindName() const noexcept override { return "EOutOfMemory"; }
};

// No display to show the window on; raised while the program starts.
class ENoDisplay : public Exception {
 public:
  ENoDisplay() : Exception(std::string(MessageText(MessageId::NoDisplay))) {}
  const char* KindName() const noexcept override { return "ENoDisplay"; }
};

// The silent error: reported without any message.
class EAbort : public Exception {
 public:
  EAbort() : Exception(std::string()) {}
  const char* KindName() const noexcept override { return "EAbort"; }
};

// Raises EConvertError with the entry `id` filled with `text`, or with FormatTooLong when the
// message would exceed the message length limit.
[[noreturn]] void RaiseConvertError(MessageId id, std::string_view text);

// The text an error is reported with, in the error box and by the command-line tool: its
// message and a full stop.
std::string ReportedText(std::string_view message);

// The text an error box shows for `error`: its reported text, with a quoted text from outside
// set between the Unicode isolates U+2068 and U+2069, so that no direction mark typed into it
// turns the sentence around it.
std::string BoxText(const Exception& error);

}  // namespace vadevuz
