// ReadInteger on any text: the whole input.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "tests/support/properties.h"

// Hands the fuzzer's bytes, unchanged and possibly empty, to the ReadInteger property check, and
// aborts through Require on a violation.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vadevuz::fuzz::Require(vadevuz::properties::CheckReadInteger(text));
  return 0;
}
