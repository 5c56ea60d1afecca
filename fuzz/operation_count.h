#pragma once
// The number of operations a fuzz target has compared, printed at exit as "operations: N"
// (fuzz/run_fuzzers.sh reports it).

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vadevuz::fuzz {

inline std::uint64_t operations = 0;

// Called once, from LLVMFuzzerInitialize.
inline void PrintOperationsAtExit() {
  std::atexit(
      [] { std::printf("operations: %llu\n", static_cast<unsigned long long>(operations)); });
}

}  // namespace vadevuz::fuzz
