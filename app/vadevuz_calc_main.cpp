// vadevuz-calc: the calculation on the command line.

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/calc_cli.h"
#include "app/file_descriptor_buffer.h"
#include "app/terminal_progress.h"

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
  return vadevuz::RunCalcCli(args, in, out, std::cerr, isatty(STDERR_FILENO) == 1);
}
