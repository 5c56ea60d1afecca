#pragma once
// The floating-point environment of the program and the detection of its faults.
//
// The program's environment is extended precision, rounding to nearest, flags clear, with
// invalid operation, division by zero and overflow counting as faults (control word 0x1332).
// The hardware keeps those three conditions masked, so an operation that meets one sets a
// sticky status flag instead of trapping; the code that performs such operations calls
// CheckFaults() afterwards, which resets the unit and raises EInvalidOp, EZeroDivide or
// EOverflow. No trap ever unwinds through code that was not built for it.
//
// With the software Extended the same interface works on its per-thread sticky flags, which sit
// at the status word's bit positions; a per-thread control word holds what was loaded, of which
// only the masks and the value mean anything (the software type always computes with 64-bit
// significands, to nearest, everything masked).

#include <cstdint>

#include "base/extended.h"
#include "base/fpu_flags.h"
#include "base/platform_checks.h"

namespace vadevuz::fpu {

// Control word of the program's environment: 64-bit significands, round to nearest,
// denormal, underflow and precision masked; invalid, zero-divide and overflow are faults.
inline constexpr std::uint16_t kStartupControlWord = 0x1332;
// Mask bits of the three fault conditions (invalid, zero-divide, overflow).
inline constexpr std::uint16_t kFaultMasks = 0x000D;
// What the hardware is loaded with: the start-up word with the faults masked, detected by flag.
inline constexpr std::uint16_t kHardwareControlWord = kStartupControlWord | kFaultMasks;
// The control-word bits that mean something; reserved bit 6 reads back as 1.
inline constexpr std::uint16_t kControlWordBits = 0x1F3F;

#if defined(VADEVUZ_SOFTWARE_EXTENDED)

// The control word last loaded on this thread (a new thread starts with the x87's power-up
// word 0x037F), without its reserved bits.
std::uint16_t ControlWord();
void LoadControlWord(std::uint16_t cw);

inline std::uint16_t StatusWord() { return software_fpu::StatusFlags(); }

// Every software operation sets its flags before it returns its value.
inline std::uint16_t StatusWordAfter(const Extended& /*value*/) { return StatusWord(); }

inline void ClearFlags() { software_fpu::ClearStatusFlags(); }

#else

// The control word without its reserved bits.
inline std::uint16_t ControlWord() {
  std::uint16_t cw;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw & kControlWordBits;
}

inline void LoadControlWord(std::uint16_t cw) { asm volatile("fldcw %0" : : "m"(cw)); }

inline std::uint16_t StatusWord() {
  std::uint16_t sw;
  asm volatile("fnstsw %0" : "=a"(sw) : : "memory");
  return sw;
}

// The status word once `value` has been computed: the compiler cannot move the arithmetic
// that produces `value` past this read.
inline std::uint16_t StatusWordAfter(const Extended& value) {
  std::uint16_t sw;
  asm volatile("fnstsw %0" : "=a"(sw) : "m"(value));
  return sw;
}

inline void ClearFlags() { asm volatile("fnclex" : : : "memory"); }

#endif

// Empties the register stack, clears the flags and loads the program's control word. Run at
// start-up, on every thread that computes, and after every fault.
void ResetEnvironment();

// True when the unit is exactly in the state ResetEnvironment() leaves.
bool IsStartupEnvironment();

// Resets the environment and raises the error kind of the fault flags in `status`. When an
// overflow or division by zero and a later invalid operation share one check, the invalid
// operation came from the infinity the first produced, so the first is reported.
[[noreturn]] void RaiseFault(std::uint16_t status);

// Raises the pending fault, if any, once `value` has been computed.
inline void CheckFaults(const Extended& value) {
  const std::uint16_t status = StatusWordAfter(value);
  if (status & kFaultFlags) [[unlikely]]
    RaiseFault(status);
}

// Isolates a computation from the caller's environment: extended precision, round to
// nearest, every exception masked, flags clear. On leaving (also by an exception) the caller's
// control word comes back and the flags are clear again. The computation asks
// OverflowRaised() before it leaves.
class ScopedMaskedArithmetic {
 public:
  ScopedMaskedArithmetic() : saved_control_(ControlWord()) {
    ClearFlags();
    LoadControlWord(kHardwareControlWord);
  }
  ~ScopedMaskedArithmetic() {
    ClearFlags();
    LoadControlWord(saved_control_);
  }
  ScopedMaskedArithmetic(const ScopedMaskedArithmetic&) = delete;
  ScopedMaskedArithmetic& operator=(const ScopedMaskedArithmetic&) = delete;

  bool OverflowRaised(const Extended& value) const {
    return (StatusWordAfter(value) & kOverflowFlag) != 0;
  }

 private:
  std::uint16_t saved_control_;
};

}  // namespace vadevuz::fpu
