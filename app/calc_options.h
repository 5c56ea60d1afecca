#pragma once
// The options of vadevuz-calc as --help lists them. They are written once, in calc_options.txt,
// from which the build makes both this list and the manual page's OPTIONS section.

#include <cstddef>
#include <string>
#include <string_view>

namespace vadevuz {

// One option: as typed ("--threads=N") and what it does, in one paragraph.
struct CalcOption {
  const char* name;
  const char* description;
};

// The option at `indent` columns, its description beside it from `column` on (below it when the
// name reaches that far), wrapped at word boundaries so that no line passes `width` columns
// unless one word alone does.
std::string FormatOption(const CalcOption& option, std::size_t indent, std::size_t column,
                         std::size_t width);

// Every option, in the order of calc_options.txt, as --help prints them.
std::string OptionsHelp();

}  // namespace vadevuz
