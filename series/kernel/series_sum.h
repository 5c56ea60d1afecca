#pragma once

// The series S(k) = sum over n >= 1 of n^k * q^(n-1), in extended arithmetic.

#include <cstdint>

#include "base/extended.h"
#include "series/kernel/summation.h"

namespace vadevuz {

// How a summation is carried out. Every plan gives the same sum, bit for bit; they differ in
// the work done and in the term count reported.
enum class SummationPlan {
  // Ends as soon as no later term can change the sum (tested on one grid of indices,
  // kSettledGridTerms apart); forms the terms of a long sum on the processors the process may
  // use, in the layout measured fastest for its k (see parallel_summation.cpp). The program's
  // own plan.
  Fast,
  // Ends like Fast, on the calling thread only.
  OneThread,
  // The specified loop to its end (the first term below kStopThreshold), on the calling
  // thread: for checking.
  Full,
};

// k = 0: 1 / (1 - q). k >= 1: the terms p * r with p = n^k recomputed from 1 by k
// multiplications and r = q^(n-1) carried over from the previous term (the same bits as
// recomputing it), added until the first term with |term| < kStopThreshold, which is still
// added. Every step rounded to extended, in the caller's environment (round to nearest, 64-bit
// significands). Callers pass 0 <= k <= 10 and -1 < q < 1; the summation only ends for |q| < 1.
// Raises EZeroDivide, EOverflow or EInvalidOp (environment reset first) when the arithmetic
// faults, the same kind with every plan; a fault ends the summation within a block of terms.
// Threads started for the summation are joined before it returns or throws. `threads` (1 to
// kMaxThreads) sets how many threads Fast runs a long sum on; 0, the default, leaves it to the
// processors the process may use. Neither changes any bit of the result nor its count.
SeriesEvaluation EvaluateSeries(std::int32_t k, Extended q, SummationObserver* observer = nullptr,
                                SummationPlan plan = SummationPlan::Fast, unsigned threads = 0);

// The value of the series, as EvaluateSeries.
Extended SeriesSum(std::int32_t k, Extended q);

}  // namespace vadevuz
