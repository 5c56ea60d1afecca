/*
 * Checks HexForm's text for 80-bit extended values given as raw bit patterns. A fixed table covers
 * each kind of pattern on every platform; on x86-64, about 200000 seeded random patterns and a
 * grid of edge cases are also compared with what printf gives for the same bits. Working from bits
 * rather than literals lets the tests reach encodings that arithmetic does not produce, such as
 * unnormals and pseudo-NaNs.
 */
#include "numtext/hex_form.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vadevuz {
namespace {

// The top bit of sign_exponent is the sign and the other 15 are the biased exponent. Bit 63 of
// significand is the explicit integer bit.
struct Pattern {
  std::uint16_t sign_exponent;
  std::uint64_t significand;
};

// What printf("%La") prints on x86-64 for each kind of pattern.
TEST(HexFormTest, EveryKindOfPattern) {
  // The first hex digit holds the significand's top four bits, so the printed exponent is the
  // field minus 16383 minus 3: 0x4000 gives 16384 - 16386 = -2. Field 0 uses the exponent of field
  // 1, -16385, except that zero prints p+0.
  const struct {
    Pattern bits;
    const char* text;
  } rows[] = {
      {{0x3FFF, 0x8000000000000000}, "0x8p-3"},
      {{0xBFFF, 0xC000000000000000}, "-0xcp-3"},
      {{0x3FFF, 0x8000000000000001}, "0x8.000000000000001p-3"},
      {{0x4000, 0x9000000000000000}, "0x9p-2"},
      {{0x3FDA, 0xAFEBFF0BCB24AAFF}, "0xa.febff0bcb24aaffp-40"},
      {{0x7FFE, 0xFFFFFFFFFFFFFFFF}, "0xf.fffffffffffffffp+16380"},
      {{0x4002, 0x8000000000000000}, "0x8p+0"},
      {{0x0001, 0x8000000000000000}, "0x8p-16385"},
      {{0x0000, 0x0000000000000000}, "0x0p+0"},
      {{0x8000, 0x0000000000000000}, "-0x0p+0"},
      {{0x0000, 0x0000000000000001}, "0x0.000000000000001p-16385"},
      {{0x0000, 0x0000000000000010}, "0x0.00000000000001p-16385"},
      {{0x0000, 0x7FFFFFFFFFFFFFFF}, "0x7.fffffffffffffffp-16385"},
      {{0x8000, 0x8000000000000000}, "-0x8p-16385"},  // pseudo-denormal
      {{0x7FFF, 0x8000000000000000}, "inf"},
      {{0xFFFF, 0x8000000000000000}, "-inf"},
      {{0x7FFF, 0xC000000000000000}, "nan"},
      {{0xFFFF, 0xC000000000000000}, "-nan"},
      {{0x7FFF, 0xA000000000000000}, "nan"},
      {{0x7FFF, 0x0000000000000000}, "nan"},  // pseudo-infinity
      {{0x7FFF, 0x4000000000000001}, "nan"},  // pseudo-NaN
      {{0x3FFF, 0x4000000000000000}, "nan"},  // unnormal
      {{0x8005, 0x0000000000000003}, "-nan"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(HexForm(FromBits(row.bits.sign_exponent, row.bits.significand)), row.text);
  }
}

#if defined(__x86_64__)
std::string PrintfForm(Pattern bits) {
  long double x = 0.0L;
  // The bytes are copied because x86-64 keeps the significand in bytes 0 to 7 and the sign and
  // exponent in bytes 8 and 9; no arithmetic touches the pattern on the way.
  std::memcpy(&x, &bits.significand, sizeof bits.significand);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &bits.sign_exponent, sizeof bits.sign_exponent);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%La", x);
  return buffer;
}

// The C library's own formatting of the x87 format is the oracle: random patterns of every
// exponent, with significands that end in runs of zero digits, and the edges of each kind.
TEST(HexFormTest, AgreesWithPrintfOnTheX87Format) {
  std::vector<Pattern> patterns;
  for (const int sign : {0x0000, 0x8000}) {
    for (const int exponent :
         {0x0000, 0x0001, 0x0002, 0x3FFC, 0x3FFF, 0x4000, 0x403E, 0x7FFD, 0x7FFE, 0x7FFF}) {
      for (const std::uint64_t significand :
           {0x0ull, 0x1ull, 0xFull, 0x10ull, 0x7FFFFFFFFFFFFFFFull, 0x8000000000000000ull,
            0x8000000000000001ull, 0xC000000000000000ull, 0xFFFFFFFFFFFFFFFFull,
            0x4000000000000000ull, 0x0800000000000000ull})
        patterns.push_back({static_cast<std::uint16_t>(sign | exponent), significand});
    }
  }
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t word = random();
    const int kept_digits = static_cast<int>(word % 17);  // then zeros to the end
    std::uint64_t significand = random();
    if (kept_digits == 0) {
      significand = 0;
    } else if (kept_digits < 16) {  // all 16 digits kept: nothing to clear
      // Keeps the leading digits: for 3, the mask ~0 >> 12 clears the low 52 bits. Keeping 16
      // would shift by 64, which is undefined, hence the condition above.
      significand &= ~(~0ull >> (4 * kept_digits));
    }
    // Set after the clearing, so about half the patterns surely have the integer bit; the rest
    // keep whatever the random digits gave, which lets unnormals through.
    if (word & 0x100) significand |= 0x8000000000000000ull;
    patterns.push_back({static_cast<std::uint16_t>(word >> 48), significand});
  }
  for (const Pattern& bits : patterns) {
    const std::string expected = PrintfForm(bits);
    ASSERT_EQ(HexForm(FromBits(bits.sign_exponent, bits.significand)), expected)
        << std::hex << bits.sign_exponent << " " << bits.significand;
  }
}
#endif

}  // namespace
}  // namespace vadevuz
