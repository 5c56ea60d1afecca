// The calculation module of the web page: "Calcola" on the page's three fields, run by the
// same command as the window's, through in-memory fields wired as the window wires its own.
// The page calls it in a Web Worker; see README.md beside this file for the interface. The
// worker keeps the path of its last result, for the view of the path the page asks for.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/current_error.h"
#include "numtext/decimal_separator.h"
#include "numtext/hex_form.h"
#include "numtext/write_real_general.h"
#include "series/command/calculation_command.h"
#include "series/command/deferred_show_field.h"
#include "series/command/limit_description.h"
#include "series/command/memory_field.h"
#include "series/command/path_summary.h"
#include "series/evaluation/progress_reporter.h"
#include "series/evaluation/progress_text.h"
#include "series/kernel/exact_path.h"
#include "series/kernel/summation.h"
#include "series/kernel/term_estimate.h"
#include "web/core/path_plot.h"

namespace vadevuz {
namespace {

using emscripten::val;

// The result field of a calculation: the command's view of it shows it only with its next text.
class ResultField {
 public:
  explicit ResultField(MemoryField& field)
      : field_(field),
        deferred_(
            field, [this] { return !field_.Visible(); }, show_pending_) {}

  TextField& ForCommand() { return deferred_; }
  void SetText(const std::string& text) { field_.SetText(text); }
  // Shows the field if a show is owed (with the text it has now).
  void Reveal() {
    if (std::exchange(show_pending_, false)) field_.SetVisible(true);
  }

 private:
  MemoryField& field_;
  bool show_pending_ = false;
  DeferredShowField deferred_;
};

// Hands the progress texts of a long summation to the page's callback.
class ProgressReport final : public SummationObserver {
 public:
  ProgressReport(const SeriesInput& input, val on_progress, ResultField& result)
      : reporter_(ProgressFace::ResultField, EstimateTermCount(input.k, input.q)),
        on_progress_(std::move(on_progress)),
        result_(result) {}

  bool KeepGoing(std::uint64_t terms) override {
    const std::optional<std::string> text = reporter_.Due(terms, ProgressReporter::Clock::now());
    if (!text) return true;
    // The field holds what the page shows: a progress text it writes and shows.
    result_.SetText(*text);
    result_.Reveal();
    if (on_progress_.typeOf().as<std::string>() == "function") on_progress_(*text);
    return true;
  }

 private:
  ProgressReporter reporter_;
  val on_progress_;
  ResultField& result_;
};

// An object's property, undefined for what is no object.
val PropertyOf(const val& object, const char* name) {
  const bool is_object = !object.isNull() && (object.typeOf().as<std::string>() == "object" ||
                                              object.typeOf().as<std::string>() == "function");
  return is_object ? val(object[name]) : val::undefined();
}

// A property of a JavaScript object as a text: "" for one that is not a string.
std::string TextOf(const val& object, const char* name) {
  const val value = PropertyOf(object, name);
  return value.isString() ? value.as<std::string>() : std::string();
}

val FieldsObject(MemoryFields& fields) {
  val out = val::object();
  out.set("q", fields.q.Text());
  out.set("k", fields.k.Text());
  out.set("result", fields.result.Text());
  out.set("resultVisible", fields.result.Visible());
  return out;
}

// The path of the last calculation that ended with a result.
std::optional<SumPath> last_path;

val Calculate(val input, val callbacks) {
  last_path.reset();
  const val on_fields = PropertyOf(callbacks, "onFields");
  const val on_progress = PropertyOf(callbacks, "onProgress");

  MemoryFields fields(TextOf(input, "q"), TextOf(input, "k"));
  fields.result.SetText(TextOf(input, "result"));
  fields.result.SetVisible(PropertyOf(input, "resultVisible").isTrue());
  ResultField result(fields.result);
  std::string description;
  std::string error;
  try {
    const SeriesInput series = PrepareCalculation({fields.q, fields.k, result.ForCommand()});
    if (on_fields.typeOf().as<std::string>() == "function") on_fields(FieldsObject(fields));
    ProgressReport progress(series, on_progress, result);
    const EvaluatedSeries evaluated = [&] {
      try {
        return EvaluateRounded(series, &progress);
      } catch (...) {
        result.Reveal();  // the command showed the field before it evaluated
        throw;
      }
    }();
    ShowResult({fields.q, fields.k, result.ForCommand()}, evaluated.rounded);
    result.Reveal();
    description = LimitDescription(series, evaluated.evaluation.sum);
    last_path = evaluated.path;
  } catch (...) {
    error = CurrentBoxText();
  }
  val out = FieldsObject(fields);
  out.set("description", description);
  out.set("error", error);
  return out;
}

template <typename T, typename Convert>
val ArrayOf(const std::vector<T>& items, Convert convert) {
  val out = val::array();
  for (const T& item : items) out.call<void>("push", convert(item));
  return out;
}

val PlotObject(const PathPlot& plot) {
  val out = val::object();
  out.set("width", std::to_string(kPlotWidth));
  out.set("height", std::to_string(kPlotHeight));
  out.set("left", plot.left);
  out.set("top", plot.top);
  out.set("right", plot.right);
  out.set("bottom", plot.bottom);
  out.set("middleX", plot.middle_x);
  out.set("middleY", plot.middle_y);
  const auto tick = [](const PlotTick& tick) {
    val out = val::object();
    out.set("at", tick.at);
    out.set("label", tick.label);
    return out;
  };
  out.set("xTicks", ArrayOf(plot.x_ticks, tick));
  out.set("yTicks", ArrayOf(plot.y_ticks, tick));
  out.set("lines", ArrayOf(plot.lines, [](const PlotLine& line) {
            val out = val::object();
            out.set("name", line.name);
            out.set("points", line.points);
            return out;
          }));
  out.set("marks", ArrayOf(plot.marks, [](const PlotMark& mark) {
            val out = val::object();
            out.set("name", mark.name);
            out.set("x", mark.x);
            return out;
          }));
  out.set("title", std::string(kPlotTitle));
  out.set("xTitle", std::string(kPlotXTitle));
  out.set("yTitle", std::string(kPlotYTitle));
  return out;
}

// The view of the last result's path, every number a text: null when the last calculation
// ended without a result. Computes the exact partial sums now, so call it in the worker.
val PathOfLastResult() {
  if (!last_path) return val::null();
  const SumPath& path = *last_path;
  const PathAnalysis analysis = AnalysePath(path);
  val out = val::object();
  out.set("title", std::string(kSumPathTitle));
  out.set("summary", PathSummary(path, analysis));
  out.set("columns", ArrayOf(std::vector<const char*>(kPathColumns.begin(), kPathColumns.end()),
                             [](const char* title) { return std::string(title); }));
  out.set("rows", ArrayOf(analysis.rows, [](const PathRow& row) {
            val cells = val::array();
            cells.call<void>("push", std::to_string(row.n));
            cells.call<void>("push", row.has_sum ? WriteRealGeneral(row.sum) : std::string());
            cells.call<void>("push", WriteRealGeneral(row.exact));
            cells.call<void>("push",
                             row.has_sum ? MagnitudeText(row.rounding_error) : std::string());
            cells.call<void>("push", MagnitudeText(row.truncation_error));
            val out = val::object();
            out.set("cells", cells);
            // The bits, for whoever needs more than 15 digits.
            out.set("sumBits", row.has_sum ? HexForm(row.sum) : std::string());
            out.set("exactBits", HexForm(row.exact));
            return out;
          }));
  out.set("plot", PlotObject(LayOutPathPlot(path, analysis)));
  out.set("plotDescription", PlotDescription(analysis));
  return out;
}

std::string SetSeparator(const std::string& radix) {
  return std::string(1, SetDecimalSeparator(radix));
}

}  // namespace
}  // namespace vadevuz

EMSCRIPTEN_BINDINGS(vadevuz_core) {
  // calculate(fields[, callbacks]) of calculate.js calls it.
  emscripten::function("calculateFields", &vadevuz::Calculate);
  emscripten::function("setDecimalSeparator", &vadevuz::SetSeparator);
  emscripten::function("pathOfLastResult", &vadevuz::PathOfLastResult);
  emscripten::constant("interruptedText", std::string(vadevuz::kInterruptedText));
}
