#pragma once
// How many processors this process may run on, for the number of threads of a computation.

#include <optional>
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

}  // namespace vadevuz
