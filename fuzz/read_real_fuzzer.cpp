// ReadReal on any text. A first byte "," chooses the comma as separator, anything else the
// point; the text is the rest.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "tests/support/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = data[0] == ',' ? ',' : '.';
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  vadevuz::fuzz::Require(vadevuz::properties::CheckReadReal(text, separator));
  return 0;
}
