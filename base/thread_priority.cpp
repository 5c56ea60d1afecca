#include "base/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace vadevuz {

void LowerCurrentThreadPriority(int niceness) {
  // On Linux a thread id names one thread for PRIO_PROCESS; the call fails harmlessly (EACCES)
  // where the niceness may not be changed.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
}

}  // namespace vadevuz
