#include "base/errors.h"

namespace vadevuz {

void RaiseConvertError(MessageId id, std::string_view text) {
  if (auto message = FormatMessage(id, text)) throw EConvertError(std::move(*message));
  throw EConvertError(std::string(MessageText(MessageId::FormatTooLong)));
}

std::string ReportedText(std::string_view message) {
  std::string text(message);
  text += '.';
  return text;
}

}  // namespace vadevuz
