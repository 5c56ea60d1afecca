#include "base/fpu_environment.h"

#include "base/errors.h"

namespace vadevuz::fpu {

void ResetEnvironment() {
  asm volatile("fninit" : : : "memory");
  LoadControlWord(kHardwareControlWord);
}

bool IsStartupEnvironment() {
  constexpr std::uint16_t kStackTopBits = 0x3800;       // status word: the register stack's top
  constexpr std::uint16_t kAllRegistersEmpty = 0xFFFF;  // tag word after fninit
  // fnstenv stores the tag word at byte offset 8.
  struct {
    std::uint16_t control, r0, status, r1, tag, r2;
    std::uint32_t rest[4];
  } env;
  asm volatile("fnstenv %0\n\tfldcw %0" : "=m"(env) : : "memory");
  return (env.control & kControlWordBits) == kHardwareControlWord &&
         (env.status & kAllExceptionFlags) == 0 && (env.status & kStackTopBits) == 0 &&
         env.tag == kAllRegistersEmpty;
}

void RaiseFault(std::uint16_t status) {
  ResetEnvironment();
  if (status & kZeroDivideFlag) throw EZeroDivide();
  if (status & kOverflowFlag) throw EOverflow();
  throw EInvalidOp();
}

}  // namespace vadevuz::fpu
