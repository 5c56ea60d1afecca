// vadevuz-calc: the calculation on the command line.

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/calc_cli.h"
#include "app/file_descriptor_buffer.h"
#include "app/terminal_progress.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

// Whether standard error is a terminal, where the progress line belongs. Under node the C
// library's isatty answers yes for every standard stream, so node is asked.
bool StandardErrorIsTerminal() {
#ifdef __EMSCRIPTEN__
  return EM_ASM_INT({ return process.stderr.isTTY ? 1 : 0; }) == 1;
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe on standard output is a write error (EPIPE) that the tool reports, not a
  // signal that ends it silently.
  std::signal(SIGPIPE, SIG_IGN);
  // A resize reaches the progress line, and an end by a signal clears it.
  vadevuz::InstallTerminalSignals();
  using vadevuz::FileDescriptorBuffer;
  FileDescriptorBuffer input(STDIN_FILENO, FileDescriptorBuffer::Direction::Input);
  FileDescriptorBuffer output(STDOUT_FILENO, FileDescriptorBuffer::Direction::Output);
  std::istream in(&input);
  std::ostream out(&output);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return vadevuz::RunCalcCli(args, in, out, std::cerr, StandardErrorIsTerminal());
}
