#include "ui/quit_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

#include "ui/application.h"
#include "ui/error_report.h"

namespace vadevuz {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe from the handler to the event loop. Made once and kept open until the process ends:
// a handler still running on another thread never writes to a closed (or reused) descriptor.
struct SignalPipe {
  int read_end = -1;
  std::atomic<int> write_end{-1};
};
SignalPipe signal_pipe;
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the descriptor");

bool MakeSignalPipe() {
  if (signal_pipe.read_end >= 0) return true;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  signal_pipe.read_end = ends[0];
  signal_pipe.write_end.store(ends[1]);
  return true;
}

// Reads whatever the pipe holds; true when it held anything.
bool DrainSignalPipe() {
  bool any = false;
  char bytes[64];
  while (read(signal_pipe.read_end, bytes, sizeof bytes) > 0) any = true;
  return any;
}

// Async-signal-safe: one write(), errno kept for the code the signal interrupted. A full pipe
// already holds a request, so a failed write loses nothing.
void OnQuitSignal(int number) {
  const int saved_errno = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  const ssize_t written = write(signal_pipe.write_end.load(std::memory_order_relaxed), &byte, 1);
  (void)written;
  errno = saved_errno;
}

sigset_t QuitSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : kQuitSignals) sigaddset(&set, number);
  return set;
}

bool instance_alive = false;

}  // namespace

void HoldQuitSignals() {
  const sigset_t set = QuitSignalSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitSignals::QuitSignals() {
  if (instance_alive || !MakeSignalPipe()) return;
  DrainSignalPipe();  // a signal that came after an earlier instance had gone
  notifier_ = std::make_unique<QSocketNotifier>(signal_pipe.read_end, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, Guarded([this] { TakeSignals(); }));
  struct sigaction action = {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the interrupted system calls go on
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    sigaction(kQuitSignals[i], &action, &previous_[i]);
  const sigset_t set = QuitSignalSet();
  pthread_sigmask(SIG_UNBLOCK, &set, &previous_mask_);
  installed_ = instance_alive = true;
}

QuitSignals::~QuitSignals() {
  if (!installed_) return;
  // Blocked again where they were blocked before; the rest of the mask is left as it is now.
  sigset_t held;
  sigemptyset(&held);
  for (const int number : kQuitSignals)
    if (sigismember(&previous_mask_, number) == 1) sigaddset(&held, number);
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
  for (std::size_t i = 0; i < std::size(kQuitSignals); ++i)
    sigaction(kQuitSignals[i], &previous_[i], nullptr);
  notifier_.reset();
  instance_alive = false;
}

void QuitSignals::TakeSignals() {
  if (DrainSignalPipe()) RequestQuit();
}

}  // namespace vadevuz
