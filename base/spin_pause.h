#pragma once
// A hint to the processor inside a spin-wait loop: lets the other hardware thread run and saves
// power while a core waits on a flag.

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vadevuz {

[[gnu::always_inline]] inline void SpinPause() {
#if defined(__x86_64__)
  _mm_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace vadevuz
