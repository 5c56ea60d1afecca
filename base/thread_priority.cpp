#include "base/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vadevuz {

void LowerCurrentThreadPriority(int steps) {
  // On Linux a thread id names one thread for PRIO_PROCESS; the calls fail harmlessly (EACCES)
  // where the niceness may not be read or changed. -1 is a niceness too: errno tells them apart.
  const id_t thread = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, thread);
  if (current == -1 && errno != 0) return;
  setpriority(PRIO_PROCESS, thread, std::min(current + steps, kLowestPriorityNiceness));
}

}  // namespace vadevuz
