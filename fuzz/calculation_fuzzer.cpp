// The calculation command on any two field texts. A first byte "," chooses the comma as
// separator, anything else the point; the rest is the q text up to the first newline and the
// k text after it. A q close to 1 would take minutes of summing, so every summation stops
// after a million terms, which counts as a correct end.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "tests/support/properties.h"

namespace {
constexpr std::uint64_t kMaxTerms = 1000000;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char separator = data[0] == ',' ? ',' : '.';
  const std::string_view texts(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t newline = texts.find('\n');
  const std::string_view q = texts.substr(0, newline);
  const std::string_view k =
      newline == std::string_view::npos ? std::string_view() : texts.substr(newline + 1);
  vadevuz::fuzz::Require(vadevuz::properties::CheckCalculation(q, k, separator, kMaxTerms));
  return 0;
}
