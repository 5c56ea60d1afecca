// vadevuz-calc: the calculation on the command line.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/calc_cli.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int code = vadevuz::RunCalcCli(args, std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
  std::cout.flush();
  return code;
}
