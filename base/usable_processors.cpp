/*
 * Takes the smaller of two limits, the affinity mask's processor count and the tightest CPU quota
 * on the way from the process's cgroup up to the root of the mount. The parsing works on text
 * passed in, and the quota files are read through a callback, so only UsableProcessors and its two
 * Linux helpers touch the system. Whatever cannot be read or parsed counts as no limit.
 */
#include "base/usable_processors.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace vadevuz {
namespace {

// A whole number of up to 18 digits that fills `text`.
std::optional<std::uint64_t> WholeNumber(std::string_view text) {
  // 18 digits keep a value below 10^18, so the sum of quota and period in ProcessorsOfCpuMax
  // cannot overflow 64 bits.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters are refused too; the quota "max" fails here, which is how no quota becomes
  // an empty result.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The lines of `text`, each without its line feed.
template <class Visit>
void ForEachLine(std::string_view text, Visit visit) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // A visitor that returns true ends the walk, so the first matching line wins.
    if (visit(text.substr(0, end))) return;
    if (end == std::string_view::npos) return;
    text.remove_prefix(end + 1);
  }
}

// Where the cgroup v2 hierarchy is mounted: the fifth field of the mountinfo line whose file
// system type, after the " - " separator, is cgroup2.
std::optional<std::string> CgroupV2Mount(std::string_view mountinfo) {
  std::optional<std::string> mount;
  ForEachLine(mountinfo, [&](std::string_view line) {
    const std::size_t separator = line.find(" - ");
    if (separator == std::string_view::npos || line.substr(separator + 3, 8) != "cgroup2 ")
      return false;
    std::istringstream fields{std::string(line.substr(0, separator))};
    std::string field, mount_point;
    for (int i = 0; i < 5 && fields >> field; ++i) mount_point = field;
    if (!mount_point.empty()) mount = mount_point;
    return mount.has_value();
  });
  return mount;
}

// The process's cgroup v2 path, from its "0::PATH" line.
std::optional<std::string> CgroupV2Path(std::string_view cgroup) {
  std::optional<std::string> path;
  ForEachLine(cgroup, [&](std::string_view line) {
    // The path must begin with a slash: the walk up the parents in CgroupQuotaProcessors relies on
    // it to end.
    if (line.substr(0, 3) == "0::" && line.size() > 3 && line[3] == '/')
      path = std::string(line.substr(3));
    return path.has_value();
  });
  return path;
}

#ifdef __linux__

std::optional<std::string> FileText(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::ostringstream text;
  // Copied to the end of the stream, as files under /proc do not report their length beforehand.
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

unsigned AffinityProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Fails, for one, where the kernel's mask is larger than cpu_set_t; the machine's count stands
  // in then.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::thread::hardware_concurrency();
  return static_cast<unsigned>(CPU_COUNT(&set));
}

#endif

}  // namespace

std::optional<unsigned> CgroupQuotaProcessors(std::string_view mountinfo, std::string_view cgroup,
                                              const FileReader& read) {
  const std::optional<std::string> mount = CgroupV2Mount(mountinfo);
  const std::optional<std::string> path = CgroupV2Path(cgroup);
  if (!mount || !path) return std::nullopt;
  std::optional<unsigned> smallest;
  // Visits the group, then each parent: "/a/b", "/a", "/". A parent's quota binds its children, so
  // all levels count.
  for (std::string group = *path;;) {
    const std::string folder = *mount + (group == "/" ? "" : group);
    // A level without a readable cpu.max, as the root usually is, sets no limit and the walk goes
    // on.
    if (const std::optional<std::string> text = read(folder + "/cpu.max")) {
      if (const std::optional<unsigned> quota = ProcessorsOfCpuMax(*text)) {
        smallest = smallest ? std::min(*smallest, *quota) : *quota;
      }
    }
    if (group.size() <= 1) break;
    // Keeps at least the leading slash, so that "/a" becomes "/" and the root is still read before
    // the loop ends.
    group.erase(std::max<std::size_t>(group.find_last_of('/'), 1));
  }
  return smallest;
}

std::optional<unsigned> ProcessorsOfCpuMax(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> quota = WholeNumber(text.substr(0, blank));
  const std::optional<std::uint64_t> period = WholeNumber(text.substr(blank + 1));
  if (!quota || !period || *period == 0) return std::nullopt;
  // Rounds up: "150000 100000" gives 249999 / 100000 = 2.
  const std::uint64_t processors = (*quota + *period - 1) / *period;
  // A quota of 0 still gives 1, and the upper bound keeps the cast to unsigned from cutting off
  // bits.
  return static_cast<unsigned>(std::clamp<std::uint64_t>(processors, 1, 1u << 20));
}

unsigned UsableProcessors() {
#ifdef __linux__
  unsigned processors = AffinityProcessors();
  const std::optional<std::string> mountinfo = FileText("/proc/self/mountinfo");
  const std::optional<std::string> cgroup = FileText("/proc/self/cgroup");
  if (const std::optional<unsigned> quota =
          mountinfo && cgroup ? CgroupQuotaProcessors(*mountinfo, *cgroup, FileText)
                              : std::nullopt) {
    processors = std::min(processors, *quota);
  }
#else
  const unsigned processors = std::thread::hardware_concurrency();
#endif
  // hardware_concurrency() may return 0 when the count is unknown.
  return std::max(processors, 1u);
}

}  // namespace vadevuz
