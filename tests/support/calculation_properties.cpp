#include <cmath>
#include <optional>

#include "base/errors.h"
#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "numtext/write_real_general.h"
#include "series/command/calculation_command.h"
#include "series/command/memory_field.h"
#include "series/kernel/series_sum.h"
#include "tests/support/bits.h"
#include "tests/support/c_library_oracle.h"
#include "tests/support/properties.h"
#include "tests/support/properties_internal.h"

namespace vadevuz::properties {

using test_support::HexText;
namespace {

using test_support::BitsOf;
using test_support::FromBits;
using test_support::SameBits;

// Stops a summation once it has summed `max_terms` terms (checked every few hundred terms).
class TermLimit final : public SummationObserver {
 public:
  explicit TermLimit(std::uint64_t max_terms) : max_terms_(max_terms) {}
  bool KeepGoing(std::uint64_t terms) override { return terms < max_terms_; }

 private:
  std::uint64_t max_terms_;
};

// What the command must do with the typed texts, step by step from the rules for the
// substitutes and the readers' syntax, not from the command's code.
struct ExpectedCommand {
  std::string q_text;  // the fields as the command leaves them
  std::string k_text;
  std::string error;  // the EConvertError's message, empty when the command gets through
  Extended q = 0.0_ext;
  std::int32_t k = 0;
  std::string violation;  // a reader that breaks its own property on the way
};

ExpectedCommand ExpectCommand(std::string_view q_typed, std::string_view k_typed, char separator) {
  const std::string sep(1, separator);
  ExpectedCommand expected;
  expected.q_text = q_typed;
  expected.k_text = k_typed;
  const auto read_q = [&]() -> std::optional<Extended> {
    const RealReading reading = ExpectedRealReading(expected.q_text, separator);
    if (!reading.violation.empty()) expected.violation = reading.violation;
    if (!reading.value) expected.error = ExpectedRealRefusal(expected.q_text);
    return reading.value;
  };
  const auto read_k = [&]() -> std::optional<std::int32_t> {
    const std::optional<std::int32_t> value = IntegerOfText(expected.k_text);
    if (!value) expected.error = ExpectedIntegerRefusal(expected.k_text);
    return value;
  };

  if (expected.q_text.empty() || expected.q_text == "0") expected.q_text = "0" + sep + "001";
  const std::optional<Extended> x = read_q();
  if (!x) return expected;
  if (*x >= 1.0_ext) expected.q_text = "0" + sep + "5";
  if (*x <= -1.0_ext) expected.q_text = "-0" + sep + "5";

  if (expected.k_text.empty()) expected.k_text = "0";
  const std::optional<std::int32_t> i = read_k();
  if (!i) return expected;
  if (*i > 10) expected.k_text = "10";
  if (*i < 0) expected.k_text = "0";

  const std::optional<Extended> q = read_q();
  if (!q) return expected;
  const std::optional<std::int32_t> k = read_k();
  if (!k) return expected;
  expected.q = *q;
  expected.k = *k;
  return expected;
}

// The summation written out plainly, with q^(n-1) carried over from term to term and the threshold
// built from its bits; nothing when it needs more than `max_terms` terms.
std::optional<SeriesEvaluation> PlainSum(std::int32_t k, Extended q, std::uint64_t max_terms) {
  if (k == 0) return SeriesEvaluation{1.0_ext / (1.0_ext - q), 0};
  const Extended threshold = FromBits(0x3FDA, 0xAFEBFF0BCB24AAFFu);  // nearest to 1e-11
  Extended sum = 0.0_ext;
  Extended r = 1.0_ext;
  for (std::uint64_t n = 1; n <= max_terms; ++n) {
    Extended p = 1.0_ext;
    for (std::int32_t j = 0; j < k; ++j) p *= static_cast<Extended>(n);
    if (n > 1) r *= q;
    const Extended t = p * r;
    sum += t;
    if (fabs(t) < threshold) return SeriesEvaluation{sum, n};
  }
  return std::nullopt;
}

// Below this many units of the fifth decimal, adding and taking away 10^19 leaves the nearest
// whole number of units; above, a coarser grid.
constexpr Extended kExactRoundingUnits = 7.7e17_ext;

// How far the five-decimal rounding may move s on the coarser grid: half a unit of the fifth
// decimal, plus the rounding of s * 100000 + 10^19 and of the scalings.
Extended RoundingTolerance(Extended s) {
  const Extended scaled = fabs(s) * 100000.0_ext;
  return (0.5_ext + (scaled + 1e19_ext) * 0x1p-64_ext) * 0x1.4F8B588E368F0846p-17_ext /* 1e-5 */ *
             0x1.004189374BC6A7F0p+0_ext /* 1.001 */
         + fabs(s) * 0x1p-60_ext;
}

std::string HexOrNothing(const std::optional<SeriesEvaluation>& sum) {
  return sum ? HexText(sum->sum) + " after " + std::to_string(sum->terms) + " terms" : "nothing";
}

}  // namespace

std::string CheckCalculation(std::string_view q, std::string_view k, char separator,
                             std::uint64_t max_terms) {
  const std::string call =
      "the command on q " + Printable(q) + ", k " + Printable(k) + " with '" + separator + "'";
  const ExpectedCommand expected = ExpectCommand(q, k, separator);
  if (!expected.violation.empty()) return call + ": " + expected.violation;

  const ScopedStartupEnvironment environment;
  const ScopedDecimalSeparator chosen(separator);
  MemoryFields fields{std::string(q), std::string(k)};
  TermLimit limit(max_terms);
  std::optional<CalculationOutcome> outcome;
  std::string error;
  bool interrupted = false;
  try {
    outcome = RunCalculationCommand(
        {fields.q, fields.k, fields.result},
        {.observer_for = [&](const SeriesInput&) -> SummationObserver* { return &limit; }});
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

  const std::string seen =
      call + " left q " + Printable(fields.q.Text()) + ", k " + Printable(fields.k.Text());
  if (fields.q.Text() != expected.q_text || fields.k.Text() != expected.k_text)
    return seen + ", expected q " + Printable(expected.q_text) + ", k " +
           Printable(expected.k_text);
  if (error != expected.error)
    return seen + " with the error \"" + error + "\", expected \"" + expected.error + "\"";
  if (!error.empty()) {
    const bool changed = expected.q_text != q || expected.k_text != k;
    if (fields.result.Visible() == changed || !fields.result.Text().empty())
      return seen + ": the result field is not as the error left it";
    return {};
  }

  // The sum: the plain loop's, when it ends within max_terms; then the command, every plan and
  // the loop agree bit for bit.
  const std::optional<SeriesEvaluation> plain = PlainSum(expected.k, expected.q, max_terms);
  if (interrupted) {
    if (plain && plain->terms + kTermsPerCheck <= max_terms)
      return seen + ": stopped by the term limit, the loop ends after " +
             std::to_string(plain->terms) + " terms";
    return {};
  }
  if (!SameBits(outcome->input.q, expected.q) || outcome->input.k != expected.k)
    return seen + " but summed k " + std::to_string(outcome->input.k) + ", q " +
           HexText(outcome->input.q) + " instead of " + HexText(expected.q);
  if (!fields.result.Visible()) return seen + " with the result field hidden";
  const Extended sum = outcome->evaluated.evaluation.sum;
  if (plain) {
    const SeriesEvaluation full =
        EvaluateSeries(expected.k, expected.q, nullptr, SummationPlan::Full);
    const SeriesEvaluation fast = EvaluateSeries(expected.k, expected.q);
    if (!SameBits(sum, plain->sum) || !SameBits(full.sum, plain->sum) ||
        !SameBits(fast.sum, plain->sum) || full.terms != plain->terms)
      return seen + ": the command summed " + HexText(sum) + ", the Full plan " +
             HexText(full.sum) + " after " + std::to_string(full.terms) +
             " terms, the default plan " + HexText(fast.sum) + "; the loop gives " +
             HexOrNothing(plain);
  }

  // The rounding: the nearest whole number of units of the fifth decimal (ties to even) times
  // the extended value nearest to 1e-5, as long as the shift by 10^19 keeps whole units.
  const Extended rounded = outcome->evaluated.rounded;
  const Extended units = sum * 100000.0_ext;
  if (fabs(units) < kExactRoundingUnits) {
    const Extended unscale = FromBits(0x3FEE, 0xA7C5AC471B478423u);  // nearest to 1e-5
    const Extended whole_units =
        test_support::FromLongDouble(std::nearbyint(test_support::ToLongDouble(units)));
    const Extended expected_rounded = whole_units * unscale;
    if (!SameBits(rounded, expected_rounded))
      return seen + ": " + HexText(sum) + " rounded to " + HexText(rounded) + ", expected " +
             HexText(expected_rounded);
  } else if (!(fabs(rounded - sum) <= RoundingTolerance(sum))) {
    return seen + ": " + HexText(sum) + " rounded to " + HexText(rounded);
  }
  if (rounded == 0.0_ext && signbit(rounded)) return seen + ": the result is a negative zero";

  const std::string result = fields.result.Text();
  if (result != "S(k)= " + WriteRealGeneral(rounded))
    return seen + " and the result " + Printable(result) + " for " + HexText(rounded);
  const test_support::ExtendedBits bits = BitsOf(rounded);
  if (const std::string written =
          CheckWriteRealGeneral(bits.sign_exponent, bits.significand, separator);
      !written.empty())
    return seen + ": " + written;
  return {};
}

}  // namespace vadevuz::properties
