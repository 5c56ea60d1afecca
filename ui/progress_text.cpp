#include "ui/progress_text.h"

namespace vadevuz {

QString ItalianDuration(const RoundedDuration& duration) {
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

QString ProgressText(int percent, const std::optional<RoundedDuration>& left) {
  QString text = QStringLiteral("Calcolo in corso... %1%").arg(percent);
  if (left) text += QStringLiteral(" (ancora circa %1)").arg(ItalianDuration(*left));
  return text;
}

}  // namespace vadevuz
