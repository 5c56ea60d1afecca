#include "base/software_extended.h"

namespace vadevuz::software_fpu {
namespace {
thread_local std::uint16_t sticky_flags = 0;
}  // namespace

std::uint16_t StatusFlags() { return sticky_flags; }
void ClearStatusFlags() { sticky_flags = 0; }
void RaiseFlags(std::uint16_t flags) { sticky_flags |= flags; }

}  // namespace vadevuz::software_fpu
