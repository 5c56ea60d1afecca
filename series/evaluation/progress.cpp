/*
 * Turns a count of finished terms and the elapsed time into a percentage and a coarse time left.
 * The estimate assumes that the remaining terms go at the average speed so far, and the seconds it
 * gives are then rounded to a single unit.
 */
#include "series/evaluation/progress.h"

#include <algorithm>
#include <cmath>

namespace vadevuz {
namespace {

constexpr double kMinute = 60.0;
constexpr double kHour = 60.0 * kMinute;
constexpr double kDay = 24.0 * kHour;
constexpr double kYear = 365.25 * kDay;

// `value` rounded to a whole number, to two significant digits from 100 on.
std::uint64_t RoundAmount(double value) {
  if (value < 100.0) return static_cast<std::uint64_t>(std::max(1.0, std::round(value)));
  // The power of ten that leaves two digits: 1234 gives a step of 100 and so 1200.
  const double step = std::pow(10.0, std::floor(std::log10(value)) - 1.0);
  const double rounded = std::round(value / step) * step;
  constexpr double kLargest = 1e18;  // far beyond any sum; keeps the cast defined
  return static_cast<std::uint64_t>(std::min(rounded, kLargest));
}

}  // namespace

int PercentDone(std::uint64_t done, std::uint64_t estimate) {
  if (estimate == 0) return 0;
  const double fraction = static_cast<double>(done) / static_cast<double>(estimate);
  return static_cast<int>(std::clamp(fraction * 100.0, 0.0, 99.0));
}

RoundedDuration RoundDuration(double seconds) {
  // The negated test catches NaN as well as negative values.
  if (!(seconds >= 0.0)) seconds = 0.0;
  // Each unit is used until its rounded amount would reach the next unit.
  if (seconds < 9.5) return {RoundAmount(seconds), TimeUnit::Seconds};
  // Whole tens of seconds: 47 gives 5 * 10 = 50, and stopping at 55 keeps 60 seconds from
  // appearing.
  if (seconds < 55.0) return {RoundAmount(seconds / 10.0) * 10, TimeUnit::Seconds};
  if (seconds < 59.5 * kMinute) return {RoundAmount(seconds / kMinute), TimeUnit::Minutes};
  if (seconds < 23.5 * kHour) return {RoundAmount(seconds / kHour), TimeUnit::Hours};
  if (seconds < 364.5 * kDay) return {RoundAmount(seconds / kDay), TimeUnit::Days};
  return {RoundAmount(seconds / kYear), TimeUnit::Years};
}

double SecondsLeft(std::uint64_t done, std::uint64_t estimate, double elapsed_seconds) {
  const double rate = static_cast<double>(done) / elapsed_seconds;
  // The unsigned subtraction would wrap once done passes the estimate, so nothing is left from
  // there on.
  const double left = estimate > done ? static_cast<double>(estimate - done) : 0.0;
  return left / rate;
}

std::optional<RoundedDuration> TimeLeft(std::uint64_t done, std::uint64_t estimate,
                                        double elapsed_seconds) {
  // With done at 0 the rate would be 0 and the division meaningless.
  if (done == 0 || !(elapsed_seconds >= kTimeLeftDelaySeconds)) return std::nullopt;
  return RoundDuration(SecondsLeft(done, estimate, elapsed_seconds));
}

}  // namespace vadevuz
