#pragma once
// The path of the sum in words and table cells, in Italian, as the window shows it.

#include <array>
#include <cstdint>
#include <string>

#include "series/kernel/exact_path.h"
#include "series/kernel/sum_path.h"

namespace vadevuz {

// Three significant digits with the current decimal separator: "1,23e-05".
std::string MagnitudeText(const DecimalMagnitude& value);

// A few sentences a student can read: q and k as read, where the loop ends and where the sum
// settled, the exact value and the correct digits, the condition number and the bound on the
// rounding error it implies.
std::string PathSummary(const SumPath& path, const PathAnalysis& analysis);

// The view's texts, the same in the window and on the page.
inline constexpr auto kSumPathTitle = "Andamento della somma";
inline constexpr std::array<const char*, 5> kPathColumns = {
    "n", "Somma del programma", "Somma parziale esatta", "Errore di arrotondamento",
    "Errore di troncamento"};
inline constexpr auto kPlotTitle = "Errori relativi rispetto al valore della serie";
inline constexpr auto kPlotXTitle = "n";
inline constexpr auto kPlotYTitle = "errore relativo";
// The plot's marks of where the sum settled and where the loop ends.
std::string SettledMarkText(std::uint64_t n);
std::string LoopEndMarkText(std::uint64_t n);

// Where the rounding error first outgrows the truncation error, for a text alternative of the
// plot: "" when it never does.
std::string ErrorsCrossText(const PathAnalysis& analysis);
// The plot's text alternative: ErrorsCrossText, or that the rounding error stays below.
std::string PlotDescription(const PathAnalysis& analysis);

}  // namespace vadevuz
