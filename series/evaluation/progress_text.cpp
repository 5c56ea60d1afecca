#include "series/evaluation/progress_text.h"

namespace vadevuz {

std::string ItalianDuration(const RoundedDuration& duration) {
  if (duration.unit == TimeUnit::Years && duration.amount > kMostYearsWritten)
    return "oltre " + std::to_string(kMostYearsWritten) + " anni";
  const bool one = duration.amount == 1;
  const char* unit = "s";
  switch (duration.unit) {
    case TimeUnit::Seconds:
      unit = "s";
      break;
    case TimeUnit::Minutes:
      unit = "min";
      break;
    case TimeUnit::Hours:
      unit = one ? "ora" : "ore";
      break;
    case TimeUnit::Days:
      unit = one ? "giorno" : "giorni";
      break;
    case TimeUnit::Years:
      unit = one ? "anno" : "anni";
      break;
  }
  return std::to_string(duration.amount) + " " + unit;
}

std::string ProgressText(int percent, const std::optional<RoundedDuration>& left) {
  if (!left) return "Calcolo in corso... " + std::to_string(percent) + "%";
  return std::to_string(percent) + "%, ancora " + ItalianDuration(*left);
}

}  // namespace vadevuz
