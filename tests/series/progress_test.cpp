/*
 * Checks the arithmetic behind a progress report: the percentage done, a duration reduced to one
 * number and unit, and the time left, which extends the rate so far and comes back in that same
 * rounded form.
 */
#include "series/evaluation/progress.h"

#include <gtest/gtest.h>

namespace vadevuz {
namespace {

TEST(ProgressTest, PercentStaysBelowAHundredUntilTheEnd) {
  EXPECT_EQ(PercentDone(0, 1000), 0);
  EXPECT_EQ(PercentDone(9, 1000), 0);
  EXPECT_EQ(PercentDone(10, 1000), 1);
  // 50.5% gives 50, so fractions are dropped, not rounded to nearest.
  EXPECT_EQ(PercentDone(505, 1000), 50);
  EXPECT_EQ(PercentDone(999, 1000), 99);
  EXPECT_EQ(PercentDone(5000, 1000), 99);  // the estimate fell short
  EXPECT_EQ(PercentDone(5, 0), 0);
  // Multiplying 2^61 by 100 first would wrap in 64 bits and give 2 instead of 50.
  EXPECT_EQ(PercentDone(std::uint64_t{1} << 61, std::uint64_t{1} << 62), 50);
}

TEST(ProgressTest, DurationsAreRoundedToWhatAPersonNeeds) {
  using enum TimeUnit;
  // A value that rounds up to a full larger unit moves to that unit: 56 s would be 60 s in tens,
  // so 1 minute is expected.
  const struct {
    double seconds;
    RoundedDuration expected;
  } rows[] = {
      {0.0, {1, Seconds}},
      {0.4, {1, Seconds}},
      {7.4, {7, Seconds}},
      {9.6, {10, Seconds}},
      {42.0, {40, Seconds}},
      {54.9, {50, Seconds}},
      {56.0, {1, Minutes}},
      {3 * 60.0 + 20, {3, Minutes}},
      {59.4 * 60, {59, Minutes}},
      {59.6 * 60, {1, Hours}},
      {2 * 3600.0 + 10, {2, Hours}},
      {23.6 * 3600, {1, Days}},
      {5 * 86400.0, {5, Days}},
      {364.6 * 86400, {1, Years}},
      {300.4 * 365.25 * 86400, {300, Years}},
      {1234 * 365.25 * 86400, {1200, Years}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(RoundDuration(row.seconds), row.expected) << row.seconds << " s";
  }
}

TEST(ProgressTest, TimeLeftAtTheRateSoFar) {
  EXPECT_FALSE(TimeLeft(1000, 4000, 0.5));  // too early to tell
  EXPECT_FALSE(TimeLeft(0, 4000, 10.0));    // nothing done yet
  // 1000 terms in 10 s is 100 a second, so the remaining 3000 take 30 s.
  EXPECT_EQ(TimeLeft(1000, 4000, 10.0), (RoundedDuration{30, TimeUnit::Seconds}));
  EXPECT_EQ(TimeLeft(4000, 4000, 10.0), (RoundedDuration{1, TimeUnit::Seconds}));
  // 2^62 terms at a billion a second.
  EXPECT_EQ(TimeLeft(1'000'000'000, std::uint64_t{1} << 62, 1.0),
            (RoundedDuration{150, TimeUnit::Years}));
}

}  // namespace
}  // namespace vadevuz
