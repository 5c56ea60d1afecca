#pragma once
// How many processors this process may run on, for the number of threads of a computation.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vadevuz {

// The processors of the calling thread's affinity mask, and no more than the CPU quota of its
// cgroup (v2 cpu.max, the smallest over the cgroup and its parents) allows, rounded up. At least
// 1. Where neither can be read, the machine's processors.
unsigned UsableProcessors();

// The processors a cgroup v2 cpu.max text ("QUOTA PERIOD" in microseconds, QUOTA "max" for none)
// allows: QUOTA / PERIOD rounded up, at least 1. Empty for no quota and for a text of any other
// form.
std::optional<unsigned> ProcessorsOfCpuMax(std::string_view text);

// The whole text of the file at a path, or nothing where it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

// The smallest cgroup v2 quota, in processors, of the process's cgroup and its parents: the
// hierarchy's mount point from `mountinfo` (the text of /proc/self/mountinfo: the fifth field
// of the line whose file system type is cgroup2), the process's path in it from `cgroup` (its
// "0::PATH" line of /proc/self/cgroup), each cpu.max read through `read`. Empty where there is
// no cgroup v2 or no quota.
std::optional<unsigned> CgroupQuotaProcessors(std::string_view mountinfo, std::string_view cgroup,
                                              const FileReader& read);

}  // namespace vadevuz
