/*
 * Sets the exact limit of the series beside the computed sum and words their agreement;
 * PathSummary relies on the single line break between the two statements.
 */
#include "series/command/limit_description.h"

#include "numtext/write_real_general.h"
#include "series/kernel/correct_digits.h"
#include "series/kernel/series_limit.h"

namespace vadevuz {

std::string LimitDescription(const SeriesInput& input, Extended sum) {
  const Extended limit = SeriesLimit(input.k, input.q);
  const int digits = CorrectDigits(sum, limit);
  std::string text = "Valore esatto della serie: " + WriteRealGeneral(limit) + '\n';
  if (digits == 0) return text + kNoCorrectDigitText;
  return text + "Cifre corrette della somma: " + std::to_string(digits);
}

}  // namespace vadevuz
