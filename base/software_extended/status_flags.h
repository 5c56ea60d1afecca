#pragma once
// The software extended type's state: the x87's sticky exception flags, kept per thread.

#include <cstdint>

#include "base/fpu_flags.h"

namespace vadevuz::software_fpu {

// The exception flags, as the x87 status word holds them.
using fpu::kAllFlags;
using fpu::kDenormalFlag;
using fpu::kInvalidFlag;
using fpu::kOverflowFlag;
using fpu::kPrecisionFlag;
using fpu::kUnderflowFlag;
using fpu::kZeroDivideFlag;

namespace detail {
extern constinit thread_local std::uint16_t sticky_flags;
}  // namespace detail

// This thread's sticky flags: set by the type's operations, cleared only by ClearStatusFlags().
inline std::uint16_t StatusFlags() { return detail::sticky_flags; }
inline void ClearStatusFlags() { detail::sticky_flags = 0; }
// Sets `flags` (bits of kAllFlags) in this thread's sticky flags.
inline void RaiseFlags(std::uint16_t flags) { detail::sticky_flags |= flags; }
// The same for one flag, which is usually raised already: tested before it is written.
inline void RaiseOnce(std::uint16_t flag) {
  if ((detail::sticky_flags & flag) == 0) detail::sticky_flags |= flag;
}

}  // namespace vadevuz::software_fpu
