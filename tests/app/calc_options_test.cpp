#include "app/calc_options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/calc_cli.h"

namespace vadevuz {
namespace {

// Names at 2 columns, descriptions from column 10, lines of at most 30 columns.
TEST(CalcOptionsTest, FormatOptionWrapsAtWords) {
  const struct {
    CalcOption option;
    const char* text;
  } cases[] = {
      {{"--a", "One line."}, "  --a     One line.\n"},
      // 30 columns exactly, then one more word.
      {{"--a", "aaaa bbbb cccc ddddd eeee"}, "  --a     aaaa bbbb cccc ddddd\n          eeee\n"},
      {{"--a", "aaaa bbbb cccc dddddd"}, "  --a     aaaa bbbb cccc\n          dddddd\n"},
      // Runs of blanks are one blank.
      {{"--a", "  x   y  "}, "  --a     x y\n"},
      // A word longer than a line stands alone on its own line.
      {{"--a", "x 0123456789012345678901234 y"},
       "  --a     x\n          0123456789012345678901234\n          y\n"},
      // A name that reaches the description's column puts the description below it.
      {{"--abcde", "x"}, "  --abcde\n          x\n"},
      {{"--abcd", "x"}, "  --abcd  x\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatOption(c.option, 2, 10, 30), c.text) << c.option.description;
  }
}

// Every line of --help within 79 columns, and every option of calc_options.txt there, in its
// order, each at the start of a line.
TEST(CalcOptionsTest, HelpFitsATerminal) {
  std::istringstream in;
  std::ostringstream out, err;
  ASSERT_EQ(RunCalcCli({"--help"}, in, out, err), 0);
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
  }
  std::size_t at = 0;
  for (const char* name :
       {"\n  --separator=C  ", "\n  --trace  ", "\n  --full  ", "\n  --threads=N  ",
        "\n  --batch  ", "\n  --help  ", "\n  --version  ", "\n  --  "}) {
    const std::size_t found = out.str().find(name, at);
    EXPECT_NE(found, std::string::npos) << name;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
}  // namespace vadevuz
