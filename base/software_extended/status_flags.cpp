// The sticky flags of each thread.

#include "base/software_extended/status_flags.h"

namespace vadevuz::software_fpu::detail {
constinit thread_local std::uint16_t sticky_flags = 0;
}  // namespace vadevuz::software_fpu::detail
