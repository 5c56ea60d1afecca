#include "base/usable_processors.h"

#include <gtest/gtest.h>

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <map>
#include <optional>
#include <string>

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

// The walk from the process's cgroup up to the root of the hierarchy, on the texts of
// /proc/self/mountinfo and /proc/self/cgroup and a few cpu.max files.
TEST(UsableProcessorsTest, CgroupQuotaIsTheSmallestOnTheWayUp) {
  const std::string kRootMount = "41 31 0:38 / /sys/fs/cgroup rw,relatime - cgroup2 cgroup2 rw\n";
  const std::string kOtherMounts =
      "22 1 8:1 / / rw,relatime - ext4 /dev/sda1 rw\n"
      "35 24 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n";
  const struct {
    const char* name;
    std::string mountinfo;
    const char* cgroup;
    std::map<std::string, std::string> files;
    std::optional<unsigned> processors;
  } rows[] = {
      // A container's own cgroup is the root of its view: the mount point, not the mount's
      // root "/", is where its cpu.max lies.
      {"container", kRootMount, "0::/\n", {{"/sys/fs/cgroup/cpu.max", "100000 100000\n"}}, 1},
      // A parent's quota bounds its children's.
      {"parent",
       kRootMount,
       "0::/a/b\n",
       {{"/sys/fs/cgroup/a/cpu.max", "200000 100000\n"},
        {"/sys/fs/cgroup/a/b/cpu.max", "max 100000\n"}},
       2},
      {"smallest_below",
       kOtherMounts + "30 25 0:26 /x /mnt/unified rw - cgroup2 none rw\n",
       "12:cpu:/a\n0::/a/b\n",
       {{"/mnt/unified/a/cpu.max", "400000 100000\n"},
        {"/mnt/unified/a/b/cpu.max", "150000 100000\n"},
        {"/mnt/unified/cpu.max", "max 100000\n"}},
       2},
      {"no_quota", kRootMount, "0::/a\n", {{"/sys/fs/cgroup/a/cpu.max", "max 100000\n"}}, {}},
      {"no_cpu_max_files", kRootMount, "0::/a/b\n", {}, {}},
      {"cgroup_v1_only",
       kOtherMounts,
       "0::/\n",
       {{"/sys/fs/cgroup/cpu.max", "100000 100000\n"}},
       {}},
      {"no_v2_path",
       kRootMount,
       "12:cpu:/a\n",
       {{"/sys/fs/cgroup/cpu.max", "100000 100000\n"}},
       {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const FileReader read = [&](const std::string& path) -> std::optional<std::string> {
      const auto file = row.files.find(path);
      if (file == row.files.end()) return std::nullopt;
      return file->second;
    };
    EXPECT_EQ(CgroupQuotaProcessors(row.mountinfo, row.cgroup, read), row.processors);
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
