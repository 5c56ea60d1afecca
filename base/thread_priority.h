#pragma once
// The scheduling priority of the calling thread (Linux: a thread's own niceness).

namespace vadevuz {

// Raises the calling thread's niceness to `niceness` (higher is lower priority); threads it
// starts afterwards inherit it. Without the right to change it, the priority stays as it is.
void LowerCurrentThreadPriority(int niceness);

}  // namespace vadevuz
