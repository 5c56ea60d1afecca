#pragma once
// The result field's texts while a long evaluation runs.

#include <QString>
#include <optional>

#include "series/evaluation/progress.h"

namespace vadevuz {

// A rounded duration in Italian: "7 s", "40 s", "3 min", "1 ora", "2 ore", "1 giorno",
// "5 giorni", "1 anno", "300 anni".
QString ItalianDuration(const RoundedDuration& duration);

// "Calcolo in corso... 40%", and once the time left is known
// "Calcolo in corso... 40% (ancora circa 3 min)".
QString ProgressText(int percent, const std::optional<RoundedDuration>& left);

// What the result field says after its evaluation was stopped.
inline constexpr auto kInterruptedText = "Calcolo interrotto";

}  // namespace vadevuz
