#pragma once
// The result field's texts while a long evaluation runs.

#include <optional>
#include <string>

#include "series/evaluation/progress.h"

namespace vadevuz {

// A rounded duration in Italian: "7 s", "40 s", "3 min", "1 ora", "2 ore", "1 giorno",
// "5 giorni", "1 anno", "300 anni"; past 999 years "oltre 999 anni".
std::string ItalianDuration(const RoundedDuration& duration);

// The longest duration written with its amount.
inline constexpr std::uint64_t kMostYearsWritten = 999;

// "Calcolo in corso... 40%", and once the time left is known the shorter "40%, ancora 3 min",
// which fits the result field with every time left ("40%, ancora oltre 999 anni" too).
std::string ProgressText(int percent, const std::optional<RoundedDuration>& left);

// What the result field says after its evaluation was stopped.
inline constexpr auto kInterruptedText = "Calcolo interrotto";

}  // namespace vadevuz
