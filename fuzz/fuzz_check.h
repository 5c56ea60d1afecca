#pragma once
// What a fuzz target does with the verdict of a property check: nothing when it holds; when
// it does not, prints the violation and aborts, which libFuzzer reports as a finding and saves
// the input for.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vadevuz::fuzz {

inline void Require(const std::string& violation) {
  if (violation.empty()) return;
  std::fprintf(stderr, "property violated: %s\n", violation.c_str());
  std::abort();
}

}  // namespace vadevuz::fuzz
