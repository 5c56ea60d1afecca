#pragma once
// Helpers shared by the property checks.

#include <string>
#include <string_view>

#include "base/fpu_environment.h"

namespace vadevuz::properties {

// The text quoted, with bytes outside printable ASCII escaped, cut after 120 characters.
std::string Printable(std::string_view text);

// The value in C's %La form.
std::string Hex(long double value);

// The messages a refusal of `text` must carry.
std::string ExpectedRealRefusal(std::string_view text);
std::string ExpectedIntegerRefusal(std::string_view text);

// Each check starts in the program's floating-point environment and leaves it so.
class ScopedStartupEnvironment {
 public:
  ScopedStartupEnvironment() { fpu::ResetEnvironment(); }
  ~ScopedStartupEnvironment() { fpu::ResetEnvironment(); }
  ScopedStartupEnvironment(const ScopedStartupEnvironment&) = delete;
  ScopedStartupEnvironment& operator=(const ScopedStartupEnvironment&) = delete;
};

}  // namespace vadevuz::properties
