/*
 * Builds Italian sentences from a recorded sum path and its error analysis. PathSummary branches
 * on whether the sum came from the closed form, since then no term is added and the remarks on
 * settling, correct digits and rounding drop out. The plot's description rests on ErrorsCrossText,
 * whose empty result means that no row with a sum has a rounding error above its truncation error.
 */
#include "series/command/path_summary.h"

#include <algorithm>
#include <cmath>

#include "numtext/decimal_separator.h"
#include "numtext/write_real_general.h"
#include "series/command/limit_description.h"

namespace vadevuz {
namespace {

// |value| as a magnitude of ten: larger exponent, then larger mantissa.
bool Exceeds(const DecimalMagnitude& a, const DecimalMagnitude& b) {
  // Zeros are settled first, by their sign, and a zero exceeds nothing, not even another zero.
  // Otherwise the sign plays no part: 2e-05 exceeds 9e-06 by its exponent alone.
  if (a.sign == 0) return false;
  if (b.sign == 0) return true;
  return a.exponent != b.exponent ? a.exponent > b.exponent : a.mantissa > b.mantissa;
}

}  // namespace

std::string MagnitudeText(const DecimalMagnitude& value) {
  std::string text = value.Text();
  std::replace(text.begin(), text.end(), '.', LocaleDecimalSeparator());
  return text;
}

std::string PathSummary(const SumPath& path, const PathAnalysis& analysis) {
  std::string text =
      "q = " + WriteRealGeneral(path.q) + ", k = " + std::to_string(path.k) + ", come letti.\n";
  const std::string loop_end = std::to_string(path.loop_end);
  if (path.closed_form) {
    text +=
        "Per k = 0 il risultato è la forma chiusa 1 / (1 - q): nessun termine viene sommato, e "
        "la tabella mostra solo le somme parziali esatte fino al termine n. " +
        loop_end + ", dove il ciclo finirebbe.\n";
  } else {
    text += "Il ciclo finisce al termine n. " + loop_end +
            (path.loop_end_estimated ? " (stima)" : "") + ", il primo minore di 1e-11; ";
    // An index of 0 stands for a sum that never settled before the loop's end.
    if (path.settled_index != 0) {
      text += "la somma si è fermata prima, al termine n. " + std::to_string(path.settled_index) +
              ", perché da lì nessun termine poteva più cambiarla.\n";
    } else {
      text += "la somma lo ha percorso fino in fondo.\n";
    }
  }
  // Needs at least one recorded point, because back() on an empty list is undefined.
  std::string limit = LimitDescription({path.k, path.q}, path.points.back().sum);
  // Keeps only the exact value for the closed form; the line break goes too, so the replacement
  // below then finds nothing to join.
  if (path.closed_form) limit = limit.substr(0, limit.find('\n'));
  if (const std::size_t line_break = limit.find('\n'); line_break != std::string::npos) {
    limit.replace(line_break, 1, "; ");
  }
  text += limit + (path.closed_form ? ".\n" : ";\n");
  text += "numero di condizionamento " + MagnitudeText(analysis.condition_number);
  if (!path.closed_form) {
    text += ": gli arrotondamenti possono spostare la somma fino a circa " +
            MagnitudeText(analysis.rounding_bound) + " volte il valore della serie";
  }
  return text + ".";
}

std::string ErrorsCrossText(const PathAnalysis& analysis) {
  for (const PathRow& row : analysis.rows) {
    // Strictly greater, so equal errors do not count as a crossing; the first row that passes ends
    // the search.
    if (row.has_sum && Exceeds(row.rounding_error, row.truncation_error)) {
      return "L'errore di arrotondamento supera quello di troncamento dal termine n. " +
             std::to_string(row.n) + ".";
    }
  }
  return {};
}

std::string PlotDescription(const PathAnalysis& analysis) {
  const std::string cross = ErrorsCrossText(analysis);
  return cross.empty() ? "L'errore di arrotondamento resta sotto quello di troncamento." : cross;
}

std::string SettledMarkText(std::uint64_t n) {
  return "Somma ferma (n = " + std::to_string(n) + ")";
}

std::string LoopEndMarkText(std::uint64_t n) {
  return "Fine del ciclo (n = " + std::to_string(n) + ")";
}

}  // namespace vadevuz
