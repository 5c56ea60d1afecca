#include "base/fpu_environment.h"

#include "base/errors.h"

namespace vadevuz::fpu {

void ResetEnvironment() {
  asm volatile("fninit" : : : "memory");
  LoadControlWord(kHardwareControlWord);
}

bool IsStartupEnvironment() {
  // Tag word: all registers empty after fninit. fnstenv stores it at byte offset 8.
  struct {
    std::uint16_t control, r0, status, r1, tag, r2;
    std::uint32_t rest[4];
  } env;
  asm volatile("fnstenv %0\n\tfldcw %0" : "=m"(env) : : "memory");
  return (env.control & kControlWordBits) == kHardwareControlWord && (env.status & kAllExceptionFlags) == 0 &&
         (env.status & 0x3800) == 0 && env.tag == 0xFFFF;
}

void RaiseFault(std::uint16_t status) {
  ResetEnvironment();
  if (status & kZeroDivideFlag) throw EZeroDivide();
  if (status & kOverflowFlag) throw EOverflow();
  throw EInvalidOp();
}

}  // namespace vadevuz::fpu
