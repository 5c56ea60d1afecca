#include "app/terminal_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <optional>
#include <ostream>

namespace vadevuz {
namespace {

// Observer calls between two clock readings: 64 calls, each after 256 terms on one thread or
// after a block of a few thousand (3 072 to 4 096) when the terms are formed on several threads.
constexpr unsigned kCallsPerClockReading = 64;

constexpr char kClearLine[] = "\r\033[K";

// Shared with the signal handlers: whether a progress line is on standard error, and whether
// the terminal's width has changed since it was read.
std::atomic<bool> line_shown{false};
std::atomic<bool> width_changed{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void NoteWidthChange(int /*signal*/) {
  width_changed.store(true, std::memory_order_relaxed);
}

extern "C" void ClearLineAndEnd(int signal) {
  if (line_shown.load(std::memory_order_relaxed)) {
    [[maybe_unused]] const ssize_t written =
        write(STDERR_FILENO, kClearLine, sizeof kClearLine - 1);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

std::size_t LineRoom(int width) {
  // The last column stays free, as a terminal that wraps there would move the next rewrite
  // down; so do the two before it, where the terminal echoes a Ctrl+C as "^C": wrapped, that
  // echo would leave the line above the one the signal's clearing wipes.
  constexpr int kKeptFree = 3;
  return static_cast<std::size_t>(std::max(width - kKeptFree, 0));
}

int TerminalWidth(int fd) {
  winsize size{};
  if (fd < 0 || ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

void InstallTerminalSignals() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  // Writes under way go on after a resize instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  action.sa_handler = NoteWidthChange;
  sigaction(SIGWINCH, &action, nullptr);
  action.sa_flags = 0;
  action.sa_handler = ClearLineAndEnd;
  for (const int ending : {SIGINT, SIGTERM, SIGHUP}) sigaction(ending, &action, nullptr);
}

TerminalProgress::TerminalProgress(std::ostream& terminal, std::uint64_t estimated_terms,
                                   int width_fd)
    : terminal_(terminal),
      width_fd_(width_fd),
      width_(TerminalWidth(width_fd)),
      reporter_(ProgressFace::TerminalLine, std::max<std::uint64_t>(estimated_terms, 1)) {}

bool TerminalProgress::KeepGoing(std::uint64_t terms) {
  if (++calls_ % kCallsPerClockReading != 0) return true;
  std::optional<std::string> text = reporter_.Due(terms, ProgressReporter::Clock::now());
  if (!text) return true;
  if (width_changed.exchange(false, std::memory_order_relaxed)) width_ = TerminalWidth(width_fd_);
  if (width_ > 0) text->resize(std::min<std::size_t>(text->size(), LineRoom(width_)));
  // The text is rewritten in place; the rest of the line is cleared, as it may get shorter.
  line_shown.store(true, std::memory_order_relaxed);
  terminal_ << '\r' << *text << "\033[K" << std::flush;
  return true;
}

TerminalProgress::~TerminalProgress() {
  try {
    Clear();
  } catch (...) {
  }
}

void TerminalProgress::Clear() {
  if (!line_shown.load(std::memory_order_relaxed)) return;
  terminal_ << kClearLine << std::flush;
  line_shown.store(false, std::memory_order_relaxed);
}

}  // namespace vadevuz
