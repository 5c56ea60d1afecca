/*
 * Turns a command line into one or many runs of the calculation command, prints the fields they
 * leave and picks the exit code. RunCalcCli parses first, so a usage error, --help or --version
 * returns before the floating-point environment and the decimal separator are set up; a
 * calculation starts only after both. The single, path and batch modes all go through RunCommand,
 * which turns a thrown error into text in a Report, so that the modes decide only on layout and
 * exit code. Failures of the standard streams are checked last and override the code of the mode.
 */
#include "app/calc_cli.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "app/calc_options.h"
#include "app/file_descriptor_buffer.h"
#include "app/terminal_progress.h"
#include "base/current_error.h"
#include "base/extended.h"
#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "numtext/hex_form.h"
#include "series/command/calculation_command.h"
#include "series/command/memory_field.h"
#include "series/kernel/correct_digits.h"
#include "series/kernel/exact_path.h"
#include "series/kernel/series_limit.h"
#include "series/kernel/series_sum.h"
#include "series/kernel/term_estimate.h"

namespace vadevuz {
namespace {

// Before the options, which calc_options.txt lists.
constexpr const char* kUsageStart =
    "Usage: vadevuz-calc [--separator=C] [--trace] [--full] [--threads=N] Q K\n"
    "       vadevuz-calc [--separator=C] [--trace] [--full] [--threads=N] --batch\n"
    "       vadevuz-calc [--separator=C] [--full] [--threads=N] --path Q K\n"
    "       vadevuz-calc --help | --version\n"
    "\n"
    "Computes S(k) = sum over n >= 1 of n^k * q^(n-1) from the q text Q and the k\n"
    "text K, exactly as the window's \"Calcola\" does, and prints the fields as the\n"
    "calculation left them: q=..., k=..., then the result (for example S(k)= 52).\n"
    "\n";

// After the options.
constexpr const char* kUsageEnd =
    "\n"
    "A summation that runs longer than a second shows a progress line on standard\n"
    "error when that is a terminal: the share of the estimated number of terms and,\n"
    "once it can be estimated, the time left (vadevuz-calc: 12% of about 217296041\n"
    "terms, about 3 min left).\n"
    "Exit codes: 0 done, 1 a text that cannot be read (message on standard error), 2\n"
    "usage, 3 a read error on standard input or a write error on standard output\n"
    "(the system's message on standard error).\n";

// Replaces the mode's own code, even a 1, once a standard stream has failed.
constexpr int kIoErrorCode = 3;

// Flags are only recorded while the arguments are read; ParseOptions judges combinations after the
// last one, so the order of options does not matter. A repeated --threads or --separator keeps the
// last value.
struct Options {
  bool help = false;
  bool version = false;
  bool trace = false;
  bool batch = false;
  bool full = false;
  bool path = false;
  unsigned threads = 0;  // 0: the program's own choice
  std::optional<char> separator;
  std::vector<std::string> operands;
};

// The value of --threads=N: decimal digits only, 1 to kMaxThreads.
std::optional<unsigned> ThreadCount(const std::string& text) {
  unsigned threads = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, threads);
  // The empty test must come first, as text[0] is read next, and the cast keeps isdigit defined
  // for bytes above 127. "4x" parses as 4 but stops before the end, so it is refused; a number too
  // large for unsigned sets `error`.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || error != std::errc() ||
      stop != end || threads < 1 || threads > kMaxThreads) {
    return std::nullopt;
  }
  return threads;
}

// The options, or nothing for a usage error; `reason` then says what was wrong.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& reason) {
  Options options;
  bool options_done = false;
  for (const std::string& arg : args) {
    // Only two leading dashes make an option, so a negative number such as -0,5 is an operand
    // without further ado. After a bare "--" even a text like "--x" is one.
    if (options_done || arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
      options.operands.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--trace") {
      options.trace = true;
    } else if (arg == "--batch") {
      options.batch = true;
    } else if (arg == "--full") {
      options.full = true;
    } else if (arg == "--path") {
      options.path = true;
    } else if (arg.compare(0, 10, "--threads=") == 0) {
      const std::optional<unsigned> threads = ThreadCount(arg.substr(10));
      if (!threads) {
        reason = "--threads needs a whole number from 1 to " + std::to_string(kMaxThreads) +
                 ", not '" + arg.substr(10) + "'";
        return std::nullopt;
      }
      options.threads = *threads;
    } else if (arg.compare(0, 12, "--separator=") == 0 && arg.size() == 13) {
      if (!IsSafeDecimalSeparator(arg[12])) {
        reason =
            "a digit, sign, blank, E, e, $ or control character as decimal separator "
            "would make the substitute texts 0,001, 0,5 and -0,5 read as other numbers";
        return std::nullopt;
      }
      options.separator = arg[12];
    } else if (arg.compare(0, 12, "--separator=") == 0) {
      // Reached when the equals sign is followed by no byte or by several. The length is counted
      // in bytes, so one character that UTF-8 encodes in two or more bytes is refused here too.
      reason = "--separator takes one character, got '" + arg.substr(12) + "'";
      return std::nullopt;
    } else {
      reason = "unknown option '" + arg + "'";
      return std::nullopt;
    }
  }
  // Help and version skip the checks on operands and combinations, so "--help --batch x" still
  // prints the help. An unknown option or a bad value anywhere before "--" has already returned an
  // error by now.
  if (options.help || options.version) return options;
  if (options.batch && !options.operands.empty()) {
    reason = "--batch takes no operands, got " + std::to_string(options.operands.size());
    return std::nullopt;
  }
  if (options.path && (options.batch || options.trace)) {
    reason = std::string("--path takes no ") + (options.batch ? "--batch" : "--trace");
    return std::nullopt;
  }
  // RunSingle and RunPath index operands 0 and 1 without a check of their own and rely on this
  // test.
  if (!options.batch && options.operands.size() != 2) {
    reason = "expected two operands, got " + std::to_string(options.operands.size());
    return std::nullopt;
  }
  return options;
}

// The report of one calculation: the fields as the command left them, and either the
// outcome or the error text (message and full stop, as the error box shows it).
struct Report {
  std::string q;
  std::string k;
  std::string result;
  // Empty exactly when the calculation threw; the modes test this, not `error`, to tell failure
  // from success.
  std::optional<CalculationOutcome> outcome;
  std::string error;
};

// How each calculation is carried out.
struct CalculationSettings {
  SummationPlan plan = SummationPlan::Fast;
  unsigned threads = 0;
  std::ostream* progress = nullptr;  // where to show a progress line, or nullptr
};

// Runs one calculation on fields made for this call alone. It lets no error of the command escape:
// the caller gets a Report either way.
Report RunCommand(const std::string& q_text, const std::string& k_text,
                  const CalculationSettings& settings) {
  MemoryFields fields(q_text, k_text);
  const CalculationFields calculation{fields.q, fields.k, fields.result};
  Report report;
  std::optional<TerminalProgress> line;
  CommandSettings command;
  command.plan = settings.plan;
  command.threads = settings.threads;
  if (settings.progress != nullptr) {
    // The observer can only be made once the command has read the texts, because the estimate of
    // the number of terms needs k and q as numbers. The returned pointer refers into `line`, which
    // is therefore declared outside the try block and outlives the run.
    command.observer_for = [&](const SeriesInput& input) -> SummationObserver* {
      return &line.emplace(*settings.progress,
                           settings.plan == SummationPlan::Full
                               ? EstimateFullTermCount(input.k, input.q)
                               : EstimateTermCount(input.k, input.q),
                           STDERR_FILENO);
    };
  }
  try {
    report.outcome = RunCalculationCommand(calculation, command);
    // Takes the progress line off the terminal before the caller prints anything. After an error
    // `line` is destroyed when this function returns, which is still before the message is
    // written.
    line.reset();
  } catch (...) {
    // CurrentErrorText rethrows the exception being handled, so it has to be called inside this
    // handler.
    report.error = CurrentErrorText();
  }
  // Read back after success and error alike, so that the report shows the fields as they stand,
  // not the texts passed in.
  report.q = fields.q.Text();
  report.k = fields.k.Text();
  report.result = fields.result.Text();
  return report;
}

// What --trace adds, in its order: terms summed, the unrounded sum, q as read, the value of the
// whole series at that q, the significant digits in which the two agree. The values are empty
// after an error.
struct TraceField {
  const char* name;
  std::string value;
};

// The number and order of the entries never change, because batch mode prints the values without
// their names: a failed line still gets its five cells, all blank, and the columns of a table stay
// aligned.
std::vector<TraceField> TraceFields(const Report& report) {
  std::vector<TraceField> fields{
      {"terms", ""}, {"sum", ""}, {"qvalue", ""}, {"limit", ""}, {"digits", ""}};
  if (report.outcome) {
    const CalculationOutcome& outcome = *report.outcome;
    const Extended sum = outcome.evaluated.evaluation.sum;
    // Worked out here from k and q as the command read them, so that --trace can set the computed
    // sum against it.
    const Extended limit = SeriesLimit(outcome.input.k, outcome.input.q);
    fields[0].value = std::to_string(outcome.evaluated.evaluation.terms);
    fields[1].value = HexForm(sum);
    fields[2].value = HexForm(outcome.input.q);
    fields[3].value = HexForm(limit);
    fields[4].value = std::to_string(CorrectDigits(sum, limit));
  }
  return fields;
}

// The system's message for a standard stream that has failed, or nothing while it is good.
std::optional<std::string> StreamFailure(const std::ios& stream) {
  // The buffer is asked first because its underflow reports a failed read as a plain end of input:
  // the stream alone would look as if the text had simply ended. With another kind of buffer the
  // cast gives null and only the stream's state is left to go by.
  if (const auto* buffer = dynamic_cast<const FileDescriptorBuffer*>(stream.rdbuf());
      buffer != nullptr && buffer->Error() != 0) {
    return std::strerror(buffer->Error());
  }
  // Tests bad() and not fail(), since std::getline also sets the fail bit at the normal end of
  // input.
  if (stream.bad()) return std::strerror(EIO);
  return std::nullopt;
}

// Exit code 3 and the message when the output or the input has failed, else `code`.
int WithStreamFailure(int code, std::istream& in, std::ostream& out, std::ostream& err) {
  // Output may still sit in the buffer, and a full disk or a closed pipe shows only when it is
  // written, so the flush must precede the check. When both streams have failed, the output's
  // message is the one shown.
  out.flush();
  std::optional<std::string> failure = StreamFailure(out);
  if (!failure) failure = StreamFailure(in);
  if (!failure) return code;
  err << "vadevuz-calc: " << *failure << '\n';
  return kIoErrorCode;
}

int RunSingle(const Options& options, const CalculationSettings& settings, std::ostream& out,
              std::ostream& err) {
  const Report report = RunCommand(options.operands[0], options.operands[1], settings);
  out << "q=" << report.q << '\n' << "k=" << report.k << '\n';
  if (!report.outcome) {
    // Sends the q and k lines out before the message, so that they appear in this order where both
    // streams share a terminal.
    out.flush();
    err << "vadevuz-calc: " << report.error << '\n';
    return 1;
  }
  out << report.result << '\n';
  if (options.trace) {
    for (const TraceField& field : TraceFields(report)) {
      out << field.name << '=' << field.value << '\n';
    }
  }
  return 0;
}

// The path of the sum as a table: a header, a row a checkpoint, the condition number.
int RunPath(const Options& options, const CalculationSettings& settings, std::ostream& out,
            std::ostream& err) {
  const Report report = RunCommand(options.operands[0], options.operands[1], settings);
  // Nothing has been printed yet, so a failed calculation leaves standard output empty instead of
  // a header without rows.
  if (!report.outcome) {
    err << "vadevuz-calc: no path: " << report.error << '\n';
    return 1;
  }
  const PathAnalysis analysis = AnalysePath(report.outcome->evaluated.path);
  out << "n\tsum\texact\trounding error\ttruncation error\n";
  for (const PathRow& row : analysis.rows) {
    // A checkpoint without a sum keeps its five columns: the sum and rounding error cells stay
    // blank, so that the later ones do not shift.
    out << row.n << '\t' << (row.has_sum ? HexForm(row.sum) : "") << '\t' << HexForm(row.exact)
        << '\t' << (row.has_sum ? row.rounding_error.Text() : "") << '\t'
        << row.truncation_error.Text() << '\n';
  }
  out << "condition number\t" << analysis.condition_number.Text() << '\n';
  return 0;
}

// Handles one calculation a line. An error becomes the third cell of its own line and does not
// stop the batch, so the return value is 0 however many lines failed.
int RunBatch(const Options& options, const CalculationSettings& settings, std::istream& in,
             std::ostream& out) {
  std::string line;
  while (std::getline(in, line)) {
    // Accepts lines that end in CR LF, of which std::getline removes only the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t tab = line.find('\t');
    // Only the first tab separates. Without one, `tab` is npos, the whole line becomes q and k is
    // empty; an empty line is calculated too, so each line read gets its answer.
    const std::string q = line.substr(0, tab);
    const std::string k = tab == std::string::npos ? std::string() : line.substr(tab + 1);
    const Report report = RunCommand(q, k, settings);
    out << report.q << '\t' << report.k << '\t';
    if (report.outcome) {
      out << report.result;
    } else {
      out << "error: " << report.error;
    }
    if (options.trace) {
      for (const TraceField& field : TraceFields(report)) out << '\t' << field.value;
    }
    // Each line as soon as it is computed: a reader of a pipe (tee, a script) sees the results
    // come, and an interruption keeps every line already computed.
    out << '\n' << std::flush;
    if (!out) break;  // the rest could not be written either
  }
  return 0;
}

}  // namespace

int RunCalcCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, bool err_is_terminal) {
  std::string usage_reason;
  const std::optional<Options> options = ParseOptions(args, usage_reason);
  if (!options) {
    err << "vadevuz-calc: " << usage_reason << '\n'
        << "Try 'vadevuz-calc --help' for more information.\n";
    return 2;
  }
  if (options->help) {
    out << kUsageStart << OptionsHelp() << kUsageEnd;
    return WithStreamFailure(0, in, out, err);
  }
  if (options->version) {
    out << "vadevuz-calc " << VADEVUZ_VERSION << '\n';
    return WithStreamFailure(0, in, out, err);
  }
  fpu::ResetEnvironment();
  // Declared outside the if so that the object lasts through the run below.
  std::optional<ScopedDecimalSeparator> chosen;
  if (options->separator) {
    chosen.emplace(*options->separator);
  } else {
    LoadDecimalSeparator();
  }
  CalculationSettings settings;
  settings.plan = options->full ? SummationPlan::Full : SummationPlan::Fast;
  settings.threads = options->threads;
  // A null pointer keeps RunCommand from setting an observer, so no progress text lands in a
  // redirected standard error.
  settings.progress = err_is_terminal ? &err : nullptr;
  // ParseOptions has refused --batch together with --path, so the order of these tests hides
  // neither.
  const int code = options->batch  ? RunBatch(*options, settings, in, out)
                   : options->path ? RunPath(*options, settings, out, err)
                                   : RunSingle(*options, settings, out, err);
  return WithStreamFailure(code, in, out, err);
}

}  // namespace vadevuz
