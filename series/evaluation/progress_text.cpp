/*
 * Builds the progress texts from a percentage and an optional rounded time left. Both languages
 * share one formatter, DurationIn, and differ in the word table they hand it; the Italian path
 * also caps the years before formatting.
 */
#include "series/evaluation/progress_text.h"

#include <cstddef>

namespace vadevuz {
namespace {

// The words of one language for the units of a rounded duration, in TimeUnit's order.
struct UnitWords {
  const char* one;
  const char* more;
};
using DurationWords = UnitWords[5];

constexpr DurationWords kItalianUnits = {
    {"s", "s"}, {"min", "min"}, {"ora", "ore"}, {"giorno", "giorni"}, {"anno", "anni"}};
constexpr DurationWords kEnglishUnits = {
    {"s", "s"}, {"min", "min"}, {"hour", "hours"}, {"day", "days"}, {"year", "years"}};

std::string DurationIn(const DurationWords& words, const RoundedDuration& duration) {
  // The enum's value is the index, so a new or moved TimeUnit needs the same change in both
  // tables: Hours is 2, which gives "ora" or "ore".
  const UnitWords& unit = words[static_cast<std::size_t>(duration.unit)];
  // Only an amount of exactly 1 takes the singular; 0 takes the plural.
  return std::to_string(duration.amount) + " " + (duration.amount == 1 ? unit.one : unit.more);
}

}  // namespace

std::string ItalianDuration(const RoundedDuration& duration) {
  // The cap keeps the text's length bounded: 999 years stay "999 anni", 1200 become "oltre 999
  // anni".
  if (duration.unit == TimeUnit::Years && duration.amount > kMostYearsWritten)
    return "oltre " + DurationIn(kItalianUnits, {kMostYearsWritten, TimeUnit::Years});
  return DurationIn(kItalianUnits, duration);
}

std::string EnglishDuration(const RoundedDuration& duration) {
  return DurationIn(kEnglishUnits, duration);
}

std::string ProgressText(int percent, const std::optional<RoundedDuration>& left) {
  if (!left) return "Calcolo in corso... " + std::to_string(percent) + "%";
  return std::to_string(percent) + "%, ancora " + ItalianDuration(*left);
}

std::string TerminalProgressText(int percent, std::uint64_t estimated_terms,
                                 const std::optional<RoundedDuration>& left) {
  std::string text = "vadevuz-calc: " + std::to_string(percent) + "% of about " +
                     std::to_string(estimated_terms) + " terms";
  if (left) text += ", about " + EnglishDuration(*left) + " left";
  return text;
}

}  // namespace vadevuz
