/*
 * Raises conversion errors that know where their message quotes the input, and turns errors into
 * the text that is displayed.
 */
#include "base/errors.h"

namespace vadevuz {

void RaiseConvertError(MessageId id, std::string_view text) {
  if (auto message = FormatMessage(id, text)) {
    // The place of "%s" in the entry serves as the place of the quoted text; an entry without it
    // gives npos, which means no quote.
    throw EConvertError(std::move(*message), MessageText(id).find("%s"), text.size());
  }
  throw EConvertError(std::string(MessageText(MessageId::FormatTooLong)));
}

std::string ReportedText(std::string_view message) {
  std::string text(message);
  text += '.';
  return text;
}

std::string BoxText(const Exception& error) {
  std::string message = error.Message();
  const auto* convert = dynamic_cast<const EConvertError*>(&error);
  if (convert != nullptr && convert->QuotesText() &&
      convert->QuotedAt() + convert->QuotedSize() <= message.size()) {
    // The closing mark goes in first, since the opening one would shift its position.
    message.insert(convert->QuotedAt() + convert->QuotedSize(), "\u2069");
    message.insert(convert->QuotedAt(), "\u2068");
  }
  return ReportedText(message);
}

}  // namespace vadevuz
