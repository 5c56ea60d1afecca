#pragma once
// The numbered message table: every message text the program shows comes from here.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vadevuz {

enum class MessageId : unsigned {
  NoDisplay = 65280,          // "Cannot open the display" (the window's frame, start-up only)
  InvalidInteger = 65408,     // "'%s' is not a valid integer value"
  InvalidFloat = 65409,       // "'%s' is not a valid floating point value"
  OutOfMemory = 65415,        // "Out of memory"
  InvalidOp = 65427,          // "Invalid floating point operation"
  ZeroDivide = 65428,         // "Floating point division by zero"
  Overflow = 65429,           // "Floating point overflow"
  ExceptionInModule = 65438,  // "Exception %s in module %s at %p.\n%s%s"
  ApplicationError = 65439,   // "Application Error"
  FormatTooLong = 65447,      // "Format result longer than 4096 characters"
};

// The template text of an entry, placeholders included.
std::string_view MessageText(MessageId id);

// Longest message a template may expand to; a longer result is replaced by FormatTooLong.
inline constexpr std::size_t kMaxMessageLength = 4096;

// The entry with its placeholders ("%s", and "%p" for a code position) replaced by
// `arguments` in their order; placeholders beyond the last argument stay as they are.
// std::nullopt when the result would be longer than kMaxMessageLength.
std::optional<std::string> FormatMessage(MessageId id, std::span<const std::string_view> arguments);

// The entry with `argument` put in place of its first placeholder.
inline std::optional<std::string> FormatMessage(MessageId id, std::string_view argument) {
  return FormatMessage(id, std::span<const std::string_view>(&argument, 1));
}

}  // namespace vadevuz
