// WriteRealGeneral on any 80-bit pattern: the first ten bytes are the value in memory order
// (significand, then sign and exponent); an eleventh byte "," chooses the comma as separator.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "tests/support/properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  std::memcpy(&significand, data, sizeof significand);
  std::memcpy(&sign_exponent, data + 8, sizeof sign_exponent);
  const char separator = size > 10 && data[10] == ',' ? ',' : '.';
  vadevuz::fuzz::Require(
      vadevuz::properties::CheckWriteRealGeneral(sign_exponent, significand, separator));
  return 0;
}
