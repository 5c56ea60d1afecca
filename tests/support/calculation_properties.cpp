#include <cmath>
#include <optional>

#include "base/errors.h"
#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "numtext/read_integer.h"
#include "numtext/read_real.h"
#include "series/calculation_command.h"
#include "series/memory_field.h"
#include "tests/support/properties.h"
#include "tests/support/properties_internal.h"

namespace vadevuz::properties {
namespace {

// Stops a summation once it has summed `max_terms` terms (checked every few hundred terms).
class TermLimit final : public SummationObserver {
 public:
  explicit TermLimit(std::uint64_t max_terms) : max_terms_(max_terms) {}
  bool KeepGoing(std::uint64_t terms) override { return terms < max_terms_; }

 private:
  std::uint64_t max_terms_;
};

std::optional<long double> RealOf(const std::string& text) {
  try {
    return ReadReal(text);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

std::optional<std::int32_t> IntegerOf(const std::string& text) {
  try {
    return ReadInteger(text);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

bool InQRange(const std::optional<long double>& q) { return q && *q > -1.0L && *q < 1.0L; }
bool InKRange(const std::optional<std::int32_t>& k) { return k && *k >= 0 && *k <= 10; }

// How far the five-decimal rounding may move s: half a unit of the fifth decimal, plus the
// rounding of s * 100000 + 10^19 (coarser than one unit for huge sums) and of the scalings.
long double RoundingTolerance(long double s) {
  const long double scaled = std::fabs(s) * 100000.0L;
  return (0.5L + (scaled + 1e19L) * 0x1p-64L) * 1e-5L * 1.001L + std::fabs(s) * 0x1p-60L;
}

}  // namespace

std::string CheckCalculation(std::string_view q, std::string_view k, char separator,
                             std::uint64_t max_terms) {
  const ScopedStartupEnvironment environment;
  const ScopedDecimalSeparator chosen(separator);
  MemoryFields fields{std::string(q), std::string(k)};
  TermLimit limit(max_terms);
  const std::string call =
      "the command on q " + Printable(q) + ", k " + Printable(k) + " with '" + separator + "'";

  std::optional<CalculationOutcome> outcome;
  std::string error;
  bool interrupted = false;
  try {
    outcome = RunCalculationCommand({fields.q, fields.k, fields.result}, &limit);
  } catch (const EConvertError& e) {
    error = e.Message();
  } catch (const EvaluationInterrupted&) {
    interrupted = true;
  } catch (const Exception& e) {
    return call + " raised " + e.KindName() + " \"" + e.Message() + "\"";
  }
  const bool faults_clear = (fpu::StatusWord() & fpu::kFaultFlags) == 0 &&
                            fpu::ControlWord() == fpu::kHardwareControlWord;
  if (!faults_clear) return call + " left a fault raised or the control word changed";

  const std::string q_after = fields.q.Text();
  const std::string k_after = fields.k.Text();
  const std::string seen = call + " left q " + Printable(q_after) + ", k " + Printable(k_after);
  const std::string sep(1, separator);
  if (q_after != q && q_after != "0" + sep + "001" && q_after != "0" + sep + "5" &&
      q_after != "-0" + sep + "5")
    return seen + ": q is neither the typed text nor a substitute";
  if (k_after != k && k_after != "0" && k_after != "10")
    return seen + ": k is neither the typed text nor a substitute";
  if (!q.empty() && q != "0" && InQRange(RealOf(std::string(q))) && q_after != q)
    return seen + ": a q within range was replaced";

  if (!error.empty()) {
    const bool q_refused = error == ExpectedRealRefusal(q_after) && !RealOf(q_after);
    const bool k_refused = error == ExpectedIntegerRefusal(k_after) && !IntegerOf(k_after);
    if (!q_refused && !k_refused) return seen + " and the error \"" + error + "\"";
    if (q_refused && k_after != k) return seen + ": k was replaced before q was read";
    return {};
  }

  const std::optional<long double> q_value = RealOf(q_after);
  const std::optional<std::int32_t> k_value = IntegerOf(k_after);
  if (!InQRange(q_value) || !InKRange(k_value)) return seen + ": the texts read out of range";
  if (InKRange(IntegerOf(std::string(k))) && k_after != k)
    return seen + ": a k within range was replaced";
  if (interrupted) return {};

  if (outcome->input.q != *q_value || outcome->input.k != *k_value)
    return seen + " but summed other values";
  if (!fields.result.Visible()) return seen + " with the result field hidden";
  const long double sum = outcome->evaluated.evaluation.sum;
  const long double rounded = outcome->evaluated.rounded;
  if (!(std::fabs(rounded - sum) <= RoundingTolerance(sum)))
    return seen + ": " + Hex(sum) + " rounded to " + Hex(rounded);

  const std::string result = fields.result.Text();
  const std::string prefix = "S(k)= ";
  if (result.compare(0, prefix.size(), prefix) != 0 || result.size() > prefix.size() + 23)
    return seen + " and the result " + Printable(result);
  const std::optional<long double> shown = RealOf(result.substr(prefix.size()));
  const long double unit =
      rounded == 0.0L ? 0.0L : std::pow(10.0L, std::floor(std::log10(std::fabs(rounded))) - 14);
  if (!shown || !(std::fabs(*shown - rounded) <= unit))
    return seen + " and the result " + Printable(result) + " for " + Hex(rounded);
  return {};
}

}  // namespace vadevuz::properties
