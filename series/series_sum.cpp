#include "series/series_sum.h"

#include <cmath>

#include "base/fpu_environment.h"

namespace vadevuz {

SeriesEvaluation EvaluateSeries(std::int32_t k, long double q, SummationObserver* observer,
                                SummationPlan /*plan*/) {
  if (k == 0) {
    const long double d = 1.0L - q;
    fpu::CheckFaults(d);
    const long double s = 1.0L / d;
    fpu::CheckFaults(s);
    return {s, 0};
  }

  // The first term is 1^k * q^0 = 1 exactly and never stops the summation.
  std::uint64_t n = 1;
  long double r = 1.0L;
  long double sum = 1.0L;
  for (;;) {
    for (int i = 0; i < kTermsPerCheck; ++i) {
      ++n;
      const long double index = static_cast<long double>(n);
      long double p = 1.0L;
      for (std::int32_t j = 0; j < k; ++j) p *= index;
      r *= q;
      const long double t = p * r;
      sum += t;
      if (std::fabs(t) < kStopThreshold) {
        fpu::CheckFaults(sum);
        return {sum, n};
      }
    }
    // An infinity or NaN never meets the stopping test, so this check also ends a faulted run.
    fpu::CheckFaults(sum);
    if (observer != nullptr && !observer->KeepGoing(n)) throw EvaluationInterrupted();
  }
}

long double SeriesSum(std::int32_t k, long double q) { return EvaluateSeries(k, q).sum; }

}  // namespace vadevuz
