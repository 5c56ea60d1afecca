/*
 * Lays out the option list that --help prints: OptionsHelp passes each table entry through
 * FormatOption with fixed columns and joins the paragraphs.
 */
#include "app/calc_options.h"

namespace vadevuz {
namespace {

constexpr CalcOption kOptions[] = {
#include "app/calc_options_table.inc"
};

}  // namespace

std::string FormatOption(const CalcOption& option, std::size_t indent, std::size_t column,
                         std::size_t width) {
  std::string text(indent, ' ');
  text += option.name;
  std::size_t line_length = text.size();
  // At least two blanks part name and description. With indent 2 and column 17 a name of 13
  // characters still fits (2 + 13 + 2 = 17); one of 14 moves the description to the next line.
  // This also keeps column - line_length below from wrapping around.
  if (line_length + 2 > column) {
    text += '\n';
    line_length = 0;
  }
  bool line_has_words = false;
  const std::string_view description = option.description;
  for (std::size_t at = 0; at < description.size();) {
    std::size_t end = description.find(' ', at);
    if (end == std::string_view::npos) end = description.size();
    const std::string_view word = description.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (line_has_words && line_length + 1 + word.size() > width) {
      text += '\n';
      line_length = 0;
      line_has_words = false;
    }
    if (line_has_words) {
      text += ' ';
      ++line_length;
    } else {
      text.append(column - line_length, ' ');
      line_length = column;
    }
    text += word;
    line_length += word.size();
    line_has_words = true;
  }
  text += '\n';
  return text;
}

std::string OptionsHelp() {
  constexpr std::size_t kIndent = 2;
  constexpr std::size_t kColumn = 17;
  constexpr std::size_t kWidth = 79;
  std::string text;
  for (const CalcOption& option : kOptions) text += FormatOption(option, kIndent, kColumn, kWidth);
  return text;
}

}  // namespace vadevuz
