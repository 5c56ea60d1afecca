#pragma once
// The fields of an extended real, read and written through its bytes: no x87 operation, so no
// flag is raised, whatever the bits (NaNs, unnormals and pseudo-denormals too).

#include <cstdint>
#include <cstring>

namespace vadevuz {

inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint16_t kExponentField = 0x7FFF;  // all ones: infinities and NaNs
inline constexpr int kExponentBias = 16383;
inline constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;  // the explicit integer bit

// The sign and biased exponent, and the 64-bit significand with its explicit leading bit.
struct ExtendedBits {
  std::uint16_t sign_exponent = 0;
  std::uint64_t significand = 0;
  std::uint16_t Exponent() const { return sign_exponent & kExponentField; }
  bool Negative() const { return (sign_exponent & kSignBit) != 0; }
  bool operator==(const ExtendedBits&) const = default;
};

inline ExtendedBits BitsOf(long double x) {
  ExtendedBits bits;
  std::memcpy(&bits.significand, &x, sizeof bits.significand);
  std::memcpy(&bits.sign_exponent, reinterpret_cast<const char*>(&x) + 8,
              sizeof bits.sign_exponent);
  return bits;
}

inline long double FromBits(std::uint16_t sign_exponent, std::uint64_t significand) {
  long double x = 0.0L;
  std::memcpy(&x, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &sign_exponent, sizeof sign_exponent);
  return x;
}

}  // namespace vadevuz
