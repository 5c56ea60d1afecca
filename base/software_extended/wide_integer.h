#pragma once
// The 128-bit unsigned integer of the software extended type and its two primitives: the full
// 64 x 64 -> 128 product and the right shift that keeps the bits it drops as a sticky lowest bit.
// No floating point here.

#include <cstdint>

namespace vadevuz {

__extension__ typedef unsigned __int128 UInt128;  // GCC's and Clang's 128-bit integer

inline constexpr std::uint64_t kHalfMask = 0xFFFFFFFF;  // the low 32 bits of a 64-bit word

// The 128-bit product a * b as its high and low 64 bits, from four 32 x 32 -> 64 products: for
// targets whose 128-bit multiplication is a library call.
constexpr void WideProductFromHalves(std::uint64_t a, std::uint64_t b, std::uint64_t& high,
                                     std::uint64_t& low) {
  const std::uint64_t a_low = a & kHalfMask;
  const std::uint64_t a_high = a >> 32;
  const std::uint64_t b_low = b & kHalfMask;
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_low = a_low * b_low;
  const std::uint64_t low_high = a_low * b_high;
  const std::uint64_t high_low = a_high * b_low;
  const std::uint64_t high_high = a_high * b_high;
  // The middle column: at most 3 * (2^32 - 1), no overflow in 64 bits.
  const std::uint64_t middle = (low_low >> 32) + (low_high & kHalfMask) + (high_low & kHalfMask);
  low = (middle << 32) | (low_low & kHalfMask);
  high = high_high + (low_high >> 32) + (high_low >> 32) + (middle >> 32);
}

// The 128-bit product a * b for b whose low 32 bits are zero, from two 32 x 32 -> 64 products:
// (a_high * 2^32 + a_low) * b_high * 2^32, whose high word cannot overflow.
constexpr void WideProductByHighHalf(std::uint64_t a, std::uint64_t b, std::uint64_t& high,
                                     std::uint64_t& low) {
  const std::uint64_t b_high = b >> 32;
  const std::uint64_t low_part = (a & kHalfMask) * b_high;
  const std::uint64_t high_part = (a >> 32) * b_high;
  low = low_part << 32;
  high = high_part + (low_part >> 32);
}

#if defined(__wasm__) || defined(VADEVUZ_WIDE_PRODUCT_HALVES)
inline constexpr bool kWideProductFromHalves = true;
#else
inline constexpr bool kWideProductFromHalves = false;
#endif

// The 128-bit product a * b: its high and low 64 bits. With kLowHalfZero the caller vouches
// that b's low 32 bits are zero, which saves half of the products where they are formed from
// halves.
template <bool kLowHalfZero = false>
[[gnu::always_inline]] inline void WideProduct(std::uint64_t a, std::uint64_t b,
                                               std::uint64_t& high, std::uint64_t& low) {
  if constexpr (kWideProductFromHalves && kLowHalfZero) {
    WideProductByHighHalf(a, b, high, low);
  } else if constexpr (kWideProductFromHalves) {
    WideProductFromHalves(a, b, high, low);
  } else {
#if defined(__x86_64__)
    // One mul, its halves straight in registers: GCC stores a 128-bit product on the stack
    // before it splits it, on the chain of steps.
    asm("mulq %[b]" : "=a"(low), "=d"(high) : "a"(a), [b] "rm"(b) : "cc");
#else
    const UInt128 product = UInt128{a} * b;
    high = static_cast<std::uint64_t>(product >> 64);
    low = static_cast<std::uint64_t>(product);
#endif
  }
}

// bits / 2^shift, with the lowest bit set when any nonzero bit was shifted out; shift >= 0.
constexpr UInt128 ShiftRightJam(UInt128 bits, int shift) {
  if (shift == 0) return bits;
  if (shift >= 128) return bits != 0;
  const bool lost = (bits & ((UInt128{1} << shift) - 1)) != 0;
  return (bits >> shift) | UInt128{lost};
}

}  // namespace vadevuz
