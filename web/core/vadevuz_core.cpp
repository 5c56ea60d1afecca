// The calculation module of the web page: "Calcola" on the page's three fields, run by the
// same command as the window's, through in-memory fields wired as the window wires its own.
// The page calls it in a Web Worker; see README.md beside this file for the interface.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "base/current_error.h"
#include "numtext/decimal_separator.h"
#include "series/command/calculation_command.h"
#include "series/command/deferred_show_field.h"
#include "series/command/limit_description.h"
#include "series/command/memory_field.h"
#include "series/evaluation/progress_reporter.h"
#include "series/evaluation/progress_text.h"
#include "series/kernel/summation.h"
#include "series/kernel/term_estimate.h"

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

val Calculate(val input, val callbacks) {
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
  } catch (...) {
    error = CurrentBoxText();
  }
  val out = FieldsObject(fields);
  out.set("description", description);
  out.set("error", error);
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
  emscripten::constant("interruptedText", std::string(vadevuz::kInterruptedText));
}
