/*
 * Carries the q and k texts through to a displayed sum. Out-of-range entries are corrected in the
 * fields themselves and the numbers are then read back, so what is summed is what the user sees.
 * The evaluation between reading and showing works on plain values and returns the unrounded sum
 * beside the rounded one.
 */
#include "series/command/calculation_command.h"

#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "numtext/read_integer.h"
#include "numtext/read_real.h"
#include "numtext/write_real_general.h"

namespace vadevuz {
namespace {

std::string WithSeparator(const char* whole, const char* fraction) {
  return std::string(whole) + LocaleDecimalSeparator() + fraction;
}

}  // namespace

std::string DefaultQText() { return WithSeparator("0", "001"); }
std::string UpperQText() { return WithSeparator("0", "5"); }
std::string LowerQText() { return WithSeparator("-0", "5"); }

SeriesInput PrepareCalculation(const CalculationFields& fields) {
  if (fields.q.Text().empty() || fields.q.Text() == "0") fields.q.SetText(DefaultQText());

  const Extended x = ReadReal(fields.q.Text());
  if (x >= 1.0_ext) fields.q.SetText(UpperQText());
  if (x <= -1.0_ext) fields.q.SetText(LowerQText());

  if (fields.k.Text().empty()) fields.k.SetText(kDefaultKText);
  const std::int32_t i = ReadInteger(fields.k.Text());
  if (i > 10) fields.k.SetText(kUpperKText);
  if (i < 0) fields.k.SetText(kDefaultKText);

  SeriesInput input;
  input.q = ReadReal(fields.q.Text());
  input.k = ReadInteger(fields.k.Text());
  // Shown after the last change to q and k: with fields wired as in MemoryFields, a changed text
  // hides the result and would undo an earlier show.
  fields.result.SetVisible(true);
  return input;
}

Extended RoundToFiveDecimals(Extended s) {
  Extended v = s * kRoundingScale;
  // Near 1e19 neighbouring extended values lie 1 apart, so this addition rounds away the fraction
  // and the next step recovers a whole number: 1.2345678 gives 123456.78, then 123457, finally
  // 1.23457. Merging the two steps would lose the rounding.
  v += kRoundingShift;
  v -= kRoundingShift;
  const Extended r = v * kRoundingUnscale;
  fpu::CheckFaults(r);
  return r;
}

std::string ResultText(Extended rounded) { return "S(k)= " + WriteRealGeneral(rounded); }

void ShowResult(const CalculationFields& fields, Extended rounded) {
  fields.result.SetText(ResultText(rounded));
}

EvaluatedSeries EvaluateRounded(const SeriesInput& input, SummationObserver* observer,
                                SummationPlan plan, unsigned threads) {
  EvaluatedSeries evaluated;
  PathRecorder recorder(observer);
  evaluated.evaluation = EvaluateSeries(input.k, input.q, &recorder, plan, threads);
  evaluated.path = recorder.Finish(input.k, input.q, evaluated.evaluation);
  evaluated.rounded = RoundToFiveDecimals(evaluated.evaluation.sum);
  return evaluated;
}

CalculationOutcome RunCalculationCommand(const CalculationFields& fields,
                                         const CommandSettings& settings) {
  CalculationOutcome outcome;
  outcome.input = PrepareCalculation(fields);
  SummationObserver* observer =
      settings.observer_for ? settings.observer_for(outcome.input) : nullptr;
  outcome.evaluated = EvaluateRounded(outcome.input, observer, settings.plan, settings.threads);
  ShowResult(fields, outcome.evaluated.rounded);
  return outcome;
}

}  // namespace vadevuz
