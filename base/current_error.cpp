#include "base/current_error.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace vadevuz {
namespace {

std::string CurrentExceptionTypeName() {
#ifdef __EMSCRIPTEN__
  // The WebAssembly module's exception runtime does not name the type of the exception being
  // handled; the page shows only messages, never a kind.
  return "Exception";
#else
  const std::type_info* type = abi::__cxa_current_exception_type();
  if (type == nullptr) return "Exception";
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type->name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type->name());
#endif
}

}  // namespace

const EOutOfMemory& OutOfMemoryError() {
  static const EOutOfMemory error;
  return error;
}

ForeignError CurrentForeignError() {
  const char* what = "";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  return ForeignError(CurrentExceptionTypeName(), what);
}

std::string CurrentErrorText() {
  std::string text;
  WithCurrentError([&](const Exception& error) { text = ReportedText(error.Message()); });
  return text;
}

std::string CurrentBoxText() {
  std::string text;
  WithCurrentError([&](const Exception& error) { text = BoxText(error); });
  return text;
}

}  // namespace vadevuz
