#pragma once
// The message a reader refuses a text with, for table tests of the readers.

#include <string>
#include <string_view>

#include "base/errors.h"

namespace vadevuz::test_support {

// The message of the EConvertError that `read(text)` raises, or "(accepted)".
template <typename Reader>
std::string ConversionErrorOf(Reader read, std::string_view text) {
  try {
    read(text);
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "(accepted)";
}

}  // namespace vadevuz::test_support
