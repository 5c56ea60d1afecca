#pragma once
// vadevuz-calc: the calculation command on texts given on the command line or in lines of
// standard input, for scripts, tables and tests.

#include <iosfwd>
#include <string>
#include <vector>

namespace vadevuz {

// Runs vadevuz-calc with `args` (without the program name). Returns the exit code: 0 done,
// 1 a conversion or arithmetic error in single mode, 2 a usage error, 3 a failure of `in` or
// `out` (its message on `err`: the system's, when the stream's buffer is a
// FileDescriptorBuffer). With `err_is_terminal`, a summation that runs longer than a second
// shows a progress line on `err`.
int RunCalcCli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err, bool err_is_terminal = false);

}  // namespace vadevuz
