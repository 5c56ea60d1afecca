/*
 * Checks that a time left shown to a user drops at once when the estimate falls and rises only
 * after the longer estimate has held for a second. Scripted cases choose the seconds left, turn
 * them into counts of terms done and feed them in time order to one SteadyTimeLeft, whose answer
 * depends on the readings before. A recorded run then goes through both TimeLeft, which has no
 * memory, and SteadyTimeLeft. The two resulting series are scored for wavering and for closeness
 * to the real end.
 */
#include "series/evaluation/steady_time_left.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vadevuz {
namespace {

using enum TimeUnit;

// Large enough that rounding to whole terms in DoneFor barely moves the time left, even in the
// cases that run to 30 hours.
constexpr std::uint64_t kEstimate = 1'000'000'000'000;

// The terms done at `elapsed` seconds when the rate so far leaves `seconds_left` to go.
std::uint64_t DoneFor(double elapsed, double seconds_left) {
  // Inverts the estimate from the average rate. With 1 s elapsed and 24 s left, 1/25 of the terms
  // are done, 4e10, and the other 9.6e11 take 24 s at that rate.
  return static_cast<std::uint64_t>(
      std::llround(static_cast<double>(kEstimate) * elapsed / (elapsed + seconds_left)));
}

struct Reading {
  double elapsed;
  double seconds_left;  // what the rate so far gives
  // Empty when no time is to be shown yet, as before the first second.
  std::optional<RoundedDuration> shown;
};

TEST(SteadyTimeLeftTest, ShowsShorterTimesAtOnceAndLongerOnesOnlyWhenTheyHold) {
  const struct {
    const char* name;
    // Order matters, since each reading is judged against what the earlier ones left on show. In
    // the lapsing case the 26 s at 1.5 breaks the rise begun at 1.1, so 2.2 still shows 20 s and
    // the wait counts from 1.7 to 2.7.
    std::vector<Reading> readings;
  } cases[] = {
      {"nothing before a second",
       {{0.5, 20.0, std::nullopt}, {0.9, 40.0, std::nullopt}, {1.0, 24.0, {{20, Seconds}}}}},
      {"a shorter time at once",
       {{1.0, 26.0, {{30, Seconds}}}, {1.1, 24.0, {{20, Seconds}}}, {1.2, 7.2, {{7, Seconds}}}}},
      {"just past the edge of the rounding: held",
       {{1.0, 24.0, {{20, Seconds}}},
        {1.1, 26.0, {{20, Seconds}}},
        {1.5, 27.0, {{20, Seconds}}},
        {4.0, 27.0, {{20, Seconds}}}}},
      {"beyond the margin: shown after a second",
       {{1.0, 24.0, {{20, Seconds}}},
        {1.1, 30.0, {{20, Seconds}}},
        {1.6, 30.0, {{20, Seconds}}},
        {2.1, 31.0, {{30, Seconds}}}}},
      {"a rise that lapses starts its second again",
       {{1.0, 24.0, {{20, Seconds}}},
        {1.1, 30.0, {{20, Seconds}}},
        {1.5, 26.0, {{20, Seconds}}},
        {1.7, 30.0, {{20, Seconds}}},
        {2.2, 30.0, {{20, Seconds}}},
        {2.7, 30.0, {{30, Seconds}}}}},
      {"the rise shows the estimate's own rounding",
       {{1.0, 8.0, {{8, Seconds}}}, {1.2, 44.0, {{8, Seconds}}}, {2.2, 46.0, {{50, Seconds}}}}},
      {"into the next unit",
       {{1.0, 50.0, {{50, Seconds}}},
        {1.1, 70.0, {{50, Seconds}}},
        {2.1, 70.0, {{1, Minutes}}},
        {2.2, 52.0, {{50, Seconds}}}}},
      {"hours to days and back",
       {{1.0, 22.0 * 3600, {{22, Hours}}},
        {1.1, 30.0 * 3600, {{22, Hours}}},
        {2.2, 30.0 * 3600, {{1, Days}}},
        {2.3, 20.0 * 3600, {{20, Hours}}}}},
  };
  for (const auto& c : cases) {
    // A fresh object for each case, so that no shown time or pending rise carries over.
    SteadyTimeLeft time_left;
    for (const Reading& r : c.readings) {
      EXPECT_EQ(time_left.Update(DoneFor(r.elapsed, r.seconds_left), kEstimate, r.elapsed), r.shown)
          << c.name << ", at " << r.elapsed << " s";
    }
  }
}

TEST(SteadyTimeLeftTest, NothingDoneShowsNothing) {
  SteadyTimeLeft time_left;
  // With no terms done there is no rate to estimate from, however long it has run. At the
  // estimate, and 5 terms past it, the time stays at 1 second instead of reaching zero or going
  // negative.
  EXPECT_FALSE(time_left.Update(0, kEstimate, 5.0));
  EXPECT_EQ(time_left.Update(kEstimate, kEstimate, 6.0), (RoundedDuration{1, Seconds}));
  EXPECT_EQ(time_left.Update(kEstimate + 5, kEstimate, 7.0), (RoundedDuration{1, Seconds}));
}

TEST(SteadyTimeLeftTest, DurationsOrderAcrossUnits) {
  const RoundedDuration ascending[] = {{1, Seconds}, {9, Seconds},  {10, Seconds}, {50, Seconds},
                                       {1, Minutes}, {59, Minutes}, {1, Hours},    {23, Hours},
                                       {1, Days},    {364, Days},   {1, Years},    {1200, Years}};
  for (std::size_t i = 0; i < std::size(ascending); ++i) {
    // Pairs each entry with itself too, so equal durations must not count as longer. 59 minutes
    // against 1 hour shows that the amount alone does not decide.
    for (std::size_t j = 0; j < std::size(ascending); ++j) {
      EXPECT_EQ(Longer(ascending[i], ascending[j]), i > j) << i << " against " << j;
    }
  }
}

// A long summation recorded every 100 ms while other work came and went on its core: the terms
// done at each reading, the estimate and the real end.
struct Recording {
  std::uint64_t estimate = 0;
  double end = 0.0;
  std::vector<std::pair<double, std::uint64_t>> readings;  // seconds, terms done
};

Recording LoadRecording() {
  // A file that does not open yields no lines and leaves the recording empty, which the size check
  // in the test catches.
  std::ifstream file(VADEVUZ_TIME_LEFT_RECORDING);
  Recording recording;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string word;
    if (line.starts_with("# estimate")) {
      // The first two words read are the # and the label; the number follows.
      fields >> word >> word >> recording.estimate;
    } else if (line.starts_with("# end")) {
      fields >> word >> word >> recording.end;
    } else if (!line.empty() && !line.starts_with('#')) {
      double seconds = 0.0;
      std::uint64_t terms = 0;
      fields >> seconds >> terms;
      recording.readings.emplace_back(seconds, terms);
    }
  }
  return recording;
}

double InSeconds(const RoundedDuration& duration) {
  // Indexed by the unit's enumerator, so the order here must match that of TimeUnit.
  constexpr double kUnit[] = {1.0, 60.0, 3600.0, 86400.0, 365.25 * 86400.0};
  return static_cast<double>(duration.amount) * kUnit[static_cast<int>(duration.unit)];
}

// Readings where a time left goes back up to one it showed less than `window` seconds before,
// after showing a shorter one in between.
int RisesBack(const std::vector<double>& elapsed, const std::vector<RoundedDuration>& shown,
              double window) {
  int rises = 0;
  for (std::size_t i = 1; i < shown.size(); ++i) {
    if (!Longer(shown[i], shown[i - 1])) continue;
    // Walks back from i - 1, which is shorter than shown[i], so a match further back has a shorter
    // time in between. Showing 20, 10, 20 s at 1.0, 1.1 and 1.2 s counts one rise.
    for (std::size_t j = i; j-- > 0 && elapsed[i] - elapsed[j] < window;) {
      if (shown[j] == shown[i]) {
        ++rises;
        break;
      }
    }
  }
  return rises;
}

// Readings from 10 % on whose time left lies within a quarter of the real time left, beyond the
// half unit of its rounding.
int Honest(const Recording& recording, const std::vector<double>& elapsed,
           const std::vector<std::uint64_t>& done, const std::vector<RoundedDuration>& shown) {
  int honest = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (done[i] * 10 < recording.estimate) continue;
    const double truth = recording.end - elapsed[i];
    // Seconds from 10 up are shown in tens, hence 5 s; below that half a second, and for minutes
    // 30 s.
    const double half_unit = shown[i].unit == Seconds && shown[i].amount >= 10
                                 ? 5.0
                                 : InSeconds({1, shown[i].unit}) / 2.0;
    // With 40 s really left the tolerance is 5 + 10 s, so 50 s shown counts and 20 s does not.
    if (std::abs(InSeconds(shown[i]) - truth) <= half_unit + truth / 4.0) ++honest;
  }
  return honest;
}

TEST(SteadyTimeLeftTest, ARecordedSummationNeitherWaversNorLosesHonesty) {
  const Recording recording = LoadRecording();
  ASSERT_GT(recording.readings.size(), 100u);
  ASSERT_GT(recording.estimate, 0u);
  std::vector<double> elapsed;
  std::vector<std::uint64_t> done;
  std::vector<RoundedDuration> raw;
  std::vector<RoundedDuration> steady;
  SteadyTimeLeft time_left;
  for (const auto& [seconds, terms] : recording.readings) {
    const auto rounded = TimeLeft(terms, recording.estimate, seconds);
    const auto shown = time_left.Update(terms, recording.estimate, seconds);
    ASSERT_EQ(rounded.has_value(), shown.has_value()) << seconds << " s";
    // Skipped for all four vectors alike, which keeps their indices in step.
    if (!shown) continue;
    elapsed.push_back(seconds);
    done.push_back(terms);
    raw.push_back(*rounded);
    steady.push_back(*shown);
    EXPECT_FALSE(Longer(*shown, *rounded)) << seconds << " s";  // never above the estimate
  }
  constexpr double kMoment = 3.0;
  // Without wavering in the raw series, the zero expected of the steady one would prove nothing.
  ASSERT_GT(RisesBack(elapsed, raw, kMoment), 0) << "the recording no longer wavers";
  EXPECT_EQ(RisesBack(elapsed, steady, kMoment), 0);
  // Both counts cover the same readings, so holding back rises may not cost accuracy overall.
  EXPECT_GE(Honest(recording, elapsed, done, steady), Honest(recording, elapsed, done, raw));
}

}  // namespace
}  // namespace vadevuz
