#pragma once
// The texts of a long evaluation's progress, in the words of each face: Italian for the window's
// and the page's result field, English for the command line's progress line.

#include <cstdint>
#include <optional>
#include <string>

#include "series/evaluation/progress.h"

namespace vadevuz {

// A rounded duration in Italian: "7 s", "40 s", "3 min", "1 ora", "2 ore", "1 giorno",
// "5 giorni", "1 anno", "300 anni"; past 999 years "oltre 999 anni".
std::string ItalianDuration(const RoundedDuration& duration);

// The longest duration written with its amount in Italian.
inline constexpr std::uint64_t kMostYearsWritten = 999;

// A rounded duration in English: "40 s", "3 min", "1 hour", "2 hours", "5 days", "300 years".
std::string EnglishDuration(const RoundedDuration& duration);

// "Calcolo in corso... 40%", and once the time left is known the shorter "40%, ancora 3 min",
// which fits the result field with every time left ("40%, ancora oltre 999 anni" too).
std::string ProgressText(int percent, const std::optional<RoundedDuration>& left);

// The command line's "vadevuz-calc: 12% of about 217296041 terms", and once the time left is
// known with ", about 3 min left".
std::string TerminalProgressText(int percent, std::uint64_t estimated_terms,
                                 const std::optional<RoundedDuration>& left);

// What the result field says after its evaluation was stopped.
inline constexpr auto kInterruptedText = "Calcolo interrotto";

}  // namespace vadevuz
