#pragma once
// The end of a session ends the program as "Esci" does: SIGTERM, SIGHUP and SIGINT request the
// quit from the event loop, and the program ends in order with exit code 0.
//
// The handler only writes the signal's number to a pipe; a socket notifier on the pipe's other
// end takes it into the event loop, where RequestQuit runs like any other handler. So a signal
// may arrive at any moment: during an evaluation, while an error box runs its own loop, before
// the loop has started (the request waits in the queue) or after it has ended (nothing reads
// the pipe any more, and the program goes on to its end).

#include <QObject>
#include <QSocketNotifier>
#include <csignal>
#include <memory>

namespace vadevuz {

// Blocks the quit signals in the calling thread and so in every thread it starts from now on;
// call first thing in main(). QuitSignals unblocks them in this thread once it can take them,
// so that a signal sent while the program starts waits until then instead of killing it.
void HoldQuitSignals();

class QuitSignals final : public QObject {
  Q_OBJECT

 public:
  // Installs the handlers, then unblocks the signals in the calling thread, which must be the
  // application's. At most one instance at a time. Where the pipe cannot be made, the signals
  // keep what they had (for SIGTERM: it ends the process at once).
  QuitSignals();
  // Puts back the handlers and the signal mask that were there before.
  ~QuitSignals() override;

  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  void TakeSignals();

  bool installed_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;
  struct sigaction previous_[3] = {};
  sigset_t previous_mask_ = {};
};

}  // namespace vadevuz
