/*
 * Puts the floating-point unit, or the per-thread software state used instead, into the program's
 * environment, tests whether it is there, and turns fault flags into exceptions. RaiseFault resets
 * before it throws, so the exception leaves with the flags clear.
 */
#include "base/fpu_environment.h"

#include "base/errors.h"

namespace vadevuz::fpu {

#if defined(VADEVUZ_SOFTWARE_EXTENDED)

namespace {
constexpr std::uint16_t kPowerUpControlWord = 0x037F;
// Without its reserved bits this reads 0x033F, not the program's 0x133F, so IsStartupEnvironment
// is false on a new thread until that word is loaded.
thread_local std::uint16_t control_word = kPowerUpControlWord;
}  // namespace

std::uint16_t ControlWord() { return control_word & kControlWordBits; }

void LoadControlWord(std::uint16_t cw) { control_word = cw; }

void ResetEnvironment() {
  ClearFlags();
  LoadControlWord(kHardwareControlWord);
}

bool IsStartupEnvironment() {
  return ControlWord() == kHardwareControlWord && (StatusWord() & kAllExceptionFlags) == 0;
}

#else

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
  // fnstenv masks all exceptions after storing, so fldcw reloads the saved control word from the
  // start of env.
  asm volatile("fnstenv %0\n\tfldcw %0" : "=m"(env) : : "memory");
  return (env.control & kControlWordBits) == kHardwareControlWord &&
         (env.status & kAllExceptionFlags) == 0 && (env.status & kStackTopBits) == 0 &&
         env.tag == kAllRegistersEmpty;
}

#endif

void RaiseFault(std::uint16_t status) {
  ResetEnvironment();
  if (status & kZeroDivideFlag) throw EZeroDivide();
  if (status & kOverflowFlag) throw EOverflow();
  throw EInvalidOp();
}

}  // namespace vadevuz::fpu
