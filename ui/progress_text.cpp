/*
 * Puts a rounded duration and a percentage into the Italian words shown during an evaluation.
 */
#include "ui/progress_text.h"

namespace vadevuz {

QString ItalianDuration(const RoundedDuration& duration) {
  // Exactly kMostYearsWritten is still written as a number; only more becomes "oltre".
  if (duration.unit == TimeUnit::Years && duration.amount > kMostYearsWritten)
    return QStringLiteral("oltre %1 anni").arg(kMostYearsWritten);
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
  return QStringLiteral("%1 %2").arg(duration.amount).arg(QLatin1String(unit));
}

// Only %1 and %2 are replaced, so the bare percent sign stays: 40 with 3 minutes left gives "40%,
// ancora 3 min".
QString ProgressText(int percent, const std::optional<RoundedDuration>& left) {
  if (!left) return QStringLiteral("Calcolo in corso... %1%").arg(percent);
  return QStringLiteral("%1%, ancora %2").arg(percent).arg(ItalianDuration(*left));
}

}  // namespace vadevuz
