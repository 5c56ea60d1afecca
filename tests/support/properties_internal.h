#pragma once
// Helpers shared by the property checks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/extended.h"
#include "base/fpu_environment.h"

namespace vadevuz::properties {

// The text quoted, with bytes outside printable ASCII escaped, cut after 120 characters.
std::string Printable(std::string_view text);

// The messages a refusal of `text` must carry.
std::string ExpectedRealRefusal(std::string_view text);
std::string ExpectedIntegerRefusal(std::string_view text);

// The value of `text` by the accepted integer syntax, independently of ReadInteger: nullopt
// when ReadInteger must refuse it.
std::optional<std::int32_t> IntegerOfText(std::string_view text);

// What ReadReal(text) with `separator` must give: no value when it must refuse the text. A text
// within the exact range gives strtold's value for it; any other the reader's own, which the
// accumulated roundings decide and CheckReadReal holds within their bound. `violation` is
// CheckReadReal's verdict on the text.
struct RealReading {
  std::optional<Extended> value;
  std::string violation;
};
RealReading ExpectedRealReading(std::string_view text, char separator);

// Each check starts in the program's floating-point environment and leaves it so.
class ScopedStartupEnvironment {
 public:
  ScopedStartupEnvironment() { fpu::ResetEnvironment(); }
  ~ScopedStartupEnvironment() { fpu::ResetEnvironment(); }
  ScopedStartupEnvironment(const ScopedStartupEnvironment&) = delete;
  ScopedStartupEnvironment& operator=(const ScopedStartupEnvironment&) = delete;
};

}  // namespace vadevuz::properties
