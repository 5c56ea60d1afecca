#include "base/usable_processors.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <optional>

namespace vadevuz {
namespace {

TEST(UsableProcessorsTest, CpuMaxQuotaInProcessorsRoundedUp) {
  const struct {
    const char* text;
    std::optional<unsigned> processors;
  } rows[] = {
      {"max 100000\n", std::nullopt},
      {"100000 100000\n", 1},
      {"150000 100000\n", 2},
      {"200000 100000", 2},
      {"50000 100000\n", 1},
      {"1 100000\n", 1},
      {"0 100000\n", 1},
      {"400000 100000\n", 4},
      {"400001 100000\n", 5},
      {"", std::nullopt},
      {"\n", std::nullopt},
      {"100000\n", std::nullopt},
      {"100000 0\n", std::nullopt},
      {"-100000 100000\n", std::nullopt},
      {"100000  100000\n", std::nullopt},
      {"100000 100000 7\n", std::nullopt},
      {"abc def\n", std::nullopt},
      {"99999999999999999999 100000\n", std::nullopt},
      {"100000 100000\n\n", std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ProcessorsOfCpuMax(row.text), row.processors);
  }
}

#ifdef __linux__
// The affinity mask of the calling thread bounds the count; restored afterwards. (Elsewhere the
// count is the machine's: there is no mask to follow.)
TEST(UsableProcessorsTest, FollowsTheAffinityMask) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  const unsigned all = UsableProcessors();
  EXPECT_LE(all, static_cast<unsigned>(CPU_COUNT(&saved)));
  cpu_set_t narrowed;
  CPU_ZERO(&narrowed);
  int kept = 0;
  for (int cpu = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &saved)) continue;
    CPU_SET(cpu, &narrowed);
    ++kept;
    ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    // The count of the whole mask is at least 2 only when any quota allows 2.
    EXPECT_EQ(UsableProcessors(), kept == 1 ? 1u : std::min(2u, all));
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(UsableProcessors(), all);
}
#endif

}  // namespace
}  // namespace vadevuz
