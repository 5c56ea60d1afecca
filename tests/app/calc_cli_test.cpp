#include "app/calc_cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "app/terminal_progress.h"
#include "base/extended.h"
#include "numtext/decimal_separator.h"
#include "series/evaluation/progress_text.h"
#include "tests/support/c_library_oracle.h"

namespace vadevuz {
namespace {

struct CliRun {
  int code;
  std::string out;
  std::string err;
};

CliRun Cli(const std::vector<std::string>& args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = RunCalcCli(args, in, out, err);
  return {code, out.str(), err.str()};
}

// The value of the line `name=...` of a --trace output; "" when there is none.
std::string TraceValue(const std::string& out, const std::string& name) {
  const std::string key = name + "=";
  const std::size_t at = out.rfind("\n" + key);
  if (at == std::string::npos) return "";
  const std::size_t start = at + 1 + key.size();
  return out.substr(start, out.find('\n', start) - start);
}

// Single mode: the fields as the calculation left them, then the result or the message.
TEST(CalcCliTest, SingleMode) {
  const struct {
    std::vector<std::string> args;
    int code;
    const char* out;
    const char* err;
  } rows[] = {
      {{"--separator=,", "0,5", "3"}, 0, "q=0,5\nk=3\nS(k)= 52\n", ""},
      {{"--separator=,", "-3", "-4"}, 0, "q=-0,5\nk=0\nS(k)= 0,66667\n", ""},
      {{"--separator=.", "2", "1"}, 0, "q=0.5\nk=1\nS(k)= 4\n", ""},
      {{"--separator=,", "", "12a"},
       1,
       "q=0,001\nk=12a\n",
       "vadevuz-calc: '12a' is not a valid integer value.\n"},
      {{"--separator=.", "--", "--0.5", "1"},
       1,
       "q=--0.5\nk=1\n",
       "vadevuz-calc: '--0.5' is not a valid floating point value.\n"},
  };
  for (const auto& row : rows) {
    const CliRun run = Cli(row.args);
    EXPECT_EQ(run.code, row.code) << row.out;
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
  }
}

// --trace: the terms, the sum, q as read, the limit of the whole series and the digits of the sum
// that agree with it; the sum lies below the limit by the omitted tail.
TEST(CalcCliTest, TraceLines) {
  const struct {
    std::vector<std::string> args;
    const char* out;
  } rows[] = {
      {{"--trace", "--separator=,", "0,5", "1"},
       "q=0,5\nk=1\nS(k)= 4\n"
       "terms=43\nsum=0xf.ffffffffd3p-2\nqvalue=0x8p-4\nlimit=0x8p-1\ndigits=11\n"},
      {{"--trace", "--full", "--separator=,", "0,5", "1"},
       "q=0,5\nk=1\nS(k)= 4\n"
       "terms=43\nsum=0xf.ffffffffd3p-2\nqvalue=0x8p-4\nlimit=0x8p-1\ndigits=11\n"},
      {{"--trace", "--separator=,", "0,5", "0"},
       "q=0,5\nk=0\nS(k)= 2\nterms=0\nsum=0x8p-2\nqvalue=0x8p-4\nlimit=0x8p-2\ndigits=15\n"},
      {{"--separator=.", "0.5", "1", "--trace"},  // options anywhere before --
       "q=0.5\nk=1\nS(k)= 4\n"
       "terms=43\nsum=0xf.ffffffffd3p-2\nqvalue=0x8p-4\nlimit=0x8p-1\ndigits=11\n"},
  };
  for (const auto& row : rows) EXPECT_EQ(Cli(row.args).out, row.out);

  // Limits from the exact rational reference (tools/reference_series.py).
  const struct {
    const char* q;
    const char* k;
    Extended limit;
  } limits[] = {
      {"0,9", "10", 0x1.9344A88E471105B8p+57_ext},
      {"-0,5", "3", -0x1.2F684BDA12F684BEp-3_ext},
      {"-0,9", "2", 0x1.DDBCBE5933D78AB0p-7_ext},
      {"0,99", "1", 0x1.3880000000000028p+13_ext},
  };
  for (const auto& row : limits) {
    const CliRun run = Cli({"--trace", "--separator=,", row.q, row.k});
    EXPECT_EQ(test_support::NearestExtended(TraceValue(run.out, "limit")), row.limit) << run.out;
  }
}

// digits=: how many significant digits of the sum agree with the limit, from the whole loop's
// sums and the limits in exact rationals (tools/gen_correct_digits_cases.py); near q = -1 the
// roundings of the running sum make it 184596.74 where the series is worth -0.0000025.
TEST(CalcCliTest, TraceDigits) {
  const struct {
    const char* q;
    const char* k;
    const char* digits;
  } rows[] = {
      {"0,5", "3", "12"},  {"-0,5", "3", "10"},    {"0,9", "2", "13"},
      {"0,9", "10", "15"}, {"-0,99999", "4", "0"},
  };
  for (const auto& row : rows) {
    for (const char* plan : {"--full", "--"}) {  // "--" alone: the default plan
      const CliRun run = Cli({"--trace", "--separator=,", plan, row.q, row.k});
      EXPECT_EQ(TraceValue(run.out, "digits"), row.digits) << run.out;
    }
  }
}

// --full adds every term up to the first below 1e-11: its term counts are the whole loop's.
// The default plan may end sooner and gives the same sum, bit for bit.
TEST(CalcCliTest, FullAddsEveryTermAndGivesTheSameSum) {
  const struct {
    const char* q;
    const char* k;
    const char* result;
    const char* full_terms;
  } rows[] = {
      {"0,5", "1", "S(k)= 4", "43"},         {"0,5", "3", "S(k)= 52", "55"},
      {"-0,5", "3", "S(k)= -0,14815", "55"}, {"0,5", "10", "S(k)= 408990252", "105"},
      {"-0,9", "2", "S(k)= 0,01458", "353"}, {"0,9", "10", "S(k)= 2,27019812693222E17", "886"},
      {"0,5", "0", "S(k)= 2", "0"},          {"0,0", "4", "S(k)= 1", "2"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.q) + " " + row.k);
    const CliRun full = Cli({"--separator=,", "--trace", "--full", row.q, row.k});
    const CliRun fast = Cli({"--separator=,", "--trace", row.q, row.k});
    ASSERT_EQ(full.code, 0);
    ASSERT_EQ(fast.code, 0);
    const std::string head = std::string("q=") + row.q + "\nk=" + row.k + "\n" + row.result + "\n";
    EXPECT_EQ(full.out.substr(0, head.size()), head);
    EXPECT_EQ(fast.out.substr(0, head.size()), head);
    EXPECT_EQ(TraceValue(full.out, "terms"), row.full_terms);
    const long long full_terms = std::stoll(TraceValue(full.out, "terms"));
    const long long fast_terms = std::stoll(TraceValue(fast.out, "terms"));
    EXPECT_LE(fast_terms, full_terms);
    EXPECT_GE(fast_terms, full_terms == 0 ? 0 : 2);
    for (const char* name : {"sum", "qvalue", "limit"}) {
      EXPECT_EQ(TraceValue(fast.out, name), TraceValue(full.out, name)) << name;
    }
  }
}

// Batch mode: one output line per input line, whatever it holds; with --trace five more
// columns, the seventh the limit and the eighth the digits, all empty after an error.
TEST(CalcCliTest, BatchLines) {
  const struct {
    const char* line;
    const char* out;
    const char* traced;
  } rows[] = {
      {"0,5\t3", "0,5\t3\tS(k)= 52",
       "0,5\t3\tS(k)= 52\t55\t0xc.fffffffffd2b3bp+2\t0x8p-4\t0xdp+2\t12"},
      {"\t\r", "0,001\t0\tS(k)= 1,001", nullptr},  // both empty, carriage return dropped
      {"2", "0,5\t0\tS(k)= 2",
       "0,5\t0\tS(k)= 2\t0\t0x8p-2\t0x8p-4\t0x8p-2\t15"},  // no tab: k empty
      {"abc\t1", "abc\t1\terror: 'abc' is not a valid floating point value.",
       "abc\t1\terror: 'abc' is not a valid floating point value.\t\t\t\t\t"},
      // k is everything after the first tab
      {"0,5\t$A\tx", "0,5\t$A\tx\terror: '$A\tx' is not a valid integer value.", nullptr},
      {"0,5\t1", "0,5\t1\tS(k)= 4", "0,5\t1\tS(k)= 4\t43\t0xf.ffffffffd3p-2\t0x8p-4\t0x8p-1\t11"},
  };
  std::string input, expected, traced_input, traced_expected;
  for (const auto& row : rows) {
    input += std::string(row.line) + "\n";
    expected += std::string(row.out) + "\n";
    if (row.traced != nullptr) {
      traced_input += std::string(row.line) + "\n";
      traced_expected += std::string(row.traced) + "\n";
    }
  }
  const CliRun run = Cli({"--batch", "--separator=,"}, input);
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, expected);
  traced_input.pop_back();  // the last line without its line feed counts too
  const CliRun traced = Cli({"--batch", "--trace", "--separator=,"}, traced_input);
  EXPECT_EQ(traced.code, 0);
  EXPECT_EQ(traced.out, traced_expected);
}

// A terminal that fails its first write with an exception of its own, then takes everything.
class TerminalFailingOnce final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (std::exchange(failed_, true)) return c;
    throw std::runtime_error("terminal gone");
  }

 private:
  bool failed_ = false;
};

// An exception of no kind of the program's (here the progress line's terminal failing) is
// reported as an error, as the window and the page report it, and the batch goes on.
TEST(CalcCliTest, AnyExceptionIsReportedWithItsText) {
  TerminalFailingOnce terminal;
  std::ostream err(&terminal);
  err.exceptions(std::ios::badbit);
  // The first sum would take centuries; it ends at its first progress report, after a second.
  std::istringstream in("0,99999999\t10\n0,5\t3\n");
  std::ostringstream out;
  EXPECT_EQ(RunCalcCli({"--batch", "--full", "--separator=,"}, in, out, err, true), 0);
  EXPECT_EQ(out.str(), "0,99999999\t10\terror: terminal gone.\n0,5\t3\tS(k)= 52\n");
}

// One line says what was wrong, a second where to read more; no usage text.
TEST(CalcCliTest, UsageErrors) {
  constexpr auto kHint = "Try 'vadevuz-calc --help' for more information.\n";
  const struct {
    std::vector<std::string> args;
    const char* reason;
  } cases[] = {
      {{}, "expected two operands, got 0"},
      {{"1"}, "expected two operands, got 1"},
      {{"1", "2", "3"}, "expected two operands, got 3"},
      {{"--trace", "--", "--x", "2", "3"}, "expected two operands, got 3"},
      {{"--bogus", "1", "2"}, "unknown option '--bogus'"},
      {{"1", "2", "--x"}, "unknown option '--x'"},
      {{"--Help"}, "unknown option '--Help'"},
      {{"--separator=", "1", "2"}, "--separator takes one character, got ''"},
      {{"--separator=ab", "1", "2"}, "--separator takes one character, got 'ab'"},
      {{"--batch", "1"}, "--batch takes no operands, got 1"},
      {{"--batch", "1", "2"}, "--batch takes no operands, got 2"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.code, 2) << c.reason;
    EXPECT_EQ(run.out, "") << c.reason;
    EXPECT_EQ(run.err, std::string("vadevuz-calc: ") + c.reason + "\n" + kHint);
  }
  const CliRun help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Usage: vadevuz-calc"), std::string::npos);
  EXPECT_NE(help.out.find("--batch"), std::string::npos);
}

// A --threads value that is not a count of threads the program has: one line that says so.
TEST(CalcCliTest, BadThreadCountsAreRefused) {
  for (const char* value : {"0", "-1", "5", "", "x", "2x", " 2", "+2", "1.5", "4294967297"}) {
    SCOPED_TRACE(value);
    const CliRun run = Cli({std::string("--threads=") + value, "0,5", "3"});
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    const std::string reason =
        std::string("vadevuz-calc: --threads needs a whole number from 1 to 4, not '") + value +
        "'\n";
    EXPECT_EQ(run.err.substr(0, reason.size()), reason);
  }
  const CliRun run = Cli({"--threads=04", "--separator=,", "0,5", "3"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "q=0,5\nk=3\nS(k)= 52\n");
}

// Long sums, each past the length at which threads start: every output line the same with
// any number of threads, and without the option.
TEST(CalcCliTest, EveryThreadCountPrintsTheSame) {
  const std::string input =
      "0,99999\t1\n"
      "0,99999\t3\n"
      "-0,99999\t2\n"
      "-0,99999\t7\n"
      "0,9999\t10\n"
      "0,99998\t10\n";
  const CliRun program = Cli({"--batch", "--trace", "--separator=,"}, input);
  ASSERT_EQ(program.code, 0);
  ASSERT_EQ(std::count(program.out.begin(), program.out.end(), '\n'), 6);
  for (const char* threads : {"1", "2", "3", "4"}) {
    SCOPED_TRACE(threads);
    const CliRun run =
        Cli({"--batch", "--trace", "--separator=,", std::string("--threads=") + threads}, input);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, program.out);
  }
}

// Each of these separators would turn a substitute text into another number (--separator=5
// makes an empty q 055) or into no number.
TEST(CalcCliTest, UnsafeSeparatorsAreRefused) {
  for (const char separator :
       {'0', '5', '9', '+', '-', ' ', 'E', 'e', '$', '\t', '\n', '\x01', '\x1F', '\x7F'}) {
    SCOPED_TRACE(static_cast<int>(separator));
    EXPECT_FALSE(IsSafeDecimalSeparator(separator));
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {std::string("--separator=") + separator, "", ""},
             {std::string("--separator=") + separator, "--batch"}}) {
      const CliRun run = Cli(args, "\t\n");
      EXPECT_EQ(run.code, 2);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind("vadevuz-calc: a digit, sign, blank, E, e, $ or control character "
                              "as decimal separator would make the substitute texts",
                              0),
                0u)
          << run.err;
      EXPECT_NE(run.err.find("\nTry 'vadevuz-calc --help' for more information.\n"),
                std::string::npos);
    }
  }
  for (const char separator : {',', '.', '/', '_', 'x', 'D', '\'', '\xA0'}) {
    SCOPED_TRACE(static_cast<int>(separator));
    EXPECT_TRUE(IsSafeDecimalSeparator(separator));
    const std::string s(1, separator);
    const CliRun run = Cli({"--separator=" + s, "", "1"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "q=0" + s + "001\nk=1\nS(k)= 1" + s + "002\n");
  }
}

TEST(CalcCliTest, TimeLeftInEnglish) {
  using enum TimeUnit;
  const struct {
    RoundedDuration duration;
    const char* text;
  } rows[] = {
      {{1, Seconds}, "1 s"},       {{40, Seconds}, "40 s"}, {{1, Minutes}, "1 min"},
      {{3, Minutes}, "3 min"},     {{1, Hours}, "1 hour"},  {{2, Hours}, "2 hours"},
      {{1, Days}, "1 day"},        {{5, Days}, "5 days"},   {{1, Years}, "1 year"},
      {{300, Years}, "300 years"},
  };
  for (const auto& row : rows) EXPECT_EQ(EnglishDuration(row.duration), row.text);
}

// The locale's radix character is used only when it is safe: locales generated with localedef
// whose radix characters are "5", "E" and ",".
class LocaleSeparatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vadevuz-locales-XXXXXX";
    if (mkdtemp(pattern) == nullptr) GTEST_SKIP() << "no temporary folder";
    folder_ = pattern;
    for (const auto& [name, code] : {std::pair{"digit", "<U0035>"}, std::pair{"letter", "<U0045>"},
                                     std::pair{"comma", "<U002C>"}}) {
      const std::string source = folder_ + "/" + name + ".src";
      FILE* file = std::fopen(source.c_str(), "w");
      ASSERT_NE(file, nullptr);
      std::fprintf(file,
                   "LC_NUMERIC\ndecimal_point \"%s\"\nthousands_sep \"\"\ngrouping -1\n"
                   "END LC_NUMERIC\n",
                   code);
      std::fclose(file);
      // -c: the other categories are missing on purpose; only LC_NUMERIC is loaded.
      const std::string command = "localedef -c -f UTF-8 -i '" + source + "' '" + folder_ + "/xx_" +
                                  name + ".UTF-8' >/dev/null 2>&1";
      if (std::system(command.c_str()) == -1 ||
          access((folder_ + "/xx_" + name + ".UTF-8/LC_NUMERIC").c_str(), R_OK) != 0) {
        GTEST_SKIP() << "localedef could not generate the test locales";
      }
    }
    Save("LOCPATH");
    Save("LC_ALL");
    Save("LC_NUMERIC");
    setenv("LOCPATH", folder_.c_str(), 1);
    unsetenv("LC_ALL");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
  }
  void Save(const char* name) {
    const char* value = std::getenv(name);
    saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }

  std::string folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(LocaleSeparatorTest, UnsafeRadixCharacterFallsBackToPoint) {
  const ScopedDecimalSeparator restore('.');
  for (const auto& [name, expected] :
       {std::pair{"xx_comma.UTF-8", ','}, std::pair{"xx_digit.UTF-8", '.'},
        std::pair{"xx_letter.UTF-8", '.'}}) {
    setenv("LC_NUMERIC", name, 1);
    ScopedDecimalSeparator reset('#');
    LoadDecimalSeparator();
    EXPECT_EQ(LocaleDecimalSeparator(), expected) << name;
  }
  // The tool itself, with the digit locale: the substitute 0.001 is read, no overflow.
  setenv("LC_NUMERIC", "xx_digit.UTF-8", 1);
  const CliRun run = Cli({"", "1"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out, "q=0.001\nk=1\nS(k)= 1.002\n");
}

TEST(CalcCliTest, VersionFromTheBuild) {
  const std::string expected = std::string("vadevuz-calc ") + VADEVUZ_VERSION + "\n";
  EXPECT_NE(std::string(VADEVUZ_VERSION).find('.'), std::string::npos);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"--separator=,", "--version", "0,5", "3"}, {"--batch", "--version"}}) {
    const CliRun run = Cli(args, "0,5\t3\n");
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
  }
  EXPECT_EQ(Cli({"--version", "--bogus"}).code, 2);
}

// A shell command's standard output and exit code.
int RunShell(const std::string& command, std::string& out) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  out.clear();
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The installed binary: exit codes and bytes passed through unchanged.
int RunBinary(const std::string& arguments, std::string& out) {
  return RunShell(std::string("'") + VADEVUZ_CALC_PATH + "' " + arguments, out);
}

TEST(CalcCliTest, BinaryExitCodesAndBytes) {
  const struct {
    std::string arguments;
    int code;
    std::string out;
  } rows[] = {
      {"--separator=, 0,5 3", 0, "q=0,5\nk=3\nS(k)= 52\n"},
      {"--separator=, '0,5\xC3\xA9' 3 2>&1", 1,
       "q=0,5\xC3\xA9\nk=3\nvadevuz-calc: '0,5\xC3\xA9' is not a valid floating point value.\n"},
      {"--nope 2>/dev/null", 2, ""},
      {"--separator=5 0 0 2>/dev/null", 2, ""},
      {"--batch --separator=, <<'EOF'\n0,9\t10\nEOF", 0, "0,9\t10\tS(k)= 2,27019812693222E17\n"},
      {"--version", 0, std::string("vadevuz-calc ") + VADEVUZ_VERSION + "\n"},
      {"--separator=, 0,5 3 </", 0, "q=0,5\nk=3\nS(k)= 52\n"},  // single mode reads no input
  };
  for (const auto& row : rows) {
    std::string out;
    EXPECT_EQ(RunBinary(row.arguments, out), row.code) << row.arguments;
    EXPECT_EQ(out, row.out) << row.arguments;
  }
  std::string help;
  EXPECT_EQ(RunBinary("--help", help), 0);
  for (const char* option : {"--separator=C", "--trace", "--full", "--threads=N", "--batch",
                             "limit=", "digits=", "3 a read error"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

// A batch whose input and output each pass the 64 KiB buffers of the standard streams several
// times: every byte through, in order. Lines of many lengths, so that the buffer ends fall
// anywhere in a line: k with leading zeros (read as 3, echoed as written) and unreadable q.
TEST(CalcCliTest, BinaryLongBatchKeepsEveryByte) {
  std::string input, expected;
  for (int i = 0; i < 6000; ++i) {
    if (i % 7 == 6) {
      const std::string q = "x" + std::to_string(i);
      input += q + "\t1\n";
      expected += q + "\t1\terror: '" + q + "' is not a valid floating point value.\n";
    } else {
      const std::string k = std::string(static_cast<std::size_t>(i % 41), '0') + "3";
      input += "0,5\t" + k + "\n";
      expected += "0,5\t" + k + "\tS(k)= 52\n";
    }
  }
  ASSERT_GT(input.size(), 2 * 65536u);
  ASSERT_GT(expected.size(), 3 * 65536u);
  char path[] = "/tmp/vadevuz-batch-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
  close(fd);
  std::string out;
  const int code = RunBinary(std::string("--batch --separator=, <") + path, out);
  unlink(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.size(), expected.size());
  const auto [at, unused] = std::mismatch(out.begin(), out.end(), expected.begin(), expected.end());
  const auto offset = static_cast<std::size_t>(at - out.begin());
  EXPECT_TRUE(out == expected) << "first difference at byte " << offset << ": \""
                               << out.substr(offset, 40) << "\" instead of \""
                               << expected.substr(offset, 40) << "\"";
}

// Failures of the standard streams: a full disk, a closed pipe, an input that cannot be read.
// Each ends with exit code 3 and the system's message, whatever the calculation gave.
TEST(CalcCliTest, BinaryStreamErrorsEndWithCodeThree) {
  const std::string calc = std::string("'") + VADEVUZ_CALC_PATH + "'";
  const struct {
    const char* name;
    std::string command;
    std::string expected;
  } rows[] = {
      {"full disk, single", calc + " --separator=, 0,5 3 2>&1 >/dev/full; echo \"exit $?\"",
       "vadevuz-calc: No space left on device\nexit 3\n"},
      {"full disk, error message", calc + " --separator=, x 3 2>&1 >/dev/full; echo \"exit $?\"",
       "vadevuz-calc: 'x' is not a valid floating point value.\n"
       "vadevuz-calc: No space left on device\nexit 3\n"},
      {"full disk, batch",
       "printf '0,5\\t3\\n' | " + calc + " --batch --separator=, 2>&1 >/dev/full; echo \"exit $?\"",
       "vadevuz-calc: No space left on device\nexit 3\n"},
      {"full disk, help", calc + " --help 2>&1 >/dev/full; echo \"exit $?\"",
       "vadevuz-calc: No space left on device\nexit 3\n"},
      {"closed pipe: more output than the pipe holds, nobody reads it",
       "exec 3>&1; { yes '0,5	3' | head -n 20000 | " + calc +
           " --batch --separator=, 2>&3; echo \"exit $?\" >&3; } | :",
       "vadevuz-calc: Broken pipe\nexit 3\n"},
      {"input is a folder", calc + " --batch --separator=, </ 2>&1; echo \"exit $?\"",
       "vadevuz-calc: Is a directory\nexit 3\n"},
  };
  for (const auto& row : rows) {
    std::string out;
    EXPECT_EQ(RunShell(row.command, out), 0) << row.name;
    EXPECT_EQ(out, row.expected) << row.name;
  }
}

}  // namespace
}  // namespace vadevuz
