#include "series/kernel/correct_digits.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/extended_bits.h"
#include "base/fpu_environment.h"
#include "tests/support/bits.h"

namespace vadevuz {
namespace {

using test_support::HexText;

// Sums whose relative difference from the exact value lies at and on both sides of 1e-1, 1e-2,
// 1e-5, 1e-11, 1e-12, 1e-14, 1e-15 and 1e-16, with the expected count from exact rationals.
TEST(CorrectDigitsTest, AgainstExactRationals) {
  fpu::ResetEnvironment();
  const struct {
    Extended sum;
    Extended exact;
    int digits;
  } rows[] = {
      // clang-format off
      // gen_correct_digits_cases.py: sum, exact value, correct digits
      {0x1.C999999999999998p+5_ext, 0x1.A000000000000000p+5_ext, 1},  // d near 1e-1
      {0x1.C99999999999999Ap+5_ext, 0x1.A000000000000000p+5_ext, 0},  // d near 1e-1
      {0x1.C99999999999999Cp+5_ext, 0x1.A000000000000000p+5_ext, 0},  // d near 1e-1
      {0x1.7666666666666664p+5_ext, 0x1.A000000000000000p+5_ext, 0},  // d near 1e-1
      {0x1.7666666666666666p+5_ext, 0x1.A000000000000000p+5_ext, 0},  // d near 1e-1
      {0x1.7666666666666668p+5_ext, 0x1.A000000000000000p+5_ext, 1},  // d near 1e-1
      {0x1.A428F5C28F5C28F4p+5_ext, 0x1.A000000000000000p+5_ext, 2},  // d near 1e-2
      {0x1.A428F5C28F5C28F6p+5_ext, 0x1.A000000000000000p+5_ext, 1},  // d near 1e-2
      {0x1.A428F5C28F5C28F8p+5_ext, 0x1.A000000000000000p+5_ext, 1},  // d near 1e-2
      {0x1.9BD70A3D70A3D708p+5_ext, 0x1.A000000000000000p+5_ext, 1},  // d near 1e-2
      {0x1.9BD70A3D70A3D70Ap+5_ext, 0x1.A000000000000000p+5_ext, 1},  // d near 1e-2
      {0x1.9BD70A3D70A3D70Cp+5_ext, 0x1.A000000000000000p+5_ext, 2},  // d near 1e-2
      {0x1.A00110A137F38C52p+5_ext, 0x1.A000000000000000p+5_ext, 5},  // d near 1e-5
      {0x1.A00110A137F38C54p+5_ext, 0x1.A000000000000000p+5_ext, 5},  // d near 1e-5
      {0x1.A00110A137F38C56p+5_ext, 0x1.A000000000000000p+5_ext, 4},  // d near 1e-5
      {0x1.9FFEEF5EC80C73AAp+5_ext, 0x1.A000000000000000p+5_ext, 4},  // d near 1e-5
      {0x1.9FFEEF5EC80C73ACp+5_ext, 0x1.A000000000000000p+5_ext, 5},  // d near 1e-5
      {0x1.9FFEEF5EC80C73AEp+5_ext, 0x1.A000000000000000p+5_ext, 5},  // d near 1e-5
      {0x1.A000000011DDF7E6p+5_ext, 0x1.A000000000000000p+5_ext, 11},  // d near 1e-11
      {0x1.A000000011DDF7E8p+5_ext, 0x1.A000000000000000p+5_ext, 10},  // d near 1e-11
      {0x1.A000000011DDF7EAp+5_ext, 0x1.A000000000000000p+5_ext, 10},  // d near 1e-11
      {0x1.9FFFFFFFEE220816p+5_ext, 0x1.A000000000000000p+5_ext, 10},  // d near 1e-11
      {0x1.9FFFFFFFEE220818p+5_ext, 0x1.A000000000000000p+5_ext, 10},  // d near 1e-11
      {0x1.9FFFFFFFEE22081Ap+5_ext, 0x1.A000000000000000p+5_ext, 11},  // d near 1e-11
      {0x1.A000000001C96596p+5_ext, 0x1.A000000000000000p+5_ext, 12},  // d near 1e-12
      {0x1.A000000001C96598p+5_ext, 0x1.A000000000000000p+5_ext, 11},  // d near 1e-12
      {0x1.A000000001C9659Ap+5_ext, 0x1.A000000000000000p+5_ext, 11},  // d near 1e-12
      {0x1.9FFFFFFFFE369A66p+5_ext, 0x1.A000000000000000p+5_ext, 11},  // d near 1e-12
      {0x1.9FFFFFFFFE369A68p+5_ext, 0x1.A000000000000000p+5_ext, 11},  // d near 1e-12
      {0x1.9FFFFFFFFE369A6Ap+5_ext, 0x1.A000000000000000p+5_ext, 12},  // d near 1e-12
      {0x1.A0000000000492EEp+5_ext, 0x1.A000000000000000p+5_ext, 14},  // d near 1e-14
      {0x1.A0000000000492F0p+5_ext, 0x1.A000000000000000p+5_ext, 13},  // d near 1e-14
      {0x1.A0000000000492F2p+5_ext, 0x1.A000000000000000p+5_ext, 13},  // d near 1e-14
      {0x1.9FFFFFFFFFFB6D0Ep+5_ext, 0x1.A000000000000000p+5_ext, 13},  // d near 1e-14
      {0x1.9FFFFFFFFFFB6D10p+5_ext, 0x1.A000000000000000p+5_ext, 13},  // d near 1e-14
      {0x1.9FFFFFFFFFFB6D12p+5_ext, 0x1.A000000000000000p+5_ext, 14},  // d near 1e-14
      {0x1.A000000000007516p+5_ext, 0x1.A000000000000000p+5_ext, 15},  // d near 1e-15
      {0x1.A000000000007518p+5_ext, 0x1.A000000000000000p+5_ext, 14},  // d near 1e-15
      {0x1.A00000000000751Ap+5_ext, 0x1.A000000000000000p+5_ext, 14},  // d near 1e-15
      {0x1.9FFFFFFFFFFF8AE6p+5_ext, 0x1.A000000000000000p+5_ext, 14},  // d near 1e-15
      {0x1.9FFFFFFFFFFF8AE8p+5_ext, 0x1.A000000000000000p+5_ext, 14},  // d near 1e-15
      {0x1.9FFFFFFFFFFF8AEAp+5_ext, 0x1.A000000000000000p+5_ext, 15},  // d near 1e-15
      {-0x1.4DBF86A314DBF86Cp-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 0},  // d near 1e-1
      {-0x1.4DBF86A314DBF86Ap-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 1},  // d near 1e-1
      {-0x1.4DBF86A314DBF868p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 1},  // d near 1e-1
      {-0x1.1111111111111114p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 1},  // d near 1e-1
      {-0x1.1111111111111112p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 1},  // d near 1e-1
      {-0x1.1111111111111110p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 0},  // d near 1e-1
      {-0x1.327104EE2CC0A9EAp-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 1},  // d near 1e-2
      {-0x1.327104EE2CC0A9E8p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 2},  // d near 1e-2
      {-0x1.327104EE2CC0A9E6p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 2},  // d near 1e-2
      {-0x1.2C5F92C5F92C5F96p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 2},  // d near 1e-2
      {-0x1.2C5F92C5F92C5F94p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 2},  // d near 1e-2
      {-0x1.2C5F92C5F92C5F92p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 1},  // d near 1e-2
      {-0x1.2F6912B163E27F28p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 4},  // d near 1e-5
      {-0x1.2F6912B163E27F26p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 4},  // d near 1e-5
      {-0x1.2F6912B163E27F24p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 5},  // d near 1e-5
      {-0x1.2F678502C20A8A58p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 5},  // d near 1e-5
      {-0x1.2F678502C20A8A56p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 4},  // d near 1e-5
      {-0x1.2F678502C20A8A54p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 4},  // d near 1e-5
      {-0x1.2F684BDA1FFE84AEp-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 10},  // d near 1e-11
      {-0x1.2F684BDA1FFE84ACp-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 10},  // d near 1e-11
      {-0x1.2F684BDA1FFE84AAp-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 11},  // d near 1e-11
      {-0x1.2F684BDA05EE84D2p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 11},  // d near 1e-11
      {-0x1.2F684BDA05EE84D0p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 10},  // d near 1e-11
      {-0x1.2F684BDA05EE84CEp-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 10},  // d near 1e-11
      {-0x1.2F684BDA14441E58p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 11},  // d near 1e-12
      {-0x1.2F684BDA14441E56p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 11},  // d near 1e-12
      {-0x1.2F684BDA14441E54p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 12},  // d near 1e-12
      {-0x1.2F684BDA11A8EB28p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 12},  // d near 1e-12
      {-0x1.2F684BDA11A8EB26p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 11},  // d near 1e-12
      {-0x1.2F684BDA11A8EB24p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 11},  // d near 1e-12
      {-0x1.2F684BDA12F9DAC4p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 13},  // d near 1e-14
      {-0x1.2F684BDA12F9DAC2p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 14},  // d near 1e-14
      {-0x1.2F684BDA12F9DAC0p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 14},  // d near 1e-14
      {-0x1.2F684BDA12F32EBCp-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 14},  // d near 1e-14
      {-0x1.2F684BDA12F32EBAp-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 14},  // d near 1e-14
      {-0x1.2F684BDA12F32EB8p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 13},  // d near 1e-14
      {-0x1.2F684BDA12F6DA26p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 14},  // d near 1e-15
      {-0x1.2F684BDA12F6DA24p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 15},  // d near 1e-15
      {-0x1.2F684BDA12F6DA22p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 15},  // d near 1e-15
      {-0x1.2F684BDA12F62F5Ap-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 15},  // d near 1e-15
      {-0x1.2F684BDA12F62F58p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 15},  // d near 1e-15
      {-0x1.2F684BDA12F62F56p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 14},  // d near 1e-15
      {0x1.DBF5E64D13F94A28p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 1},  // d near 1e-1
      {0x1.DBF5E64D13F94A2Ap-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 1},  // d near 1e-1
      {0x1.DBF5E64D13F94A2Cp-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 0},  // d near 1e-1
      {0x1.856C1984E1CBF6DCp-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 0},  // d near 1e-1
      {0x1.856C1984E1CBF6DEp-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 1},  // d near 1e-1
      {0x1.856C1984E1CBF6E0p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 1},  // d near 1e-1
      {0x1.B504B08C96FE7E46p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 2},  // d near 1e-2
      {0x1.B504B08C96FE7E48p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 1},  // d near 1e-2
      {0x1.B504B08C96FE7E4Ap-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 1},  // d near 1e-2
      {0x1.AC5D4F455EC6C2BEp-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 1},  // d near 1e-2
      {0x1.AC5D4F455EC6C2C0p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 1},  // d near 1e-2
      {0x1.AC5D4F455EC6C2C2p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 2},  // d near 1e-2
      {0x1.B0B21B7A8D37A598p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 5},  // d near 1e-5
      {0x1.B0B21B7A8D37A59Ap-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 4},  // d near 1e-5
      {0x1.B0B21B7A8D37A59Cp-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 4},  // d near 1e-5
      {0x1.B0AFE457688D9B6Cp-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 4},  // d near 1e-5
      {0x1.B0AFE457688D9B6Ep-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 4},  // d near 1e-5
      {0x1.B0AFE457688D9B70p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 5},  // d near 1e-5
      {0x1.B0B0FFE90D781E8Ap-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 11},  // d near 1e-11
      {0x1.B0B0FFE90D781E8Cp-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 10},  // d near 1e-11
      {0x1.B0B0FFE90D781E8Ep-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 10},  // d near 1e-11
      {0x1.B0B0FFE8E84D227Ap-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 10},  // d near 1e-11
      {0x1.B0B0FFE8E84D227Cp-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 10},  // d near 1e-11
      {0x1.B0B0FFE8E84D227Ep-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 11},  // d near 1e-11
      {0x1.B0B0FFE8FCBE6050p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 12},  // d near 1e-12
      {0x1.B0B0FFE8FCBE6052p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 11},  // d near 1e-12
      {0x1.B0B0FFE8FCBE6054p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 11},  // d near 1e-12
      {0x1.B0B0FFE8F906E0B4p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 11},  // d near 1e-12
      {0x1.B0B0FFE8F906E0B6p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 11},  // d near 1e-12
      {0x1.B0B0FFE8F906E0B8p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 12},  // d near 1e-12
      {0x1.B0B0FFE8FAE7626Ep-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 14},  // d near 1e-14
      {0x1.B0B0FFE8FAE76270p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 13},  // d near 1e-14
      {0x1.B0B0FFE8FAE76272p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 13},  // d near 1e-14
      {0x1.B0B0FFE8FADDDE96p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 13},  // d near 1e-14
      {0x1.B0B0FFE8FADDDE98p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 13},  // d near 1e-14
      {0x1.B0B0FFE8FADDDE9Ap-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 14},  // d near 1e-14
      {0x1.B0B0FFE8FAE31A4Cp-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 15},  // d near 1e-15
      {0x1.B0B0FFE8FAE31A4Ep-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 15},  // d near 1e-15
      {0x1.B0B0FFE8FAE31A50p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 14},  // d near 1e-15
      {0x1.B0B0FFE8FAE226B8p-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 14},  // d near 1e-15
      {0x1.B0B0FFE8FAE226BAp-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 15},  // d near 1e-15
      {0x1.B0B0FFE8FAE226BCp-102_ext, 0x1.B0B0FFE8FAE2A084p-102_ext, 15},  // d near 1e-15
      {0x1.6000000000000000p+3_ext, 0x1.4000000000000000p+3_ext, 1},  // d = 1e-1
      {0x1.6000000000000002p+3_ext, 0x1.4000000000000000p+3_ext, 0},  // d next to 1e-1
      {0x1.5FFFFFFFFFFFFFFEp+3_ext, 0x1.4000000000000000p+3_ext, 1},  // d next to 1e-1
      {0x1.2000000000000000p+3_ext, 0x1.4000000000000000p+3_ext, 1},  // d = 1e-1
      {0x1.1FFFFFFFFFFFFFFEp+3_ext, 0x1.4000000000000000p+3_ext, 0},  // d next to 1e-1
      {0x1.2000000000000002p+3_ext, 0x1.4000000000000000p+3_ext, 1},  // d next to 1e-1
      {0x1.86A1000000000000p+16_ext, 0x1.86A0000000000000p+16_ext, 5},  // d = 1e-5
      {0x1.86A1000000000002p+16_ext, 0x1.86A0000000000000p+16_ext, 4},  // d next to 1e-5
      {0x1.86A0FFFFFFFFFFFEp+16_ext, 0x1.86A0000000000000p+16_ext, 5},  // d next to 1e-5
      {0x1.869F000000000000p+16_ext, 0x1.86A0000000000000p+16_ext, 5},  // d = 1e-5
      {0x1.869EFFFFFFFFFFFEp+16_ext, 0x1.86A0000000000000p+16_ext, 4},  // d next to 1e-5
      {0x1.869F000000000002p+16_ext, 0x1.86A0000000000000p+16_ext, 5},  // d next to 1e-5
      {0x1.D1A94A2002000000p+39_ext, 0x1.D1A94A2000000000p+39_ext, 12},  // d = 1e-12
      {0x1.D1A94A2002000002p+39_ext, 0x1.D1A94A2000000000p+39_ext, 11},  // d next to 1e-12
      {0x1.D1A94A2001FFFFFEp+39_ext, 0x1.D1A94A2000000000p+39_ext, 12},  // d next to 1e-12
      {0x1.D1A94A1FFE000000p+39_ext, 0x1.D1A94A2000000000p+39_ext, 12},  // d = 1e-12
      {0x1.D1A94A1FFDFFFFFEp+39_ext, 0x1.D1A94A2000000000p+39_ext, 11},  // d next to 1e-12
      {0x1.D1A94A1FFE000002p+39_ext, 0x1.D1A94A2000000000p+39_ext, 12},  // d next to 1e-12
      {0x1.C6BF526340008000p+49_ext, 0x1.C6BF526340000000p+49_ext, 15},  // d = 1e-15
      {0x1.C6BF526340008002p+49_ext, 0x1.C6BF526340000000p+49_ext, 14},  // d next to 1e-15
      {0x1.C6BF526340007FFEp+49_ext, 0x1.C6BF526340000000p+49_ext, 15},  // d next to 1e-15
      {0x1.C6BF52633FFF8000p+49_ext, 0x1.C6BF526340000000p+49_ext, 15},  // d = 1e-15
      {0x1.C6BF52633FFF7FFEp+49_ext, 0x1.C6BF526340000000p+49_ext, 14},  // d next to 1e-15
      {0x1.C6BF52633FFF8002p+49_ext, 0x1.C6BF526340000000p+49_ext, 15},  // d next to 1e-15
      {0x1.1C37937E08000800p+53_ext, 0x1.1C37937E08000000p+53_ext, 15},  // d = 1e-16
      {0x1.1C37937E08000802p+53_ext, 0x1.1C37937E08000000p+53_ext, 15},  // d next to 1e-16
      {0x1.1C37937E080007FEp+53_ext, 0x1.1C37937E08000000p+53_ext, 15},  // d next to 1e-16
      {0x1.1C37937E07FFF800p+53_ext, 0x1.1C37937E08000000p+53_ext, 15},  // d = 1e-16
      {0x1.1C37937E07FFF7FEp+53_ext, 0x1.1C37937E08000000p+53_ext, 15},  // d next to 1e-16
      {0x1.1C37937E07FFF802p+53_ext, 0x1.1C37937E08000000p+53_ext, 15},  // d next to 1e-16
      {-0x1.A000000000000000p+5_ext, 0x1.A000000000000000p+5_ext, 0},  // other sign
      {0x0p+0_ext, 0x1.A000000000000000p+5_ext, 0},  // d = 1
      {0x1.A000000000000000p+6_ext, 0x1.A000000000000000p+5_ext, 0},  // d = 1
      {0x1.9FFFFFFFFFFFFFFEp+6_ext, 0x1.A000000000000000p+5_ext, 0},  // d below 1
      {0x1.0000000000000000p-16000_ext, 0x1.A000000000000000p+5_ext, 0},  // far below
      {0x1.A000000000000000p+5_ext, 0x1.0000000000000000p-16000_ext, 0},  // far above
      {0x1.A000000000000002p+5_ext, 0x1.A000000000000000p+5_ext, 15},  // one unit in the last place
      {0x1.A000000000000000p+5_ext, 0x1.A000000000000000p+5_ext, 15},  // equal
      {0x1.9FFFFFFFFFA56760p+5_ext, 0x1.A000000000000000p+5_ext, 12},  // series k=3 q=0.5
      {-0x1.2F684BD9F6E4A000p-3_ext, -0x1.2F684BDA12F684BEp-3_ext, 10},  // series k=3 q=-0.5
      {0x1.FFFFFFFFFA600000p+1_ext, 0x1.0000000000000000p+2_ext, 11},  // series k=1 q=0.5
      {0x1.DAFFFFFFFFE67B2Ap+10_ext, 0x1.DAFFFFFFFFFFFFEAp+10_ext, 13},  // series k=2 q=0.9
      {0x1.9344A88E471105B0p+57_ext, 0x1.9344A88E471105B8p+57_ext, 15},  // series k=10 q=0.9
      // clang-format on
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CorrectDigits(row.sum, row.exact), row.digits)
        << "sum " << HexText(row.sum) << ", exact " << HexText(row.exact);
  }
  EXPECT_TRUE(fpu::IsStartupEnvironment());
}

// Values the rows above do not reach: zeros, subnormals, infinities, NaNs and unnormals, none
// of which raises a flag.
TEST(CorrectDigitsTest, ZerosSubnormalsAndSpecials) {
  fpu::ResetEnvironment();
  constexpr Extended kInfinity = kExtendedInfinity;
  constexpr Extended kNaN = kExtendedQuietNaN;
  const Extended unnormal = FromBits(kExponentOfOne, 0x4000000000000000);
  const Extended pseudo_denormal = FromBits(0, kLeadingBit);  // 2^-16382, as the x87 reads it
  const struct {
    const char* name;
    Extended sum;
    Extended exact;
    int digits;
  } rows[] = {
      {"both zero", 0.0_ext, 0.0_ext, 15},
      {"zeros of both signs", -0.0_ext, 0.0_ext, 15},
      {"exact zero", 0x1p-16445_ext, 0.0_ext, 0},
      {"subnormal one unit off", 0x3p-16445_ext, 0x2p-16445_ext, 0},  // d = 1/2
      {"subnormal d = 1e-1", 0x9p-16445_ext, 0xAp-16445_ext, 1},
      {"subnormal next to a normal", 0x1p-16382_ext, FromBits(0x0000, 0x7FFFFFFFFFFFFFFF), 15},
      {"pseudo-denormal read as 2^-16382", pseudo_denormal, 0x1p-16382_ext, 15},
      {"infinite sum", kInfinity, 52.0_ext, 0},
      {"infinite exact", 52.0_ext, kInfinity, 0},
      {"infinite both", kInfinity, kInfinity, 0},
      {"NaN sum", kNaN, 52.0_ext, 0},
      {"NaN exact", 52.0_ext, kNaN, 0},
      {"unnormal sum", unnormal, 0.5_ext, 0},
      {"unnormal exact", 0.5_ext, unnormal, 0},
  };
  for (const auto& row : rows) EXPECT_EQ(CorrectDigits(row.sum, row.exact), row.digits) << row.name;
  EXPECT_TRUE(fpu::IsStartupEnvironment());
}

}  // namespace
}  // namespace vadevuz
