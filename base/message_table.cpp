/*
 * Maps message ids to fixed templates and expands them in one left-to-right pass. Inserted text is
 * not scanned again, so a %s inside an argument stays literal.
 */
#include "base/message_table.h"

namespace vadevuz {

std::string_view MessageText(MessageId id) {
  switch (id) {
    // clang-format off
    case MessageId::NoDisplay: return "Cannot open the display";
    case MessageId::InvalidInteger: return "'%s' is not a valid integer value";
    case MessageId::InvalidFloat: return "'%s' is not a valid floating point value";
    case MessageId::OutOfMemory: return "Out of memory";
    case MessageId::InvalidOp: return "Invalid floating point operation";
    case MessageId::ZeroDivide: return "Floating point division by zero";
    case MessageId::Overflow: return "Floating point overflow";
    case MessageId::ExceptionInModule: return "Exception %s in module %s at %p.\n%s%s";
    case MessageId::ApplicationError: return "Application Error";
    case MessageId::FormatTooLong: return "Format result longer than 4096 characters";
      // clang-format on
  }
  // Reached only by a value outside the enumerators; FormatMessage then gives an empty string, not
  // nullopt.
  return {};
}

std::optional<std::string> FormatMessage(MessageId id,
                                         std::span<const std::string_view> arguments) {
  const std::string_view pattern = MessageText(id);
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const bool placeholder = pattern[i] == '%' && i + 1 < pattern.size() &&
                             (pattern[i + 1] == 's' || pattern[i + 1] == 'p');
    // With two arguments, ExceptionInModule fills its first two %s and keeps %p and the closing
    // %s%s as they are; surplus arguments are ignored.
    if (placeholder && next < arguments.size()) {
      out.append(arguments[next++]);
      ++i;
    } else {
      out.push_back(pattern[i]);
    }
    // Tested after each append, so a result of 4096 characters passes and one of 4097 fails.
    if (out.size() > kMaxMessageLength) return std::nullopt;
  }
  return out;
}

}  // namespace vadevuz
