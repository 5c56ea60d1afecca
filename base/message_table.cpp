#include "base/message_table.h"

namespace vadevuz {

std::string_view MessageText(MessageId id) {
  switch (id) {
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
  }
  return {};
}

std::optional<std::string> FormatMessage(MessageId id, std::string_view argument) {
  const std::string_view text = MessageText(id);
  const std::size_t at = text.find("%s");
  const std::size_t length =
      at == std::string_view::npos ? text.size() : text.size() - 2 + argument.size();
  if (length > kMaxMessageLength) return std::nullopt;
  std::string out;
  out.reserve(length);
  if (at == std::string_view::npos) {
    out.append(text);
  } else {
    out.append(text.substr(0, at)).append(argument).append(text.substr(at + 2));
  }
  return out;
}

}  // namespace vadevuz
