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
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

#ifdef __linux__

std::optional<std::string> FileText(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

// Where the cgroup v2 hierarchy is mounted, from /proc/self/mountinfo: the fifth field of the
// line whose file system type, after the " - " separator, is cgroup2.
std::optional<std::string> CgroupV2Mount() {
  std::ifstream mounts("/proc/self/mountinfo");
  for (std::string line; std::getline(mounts, line);) {
    const std::size_t separator = line.find(" - ");
    if (separator == std::string::npos || line.compare(separator + 3, 8, "cgroup2 ") != 0) {
      continue;
    }
    std::istringstream fields(line.substr(0, separator));
    std::string field, mount_point;
    for (int i = 0; i < 5 && fields >> field; ++i) mount_point = field;
    if (!mount_point.empty()) return mount_point;
  }
  return std::nullopt;
}

// This process's cgroup v2 path, from its "0::PATH" line of /proc/self/cgroup.
std::optional<std::string> CgroupV2Path() {
  std::ifstream cgroups("/proc/self/cgroup");
  for (std::string line; std::getline(cgroups, line);) {
    if (line.compare(0, 3, "0::") == 0 && line.size() > 3 && line[3] == '/') return line.substr(3);
  }
  return std::nullopt;
}

// The smallest quota of the cgroup and its parents, in processors.
std::optional<unsigned> CgroupQuotaProcessors() {
  const std::optional<std::string> mount = CgroupV2Mount();
  std::optional<std::string> path = CgroupV2Path();
  if (!mount || !path) return std::nullopt;
  std::optional<unsigned> smallest;
  for (std::string group = *path;;) {
    if (const std::optional<std::string> text = FileText(*mount + group + "/cpu.max")) {
      if (const std::optional<unsigned> quota = ProcessorsOfCpuMax(*text)) {
        smallest = smallest ? std::min(*smallest, *quota) : *quota;
      }
    }
    if (group.size() <= 1) break;
    group.erase(std::max<std::size_t>(group.find_last_of('/'), 1));
  }
  return smallest;
}

unsigned AffinityProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return std::thread::hardware_concurrency();
  return static_cast<unsigned>(CPU_COUNT(&set));
}

#endif

}  // namespace

std::optional<unsigned> ProcessorsOfCpuMax(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const std::optional<std::uint64_t> quota = WholeNumber(text.substr(0, blank));
  const std::optional<std::uint64_t> period = WholeNumber(text.substr(blank + 1));
  if (!quota || !period || *period == 0) return std::nullopt;
  const std::uint64_t processors = (*quota + *period - 1) / *period;
  return static_cast<unsigned>(std::clamp<std::uint64_t>(processors, 1, 1u << 20));
}

unsigned UsableProcessors() {
#ifdef __linux__
  unsigned processors = AffinityProcessors();
  if (const std::optional<unsigned> quota = CgroupQuotaProcessors()) {
    processors = std::min(processors, *quota);
  }
#else
  const unsigned processors = std::thread::hardware_concurrency();
#endif
  return std::max(processors, 1u);
}

}  // namespace vadevuz
