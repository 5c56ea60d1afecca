#pragma once
// A hint that this core is about to write a cache line: the line is fetched for ownership while
// the core computes, instead of when the store reaches it. Helps where a line was last read by
// another core, whose copy must be invalidated first.

namespace vadevuz {

[[gnu::always_inline]] inline void PrefetchForWrite([[maybe_unused]] const void* address) {
#if defined(__x86_64__)
  // prefetchw: a no-op on processors without it.
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
#elif defined(__aarch64__)
  asm volatile("prfm pstl1keep, %0" : : "Q"(*static_cast<const char*>(address)));
#endif
}

}  // namespace vadevuz
