#include "numtext/scale_pow10.h"

#include <cassert>
#include <iterator>

namespace vadevuz {
namespace {

// Each entry is the extended value nearest to the power of ten in its comment (ties to even),
// as printed by tools/gen_pow10_tables.py. 1e0 to 1e27 are exact. kSmall[a] is 10^a,
// kMiddle[b - 1] is 10^(32b) and kLarge[c - 1] is 10^(512c).
constexpr Extended kSmall[] = {
    0x1.0000000000000000p+0_ext,    // 1e0
    0x1.4000000000000000p+3_ext,    // 1e1
    0x1.9000000000000000p+6_ext,    // 1e2
    0x1.F400000000000000p+9_ext,    // 1e3
    0x1.3880000000000000p+13_ext,   // 1e4
    0x1.86A0000000000000p+16_ext,   // 1e5
    0x1.E848000000000000p+19_ext,   // 1e6
    0x1.312D000000000000p+23_ext,   // 1e7
    0x1.7D78400000000000p+26_ext,   // 1e8
    0x1.DCD6500000000000p+29_ext,   // 1e9
    0x1.2A05F20000000000p+33_ext,   // 1e10
    0x1.74876E8000000000p+36_ext,   // 1e11
    0x1.D1A94A2000000000p+39_ext,   // 1e12
    0x1.2309CE5400000000p+43_ext,   // 1e13
    0x1.6BCC41E900000000p+46_ext,   // 1e14
    0x1.C6BF526340000000p+49_ext,   // 1e15
    0x1.1C37937E08000000p+53_ext,   // 1e16
    0x1.6345785D8A000000p+56_ext,   // 1e17
    0x1.BC16D674EC800000p+59_ext,   // 1e18
    0x1.158E460913D00000p+63_ext,   // 1e19
    0x1.5AF1D78B58C40000p+66_ext,   // 1e20
    0x1.B1AE4D6E2EF50000p+69_ext,   // 1e21
    0x1.0F0CF064DD592000p+73_ext,   // 1e22
    0x1.52D02C7E14AF6800p+76_ext,   // 1e23
    0x1.A784379D99DB4200p+79_ext,   // 1e24
    0x1.08B2A2C280290940p+83_ext,   // 1e25
    0x1.4ADF4B7320334B90p+86_ext,   // 1e26
    0x1.9D971E4FE8401E74p+89_ext,   // 1e27
    0x1.027E72F1F1281308p+93_ext,   // 1e28
    0x1.431E0FAE6D7217CAp+96_ext,   // 1e29
    0x1.93E5939A08CE9DBEp+99_ext,   // 1e30
    0x1.F8DEF8808B02452Cp+102_ext,  // 1e31
};
constexpr Extended kMiddle[] = {
    0x1.3B8B5B5056E16B3Cp+106_ext,   // 1e32
    0x1.84F03E93FF9F4DAAp+212_ext,   // 1e64
    0x1.DF67562D8B362946p+318_ext,   // 1e96
    0x1.27748F9301D319C0p+425_ext,   // 1e128
    0x1.6C2D4256FFCC2F54p+531_ext,   // 1e160
    0x1.C0E1EF1A724EAAD6p+637_ext,   // 1e192
    0x1.14A52DFFC6799260p+744_ext,   // 1e224
    0x1.54FDD7F73BF3BD1Cp+850_ext,   // 1e256
    0x1.A44DF832B8D45F18p+956_ext,   // 1e288
    0x1.03085E53E599C6ECp+1063_ext,  // 1e320
    0x1.3F484E01B72015A4p+1169_ext,  // 1e352
    0x1.898BC6215DF1542Ep+1275_ext,  // 1e384
    0x1.E515380FD36138B2p+1381_ext,  // 1e416
    0x1.2AF495C3D7EFE7A8p+1488_ext,  // 1e448
    0x1.707DB1B80F2B44C4p+1594_ext,  // 1e480
};
constexpr Extended kLarge[] = {
    0x1.C633415D4C1D238Ep+1700_ext,   // 1e512
    0x1.92ECEB0D02EA182Ep+3401_ext,   // 1e1024
    0x1.65706A7673274FC8p+5102_ext,   // 1e1536
    0x1.3D1676BB8A7ABBCAp+6803_ext,   // 1e2048
    0x1.194AA9804143E14Cp+8504_ext,   // 1e2560
    0x1.F312BA4BB116B516p+10204_ext,  // 1e3072
    0x1.BABB91457E4FE7F0p+11905_ext,  // 1e3584
    0x1.88C0A40514412F36p+13606_ext,  // 1e4096
    0x1.5C6A22C4DDAAB3E0p+15307_ext,  // 1e4608
};

constexpr std::uint64_t kSmallSteps = std::size(kSmall);          // 32: 10^0 to 10^31
constexpr std::uint64_t kMiddleSteps = std::size(kMiddle) + 1;    // 16: b = 0 to 15
constexpr std::uint64_t kLargeStep = kSmallSteps * kMiddleSteps;  // 512
// From 10^-5120 down, beyond the largest scaling the tables make, the result is 0.
constexpr std::int64_t kZeroFrom = -5120;
static_assert(-kZeroFrom == static_cast<std::int64_t>(kLargeStep * (std::size(kLarge) + 1)));

}  // namespace

Extended ScalePow10(Extended x, std::int64_t e) {
  assert(e < -kZeroFrom);  // the steps of 10^(512c) end at c = 9
  if (e == 0) return x;
  if (e <= kZeroFrom) return 0.0_ext;
  const std::uint64_t n = e < 0 ? static_cast<std::uint64_t>(-e) : static_cast<std::uint64_t>(e);
  const std::uint64_t a = n % kSmallSteps, b = n / kSmallSteps % kMiddleSteps, c = n / kLargeStep;
  if (e > 0) {
    x *= kSmall[a];
    if (b > 0) x *= kMiddle[b - 1];
    if (c > 0) x *= kLarge[c - 1];
  } else {
    x /= kSmall[a];
    if (b > 0) x /= kMiddle[b - 1];
    if (c > 0) x /= kLarge[c - 1];
  }
  return x;
}

}  // namespace vadevuz
