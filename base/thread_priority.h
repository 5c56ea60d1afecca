#pragma once
// The scheduling priority of the calling thread (Linux: a thread's own niceness).

namespace vadevuz {

// The highest niceness there is: the lowest priority.
inline constexpr int kLowestPriorityNiceness = 19;

// Raises the calling thread's niceness by `steps` from what it is, to at most
// kLowestPriorityNiceness; threads it starts afterwards inherit it. Without the right to change
// it, the priority stays as it is.
void LowerCurrentThreadPriority(int steps);

}  // namespace vadevuz
