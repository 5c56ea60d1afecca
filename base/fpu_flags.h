#pragma once
// The x87's exception flags at their status word bit positions: the hardware's status word and
// the software extended type's sticky flags both hold them there.

#include <cstdint>

namespace vadevuz::fpu {

inline constexpr std::uint16_t kInvalidFlag = 0x0001;
inline constexpr std::uint16_t kDenormalFlag = 0x0002;
inline constexpr std::uint16_t kZeroDivideFlag = 0x0004;
inline constexpr std::uint16_t kOverflowFlag = 0x0008;
inline constexpr std::uint16_t kUnderflowFlag = 0x0010;
inline constexpr std::uint16_t kPrecisionFlag = 0x0020;
// The six above: what arithmetic raises.
inline constexpr std::uint16_t kAllFlags = 0x003F;
// With the stack fault too, which only the hardware's register stack raises.
inline constexpr std::uint16_t kAllExceptionFlags = 0x007F;
// The conditions the program treats as faults.
inline constexpr std::uint16_t kFaultFlags = kInvalidFlag | kZeroDivideFlag | kOverflowFlag;

}  // namespace vadevuz::fpu
