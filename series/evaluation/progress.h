#pragma once
// How far a long summation has come and how long it still needs: for progress reports.

#include <cstdint>
#include <optional>

namespace vadevuz {

// `done` against `estimate` in whole percent, 0 to 99 (a summation is not done until it ends);
// 0 when the estimate is 0.
int PercentDone(std::uint64_t done, std::uint64_t estimate);

enum class TimeUnit { Seconds, Minutes, Hours, Days, Years };

// A duration rounded to what a person needs: 7 s, 40 s, 3 min, 2 hours, 5 days, 300 years.
struct RoundedDuration {
  std::uint64_t amount = 0;
  TimeUnit unit = TimeUnit::Seconds;
  bool operator==(const RoundedDuration&) const = default;
};

// `seconds` rounded: whole seconds below 10 s (at least 1), tens of seconds below a minute,
// then whole minutes, hours, days and years, two significant digits from 100 on.
RoundedDuration RoundDuration(double seconds);

// Summations shorter than this never show a time left.
inline constexpr double kTimeLeftDelaySeconds = 1.0;

// The seconds still needed to reach `estimate` terms when `done` terms (at least one) took
// `elapsed_seconds`, at the same rate: the one rate every time left is taken from.
double SecondsLeft(std::uint64_t done, std::uint64_t estimate, double elapsed_seconds);

// The time still needed to reach `estimate` terms when `done` terms took `elapsed_seconds`,
// rounded: RoundDuration(SecondsLeft(...)); nothing before kTimeLeftDelaySeconds or before any term
// is done.
std::optional<RoundedDuration> TimeLeft(std::uint64_t done, std::uint64_t estimate,
                                        double elapsed_seconds);

}  // namespace vadevuz
