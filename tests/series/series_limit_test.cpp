#include "series/kernel/series_limit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/fpu_environment.h"
#include "tests/support/bits.h"

namespace vadevuz {
namespace {

using test_support::DescribeBits;
using test_support::ExpectSameBits;
using test_support::FromBits;

TEST(SeriesLimitTest, EulerianCoefficients) {
  using Row = std::array<std::uint64_t, kLargestLimitExponent>;
  EXPECT_EQ(EulerianCoefficients(1), (Row{1}));
  EXPECT_EQ(EulerianCoefficients(2), (Row{1, 1}));
  EXPECT_EQ(EulerianCoefficients(3), (Row{1, 4, 1}));
  EXPECT_EQ(EulerianCoefficients(4), (Row{1, 11, 11, 1}));
  EXPECT_EQ(EulerianCoefficients(5), (Row{1, 26, 66, 26, 1}));
  EXPECT_EQ(EulerianCoefficients(10),
            (Row{1, 1013, 47840, 455192, 1310354, 1310354, 455192, 47840, 1013, 1}));
  for (std::int32_t k = 1; k <= kLargestLimitExponent; ++k) {
    std::uint64_t total = 0;  // the coefficients of A_k add up to k!
    for (const std::uint64_t c : EulerianCoefficients(k)) total += c;
    std::uint64_t factorial = 1;
    for (std::int32_t i = 2; i <= k; ++i) factorial *= static_cast<std::uint64_t>(i);
    EXPECT_EQ(total, factorial) << k;
  }
  EXPECT_EQ(EulerianCoefficients(0), Row{});
  EXPECT_EQ(EulerianCoefficients(11), Row{});
}

TEST(SeriesLimitTest, SimpleValues) {
  fpu::ResetEnvironment();
  EXPECT_EQ(SeriesLimit(0, 0.5_ext), 2.0_ext);
  EXPECT_EQ(SeriesLimit(1, 0.5_ext), 4.0_ext);
  EXPECT_EQ(SeriesLimit(3, 0.5_ext), 52.0_ext);
  EXPECT_EQ(SeriesLimit(10, 0.5_ext), 408990252.0_ext);
  EXPECT_EQ(SeriesLimit(3, -0.5_ext), -4.0_ext / 27.0_ext);  // -4/27, one rounding in both
  EXPECT_EQ(SeriesLimit(2, 0.0_ext), 1.0_ext);
  EXPECT_EQ(SeriesLimit(7, -0.0_ext), 1.0_ext);
  EXPECT_EQ(SeriesLimit(0, 0x1p-16445_ext), 1.0_ext);  // 1 + 2^-16445 rounds to 1
}

// Seeded cases with their exact limits rounded once, from the rational reference: q near 1,
// near -1 (where A_k(-1) = 0 for even k cancels), near 0, subnormal, anywhere, and at and next
// to the roots of A_k in (-1, 0) (A_3's near -0.268), where a wide float loses every digit.
TEST(SeriesLimitTest, CorrectlyRoundedAgainstExactRationals) {
  const struct {
    std::int32_t k;
    Extended q;
    Extended limit;
  } rows[] = {
      // gen_series_limit_cases.py 20261216: k, q, the limit rounded once to extended
      {0, 0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.0000000000000000p+64_ext},       // near 1
      {0, 0x1.FFFFFFFFFFFD8FBEp-1_ext, 0x1.A3EDD74107121FBAp+47_ext},       // near 1
      {0, 0x1.FFFFFFFFFFFC7F90p-1_ext, 0x1.246DBB6D24A49000p+47_ext},       // near 1
      {0, -0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.0000000000000000p-1_ext},       // near -1
      {0, -0x1.FFFFFFFFFFFD8FBEp-1_ext, 0x1.0000000000009C10p-1_ext},       // near -1
      {0, -0x1.FFFFFFFFFFFFF97Cp-1_ext, 0x1.00000000000001A2p-1_ext},       // near -1
      {0, 0x1.D9DB516EFE3236A4p-186_ext, 0x1.0000000000000000p+0_ext},      // near 0
      {0, -0x1.9DFC26B6510F0B5Ap-122_ext, 0x1.0000000000000000p+0_ext},     // near 0
      {0, -0x1.9AC3D6481FABB7F8p-4304_ext, 0x1.0000000000000000p+0_ext},    // near 0
      {0, 0x1.564D040B939E1828p-16383_ext, 0x1.0000000000000000p+0_ext},    // subnormal
      {0, -0x1.0000000000000000p-16445_ext, 0x1.0000000000000000p+0_ext},   // subnormal
      {0, 0x1.DADF63B833E5E82Cp-2_ext, 0x1.DD6202F27C8D549Cp+0_ext},        // anywhere
      {0, 0x1.3BD6FDD76B275894p-2_ext, 0x1.722D170470C0B58Ep+0_ext},        // anywhere
      {1, 0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.0000000000000000p+128_ext},      // near 1
      {1, 0x1.FFFFFFFFFFE00EC6p-1_ext, 0x1.00ED0415D8390798p+88_ext},       // near 1
      {1, 0x1.FFFFFFFFFFFFFC8Cp-1_ext, 0x1.5781BE28037AF886p+110_ext},      // near 1
      {1, -0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.0000000000000002p-2_ext},       // near -1
      {1, -0x1.FFFFFFFFFFE00EC6p-1_ext, 0x1.00000000000FF89Ep-2_ext},       // near -1
      {1, -0x1.FFFFFFFFFCB7225Ep-1_ext, 0x1.0000000001A46ED2p-2_ext},       // near -1
      {1, 0x1.6E6305E5A6307D2Cp-169_ext, 0x1.0000000000000000p+0_ext},      // near 0
      {1, -0x1.FC84AFC4DF7D109Cp-148_ext, 0x1.0000000000000000p+0_ext},     // near 0
      {1, -0x1.9B6DC07FA8F8F086p-2464_ext, 0x1.0000000000000000p+0_ext},    // near 0
      {1, 0x1.0DF1907587966BC0p-16385_ext, 0x1.0000000000000000p+0_ext},    // subnormal
      {1, -0x1.0000000000000000p-16445_ext, 0x1.0000000000000000p+0_ext},   // subnormal
      {1, -0x1.1FBC3BA1B47AB160p-1_ext, 0x1.A3B546CF5EE9CF08p-2_ext},       // anywhere
      {1, 0x1.17C59B2E62F48ABCp-1_ext, 0x1.3717D447D19D8404p+2_ext},        // anywhere
      {2, 0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.0000000000000000p+193_ext},      // near 1
      {2, 0x1.FFFFFFFFFFE0E480p-1_ext, 0x1.16ACC5C94AD657DEp+133_ext},      // near 1
      {2, 0x1.FFFFFFFFFFFFFD2Ap-1_ext, 0x1.672B80EF86F8BE8Ep+167_ext},      // near 1
      {2, -0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.0000000000000002p-67_ext},      // near -1
      {2, -0x1.FFFFFFFFFFE0E480p-1_ext, 0x1.F1B80000002D5C10p-48_ext},      // near -1
      {2, -0x1.FFFFFB957D970720p-1_ext, 0x1.1AA09DE64AB1C99Ap-26_ext},      // near -1
      {2, 0x1.9ACD6C4075FEB4F6p-120_ext, 0x1.0000000000000000p+0_ext},      // near 0
      {2, -0x1.84D35DEBEED8B9B4p-56_ext, 0x1.FFFFFFFFFFFFF3DAp-1_ext},      // near 0
      {2, -0x1.626B9B859C5CD0D4p-12207_ext, 0x1.0000000000000000p+0_ext},   // near 0
      {2, 0x1.73B79140D0044FA8p-16384_ext, 0x1.0000000000000000p+0_ext},    // subnormal
      {2, -0x1.0000000000000000p-16445_ext, 0x1.0000000000000000p+0_ext},   // subnormal
      {2, -0x1.EAEFA1285B400EC8p-1_ext, 0x1.66B4FF76A56E1964p-8_ext},       // anywhere
      {2, 0x1.A16969F2218041C0p-5_ext, 0x1.3ABF25BBF37F97DAp+0_ext},        // anywhere
      {3, 0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.7FFFFFFFFFFFFFFEp+258_ext},      // near 1
      {3, 0x1.FFFFFFFFFFF1FCFEp-1_ext, 0x1.46723FB774867604p+183_ext},      // near 1
      {3, 0x1.FFFFFFFFFFFFFFAEp-1_ext, 0x1.1CFCC8471CDEF4D0p+237_ext},      // near 1
      {3, -0x1.FFFFFFFFFFFFFFFEp-1_ext, -0x1.0000000000000000p-3_ext},      // near -1
      {3, -0x1.FFFFFFFFFFF1FCFEp-1_ext, -0x1.0000000000070180p-3_ext},      // near -1
      {3, -0x1.FFFFFFFFFF8EDE7Ep-1_ext, -0x1.00000000003890C0p-3_ext},      // near -1
      {3, 0x1.29AA037EB42C6CEAp-5_ext, 0x1.546330C9B5DC21ACp+0_ext},        // near 0
      {3, -0x1.6DD9D88BEBECEC4Ep-39_ext, 0x1.FFFFFFFFD244C4EEp-1_ext},      // near 0
      {3, -0x1.71EAD8CE5A994840p-7492_ext, 0x1.0000000000000000p+0_ext},    // near 0
      {3, 0x1.A842E3E76C813A6Cp-16383_ext, 0x1.0000000000000000p+0_ext},    // subnormal
      {3, -0x1.0000000000000000p-16445_ext, 0x1.0000000000000000p+0_ext},   // subnormal
      {3, -0x1.0EE8D9D479C926CCp-1_ext, -0x1.395AC20F684DCEC2p-3_ext},      // anywhere
      {3, -0x1.DD6B1E1A7321A20Cp-2_ext, -0x1.1EF1126CB34DA67Cp-3_ext},      // anywhere
      {3, -0x1.126145E9ECD56316p-2_ext, -0x1.BB7F0DF06D3DE2C8p-65_ext},     // root of A_3
      {3, -0x1.126145E9ECD56314p-2_ext, -0x1.9193D2F202D8BFECp-67_ext},     // root of A_3
      {3, -0x1.126145E9ECD56312p-2_ext, 0x1.E56A48EED7A305ACp-66_ext},      // root of A_3
      {3, 0x1.FFFFFFFBFFFFFFFEp-1_ext, 0x1.7FFFFFFA0000000Ap+126_ext},      // next to a tie
      {3, 0x1.FFFFFFFC00000000p-1_ext, 0x1.7FFFFFFD00000000p+126_ext},      // tie
      {3, 0x1.FFFFFFFC00000002p-1_ext, 0x1.8000000000000000p+126_ext},      // next to a tie
      {4, 0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.7FFFFFFFFFFFFFFEp+324_ext},      // near 1
      {4, 0x1.FFFFFFFFFFE2019Cp-1_ext, 0x1.09663F04A82F6754p+225_ext},      // near 1
      {4, 0x1.FFFFFFFFFFFFF7F2p-1_ext, 0x1.7323D26ECDE4B95Ap+274_ext},      // near 1
      {4, -0x1.FFFFFFFFFFFFFFFEp-1_ext, -0x1.0000000000000002p-66_ext},     // near -1
      {4, -0x1.FFFFFFFFFFE2019Cp-1_ext, -0x1.DFE64000002A2B7Ap-47_ext},     // near -1
      {4, -0x1.FFFFFDAD8C61A26Cp-1_ext, -0x1.2939D1346CC96F78p-26_ext},     // near -1
      {4, 0x1.B444EA6C5DE9F278p-175_ext, 0x1.0000000000000000p+0_ext},      // near 0
      {4, -0x1.71BFE81A95F21B70p-57_ext, 0x1.FFFFFFFFFFFFE8E4p-1_ext},      // near 0
      {4, -0x1.333017C4B945861Cp-2526_ext, 0x1.0000000000000000p+0_ext},    // near 0
      {4, 0x1.388BA50B2C134CB8p-16383_ext, 0x1.0000000000000000p+0_ext},    // subnormal
      {4, -0x1.0000000000000000p-16445_ext, 0x1.0000000000000000p+0_ext},   // subnormal
      {4, 0x1.04FB3A35DE72EC56p-1_ext, 0x1.52D3EE97657D1032p+8_ext},        // anywhere
      {4, 0x1.972DF942E5DD15D0p-2_ext, 0x1.69F4E56F61EEF830p+6_ext},        // anywhere
      {4, -0x1.9DC7AFDB7B460BF6p-4_ext, -0x1.B7C6D27F2814297Cp-65_ext},     // root of A_4
      {4, -0x1.9DC7AFDB7B460BF4p-4_ext, -0x1.6D79556D22D14D7Ap-67_ext},     // root of A_4
      {4, -0x1.9DC7AFDB7B460BF2p-4_ext, 0x1.010A27C896AB82C0p-65_ext},      // root of A_4
      {5, 0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.DFFFFFFFFFFFFFFCp+390_ext},      // near 1
      {5, 0x1.FFFFFFFFFFF7636Ap-1_ext, 0x1.3480A6EF02A188BAp+282_ext},      // near 1
      {5, 0x1.FFFFCF7CA07510D8p-1_ext, 0x1.3C47A6017C512878p+123_ext},      // near 1
      {5, -0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.0000000000000000p-2_ext},       // near -1
      {5, -0x1.FFFFFFFFFFF7636Ap-1_ext, 0x1.0000000000044E4Ap-2_ext},       // near -1
      {5, -0x1.FFFFFF90607A5F68p-1_ext, 0x1.00000037CFC2C29Cp-2_ext},       // near -1
      {5, 0x1.CE085C1203AEAF08p-46_ext, 0x1.0000000000E7042Ep+0_ext},       // near 0
      {5, -0x1.E6B516A27274AB52p-78_ext, 0x1.0000000000000000p+0_ext},      // near 0
      {5, -0x1.7C8E9D23E4F5FA7Ep-9793_ext, 0x1.0000000000000000p+0_ext},    // near 0
      {5, 0x1.E11EF8E64D458D90p-16384_ext, 0x1.0000000000000000p+0_ext},    // subnormal
      {5, -0x1.0000000000000000p-16445_ext, 0x1.0000000000000000p+0_ext},   // subnormal
      {5, -0x1.7DBB77DBDDDF2B98p-1_ext, 0x1.1BA7DF166B4391D4p-2_ext},       // anywhere
      {5, 0x1.9D7F77DF29C6C4E8p-3_ext, 0x1.1B6DF03BE0A699DAp+5_ext},        // anywhere
      {5, -0x1.B8E8BE69086EFC74p-2_ext, 0x1.6BA317F51AD34894p-65_ext},      // root of A_5
      {5, -0x1.B8E8BE69086EFC72p-2_ext, -0x1.0DEA06AF877FB56Ep-66_ext},     // root of A_5
      {5, -0x1.B8E8BE69086EFC70p-2_ext, -0x1.3CC68F5251297F02p-64_ext},     // root of A_5
      {5, -0x1.610B778D2F346524p-5_ext, -0x1.06447FE50E2C12A4p-65_ext},     // root of A_5
      {5, -0x1.610B778D2F346522p-5_ext, 0x1.EBD5225A5B2C9EAEp-66_ext},      // root of A_5
      {5, -0x1.610B778D2F346520p-5_ext, 0x1.790CD11FB4AC58AAp-64_ext},      // root of A_5
      {6, 0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.67FFFFFFFFFFFFFCp+457_ext},      // near 1
      {6, 0x1.FFFFFFFFFFF1067Ap-1_ext, 0x1.1E285852E49AC660p+325_ext},      // near 1
      {6, 0x1.FFFFFFFFFFFFC112p-1_ext, 0x1.951C3D1554F51B4Cp+366_ext},      // near 1
      {6, -0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.1000000000000002p-64_ext},      // near -1
      {6, -0x1.FFFFFFFFFFF1067Ap-1_ext, 0x1.FD23CC000016562Ap-46_ext},      // near -1
      {6, -0x1.FFFFFFFFFFFEE1E6p-1_ext, 0x1.2FFBA0000000FECCp-49_ext},      // near -1
      {6, 0x1.9613A1547410A244p-8_ext, 0x1.6CF093953F1498C4p+0_ext},        // near 0
      {6, -0x1.1D9BB385E799E6AAp-31_ext, 0x1.FFFFFEE2644C9674p-1_ext},      // near 0
      {6, -0x1.A886DC4B24D429A0p-3151_ext, 0x1.0000000000000000p+0_ext},    // near 0
      {6, 0x1.0C99F8D6C4461BD0p-16384_ext, 0x1.0000000000000000p+0_ext},    // subnormal
      {6, -0x1.0000000000000000p-16445_ext, 0x1.0000000000000000p+0_ext},   // subnormal
      {6, -0x1.E9BE1B881D65E648p-3_ext, 0x1.3D4E3ECE0626BAB6p-3_ext},       // anywhere
      {6, 0x1.29614166E8715E3Ap-1_ext, 0x1.5A7E0B4B40CCC482p+16_ext},       // anywhere
      {6, -0x1.C2E8E350A06D2A80p-3_ext, 0x1.556DC8A7A30E3156p-63_ext},      // root of A_6
      {6, -0x1.C2E8E350A06D2A7Ep-3_ext, 0x1.0D7576E845FD7E56p-65_ext},      // root of A_6
      {6, -0x1.C2E8E350A06D2A7Cp-3_ext, -0x1.9D661A67001EE456p-64_ext},     // root of A_6
      {6, -0x1.3FE29BF564B3255Ap-6_ext, -0x1.54B27DFA7B1CFF28p-64_ext},     // root of A_6
      {6, -0x1.3FE29BF564B32558p-6_ext, -0x1.66B95431EA76CC02p-68_ext},     // root of A_6
      {6, -0x1.3FE29BF564B32556p-6_ext, 0x1.27DB53743DCE25A8p-64_ext},      // root of A_6
      {7, 0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.3AFFFFFFFFFFFFFCp+524_ext},      // near 1
      {7, 0x1.FFFFFFFFFFF95CD8p-1_ext, 0x1.5EC55E398DD8D33Ep+382_ext},      // near 1
      {7, 0x1.FFFFFFFFFFF7435Ep-1_ext, 0x1.3754C8E862216636p+379_ext},      // near 1
      {7, -0x1.FFFFFFFFFFFFFFFEp-1_ext, -0x1.1000000000000002p+0_ext},      // near -1
      {7, -0x1.FFFFFFFFFFF95CD8p-1_ext, -0x1.10000000000386AEp+0_ext},      // near -1
      {7, -0x1.FFFFFFFFFFFFFE96p-1_ext, -0x1.10000000000000C0p+0_ext},      // near -1
      {7, 0x1.2C81A4253A30DE2Ep-61_ext, 0x1.00000000000004B2p+0_ext},       // near 0
      {7, -0x1.BAF5BD4924611E16p-174_ext, 0x1.0000000000000000p+0_ext},     // near 0
      {7, -0x1.8A71D8BF32947CD0p-11443_ext, 0x1.0000000000000000p+0_ext},   // near 0
      {7, 0x1.956AB7379820A1B0p-16385_ext, 0x1.0000000000000000p+0_ext},    // subnormal
      {7, -0x1.0000000000000000p-16445_ext, 0x1.0000000000000000p+0_ext},   // subnormal
      {7, -0x1.55691AAC8A736120p-4_ext, -0x1.17422A69A0293964p+0_ext},      // anywhere
      {7, 0x1.5AE3EC92651E6A10p-1_ext, 0x1.AE2BB06C03FBD620p+23_ext},       // anywhere
      {7, -0x1.121046D0EB42AFCEp-1_ext, -0x1.23143D721FE8071Cp-62_ext},     // root of A_7
      {7, -0x1.121046D0EB42AFCCp-1_ext, 0x1.9D2F945FD5C365A4p-63_ext},      // root of A_7
      {7, -0x1.121046D0EB42AFCAp-1_ext, 0x1.6021E8E8FAD5B664p-61_ext},      // root of A_7
      {7, -0x1.F5FBD403993902ECp-4_ext, 0x1.107672EE4D28D354p-62_ext},      // root of A_7
      {7, -0x1.F5FBD403993902EAp-4_ext, 0x1.67EAB59BF38A2DF8p-65_ext},      // root of A_7
      {7, -0x1.F5FBD403993902E8p-4_ext, -0x1.6CF78B0EA08C8FACp-63_ext},     // root of A_7
      {7, -0x1.2BC8D08111B1D08Cp-7_ext, -0x1.0EE0CDB405AB7BA6p-63_ext},     // root of A_7
      {7, -0x1.2BC8D08111B1D08Ap-7_ext, -0x1.5C9206068FD774F0p-65_ext},     // root of A_7
      {7, -0x1.2BC8D08111B1D088p-7_ext, 0x1.825F2AC2F6FF04BCp-65_ext},      // root of A_7
      {8, 0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.3AFFFFFFFFFFFFFCp+591_ext},      // near 1
      {8, 0x1.FFFFFFFFFFE838DAp-1_ext, 0x1.1D15DF33C4B3E750p+415_ext},      // near 1
      {8, 0x1.FFFFFFFFFF6A78E6p-1_ext, 0x1.3700B93638741514p+391_ext},      // near 1
      {8, -0x1.FFFFFFFFFFFFFFFEp-1_ext, -0x1.F000000000000002p-62_ext},     // near -1
      {8, -0x1.FFFFFFFFFFE838DAp-1_ext, -0x1.708ECD000019ACA8p-42_ext},     // near -1
      {8, -0x1.FFFFFC88B9DDB5B2p-1_ext, -0x1.ADC5FCF928CA7266p-21_ext},     // near -1
      {8, 0x1.41B98EE590CA2B4Ap-149_ext, 0x1.0000000000000000p+0_ext},      // near 0
      {8, -0x1.9AFC4C16967F1F30p-160_ext, 0x1.0000000000000000p+0_ext},     // near 0
      {8, -0x1.BB3D9664585A9A18p-14383_ext, 0x1.0000000000000000p+0_ext},   // near 0
      {8, 0x1.6068E7E6FD352AA4p-16383_ext, 0x1.0000000000000000p+0_ext},    // subnormal
      {8, -0x1.0000000000000000p-16445_ext, 0x1.0000000000000000p+0_ext},   // subnormal
      {8, -0x1.1D96265F6D7405A4p-2_ext, 0x1.97C3DDAD3227BCDEp+0_ext},       // anywhere
      {8, -0x1.A800459E3C24798Ep-1_ext, -0x1.A6CA36CD467EDF54p+0_ext},      // anywhere
      {8, -0x1.465BC1B2DD5D8BCCp-2_ext, -0x1.050D0DC0BD4B4304p-60_ext},     // root of A_8
      {8, -0x1.465BC1B2DD5D8BCAp-2_ext, 0x1.76C7AD222E2D8CD2p-63_ext},      // root of A_8
      {8, -0x1.465BC1B2DD5D8BC8p-2_ext, 0x1.62BEF90948D6A63Ap-60_ext},      // root of A_8
      {8, -0x1.257AF1EF4D4DA55Ap-4_ext, 0x1.A177660530330E48p-61_ext},      // root of A_8
      {8, -0x1.257AF1EF4D4DA558p-4_ext, 0x1.7DEF8D7B6024F068p-63_ext},      // root of A_8
      {8, -0x1.257AF1EF4D4DA556p-4_ext, -0x1.C4FF3E8F00412C2Ap-62_ext},     // root of A_8
      {8, -0x1.1ECBBDF8B164B9D8p-8_ext, -0x1.89EB6CD5C4295F70p-64_ext},     // root of A_8
      {8, -0x1.1ECBBDF8B164B9D6p-8_ext, 0x1.503991AAB3396B3Ep-69_ext},      // root of A_8
      {8, -0x1.1ECBBDF8B164B9D4p-8_ext, 0x1.9EEF05F06F5CF624p-64_ext},      // root of A_8
      {9, 0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.625FFFFFFFFFFFFAp+658_ext},      // near 1
      {9, 0x1.FFFFFFFFFFF7B66Cp-1_ext, 0x1.F1F8104BCE89F0C2p+477_ext},      // near 1
      {9, 0x1.FFFFFFFFFFFE96CAp-1_ext, 0x1.6A9477971AF56FF6p+503_ext},      // near 1
      {9, -0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.F000000000000002p+2_ext},       // near -1
      {9, -0x1.FFFFFFFFFFF7B66Cp-1_ext, 0x1.F000000000080748p+2_ext},       // near -1
      {9, -0x1.FFFFF43EAEB50A4Ap-1_ext, 0x1.F0000B63458E8FF2p+2_ext},       // near -1
      {9, 0x1.02ACE08E983A564Ap-138_ext, 0x1.0000000000000000p+0_ext},      // near 0
      {9, -0x1.464A22F312D36954p-91_ext, 0x1.0000000000000000p+0_ext},      // near 0
      {9, -0x1.34830CCF7402B6FCp-8153_ext, 0x1.0000000000000000p+0_ext},    // near 0
      {9, 0x1.478539762EB59348p-16383_ext, 0x1.0000000000000000p+0_ext},    // subnormal
      {9, -0x1.0000000000000000p-16445_ext, 0x1.0000000000000000p+0_ext},   // subnormal
      {9, -0x1.21356B2969CB99B8p-3_ext, 0x1.021243C4BB6CB270p+3_ext},       // anywhere
      {9, 0x1.007B666717DEBC5Ap-1_ext, 0x1.BBA755062508DFDAp+24_ext},       // anywhere
      {9, -0x1.374B6F0D10B52FFAp-1_ext, 0x1.E3FCDA3588900B1Cp-60_ext},      // root of A_9
      {9, -0x1.374B6F0D10B52FF8p-1_ext, -0x1.B43F87C674644F92p-60_ext},     // root of A_9
      {9, -0x1.374B6F0D10B52FF6p-1_ext, -0x1.531EFA709C562A92p-58_ext},     // root of A_9
      {9, -0x1.9D2F607171D453D6p-3_ext, -0x1.AB641320599CCCA6p-60_ext},     // root of A_9
      {9, -0x1.9D2F607171D453D4p-3_ext, 0x1.67118FB054ED7F82p-61_ext},      // root of A_9
      {9, -0x1.9D2F607171D453D2p-3_ext, 0x1.893AD16857452614p-59_ext},      // root of A_9
      {9, -0x1.62146144223CDFB0p-5_ext, 0x1.ABAEE36D3F275808p-62_ext},      // root of A_9
      {9, -0x1.62146144223CDFAEp-5_ext, -0x1.8E1DC7DB0633E336p-62_ext},     // root of A_9
      {9, -0x1.62146144223CDFACp-5_ext, -0x1.31FA9CC8D2E3C79Cp-60_ext},     // root of A_9
      {9, -0x1.160B3F8C41F30794p-9_ext, -0x1.425872158E964A78p-63_ext},     // root of A_9
      {9, -0x1.160B3F8C41F30792p-9_ext, -0x1.A9774DE6094A207Cp-65_ext},     // root of A_9
      {9, -0x1.160B3F8C41F30790p-9_ext, 0x1.B6732C8A27C4E8ECp-65_ext},      // root of A_9
      {10, 0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.BAF7FFFFFFFFFFF8p+725_ext},     // near 1
      {10, 0x1.FFFFFFFFFFF98C76p-1_ext, 0x1.273143B7D969DD54p+531_ext},     // near 1
      {10, 0x1.FFFFFFFFFDA9058Cp-1_ext, 0x1.3B69E1A1600C008Ap+459_ext},     // near 1
      {10, -0x1.FFFFFFFFFFFFFFFEp-1_ext, 0x1.5980000000000002p-58_ext},     // near -1
      {10, -0x1.FFFFFFFFFFF98C76p-1_ext, 0x1.169DD7E000054416p-40_ext},     // near -1
      {10, -0x1.FFFFFFFFFFF8644Cp-1_ext, 0x1.48946DC0000752EEp-40_ext},     // near -1
      {10, 0x1.D378898A468C3374p-121_ext, 0x1.0000000000000000p+0_ext},     // near 0
      {10, -0x1.941F3448C9F20052p-182_ext, 0x1.0000000000000000p+0_ext},    // near 0
      {10, -0x1.4A2A5FAEA9E4674Cp-7684_ext, 0x1.0000000000000000p+0_ext},   // near 0
      {10, 0x1.590B0F253A19B3D8p-16383_ext, 0x1.0000000000000000p+0_ext},   // subnormal
      {10, -0x1.0000000000000000p-16445_ext, 0x1.0000000000000000p+0_ext},  // subnormal
      {10, -0x1.B2582FBF00543A1Ep-1_ext, 0x1.F2CED14857619558p+3_ext},      // anywhere
      {10, 0x1.7012132BA731CD46p-1_ext, 0x1.D04C6110BB7CB772p+39_ext},      // anywhere
      {10, -0x1.9714FEA42ED39464p-2_ext, 0x1.3452D6A1DD7DF946p-57_ext},     // root of A_10
      {10, -0x1.9714FEA42ED39462p-2_ext, -0x1.5E6D4155A59A541Cp-62_ext},    // root of A_10
      {10, -0x1.9714FEA42ED39460p-2_ext, -0x1.4A39AAB737D79E8Ap-57_ext},    // root of A_10
      {10, -0x1.0FF55332129DFD68p-3_ext, -0x1.F6DA7F6F83447704p-58_ext},    // root of A_10
      {10, -0x1.0FF55332129DFD66p-3_ext, 0x1.DBF1A12F9D7E01C4p-63_ext},     // root of A_10
      {10, -0x1.0FF55332129DFD64p-3_ext, 0x1.0A4CCCC13E8E2B8Ep-57_ext},     // root of A_10
      {10, -0x1.B46C7633F22024B8p-6_ext, 0x1.563EED2BCDC32ADAp-61_ext},     // root of A_10
      {10, -0x1.B46C7633F22024B6p-6_ext, -0x1.33CD564E4597DD62p-62_ext},    // root of A_10
      {10, -0x1.B46C7633F22024B4p-6_ext, -0x1.450621BD09AD841Cp-60_ext},    // root of A_10
      {10, -0x1.0FF9840A6A434BAAp-10_ext, -0x1.30E968E93167A90Ap-63_ext},   // root of A_10
      {10, -0x1.0FF9840A6A434BA8p-10_ext, -0x1.3AD4BD45D7FB3184p-65_ext},   // root of A_10
      {10, -0x1.0FF9840A6A434BA6p-10_ext, 0x1.26FE148C8AD42092p-64_ext},    // root of A_10
  };
  fpu::ResetEnvironment();
  for (const auto& row : rows) {
    SCOPED_TRACE("k=" + std::to_string(row.k) + " q=" + DescribeBits(row.q));
    ExpectSameBits(SeriesLimit(row.k, row.q), row.limit);
  }
  EXPECT_TRUE(fpu::IsStartupEnvironment());
}

TEST(SeriesLimitTest, OutsideTheRange) {
  constexpr Extended kInfinity = kExtendedInfinity;
  constexpr Extended kNaN = kExtendedQuietNaN;
  fpu::ResetEnvironment();
  for (const Extended q : {1.0_ext, 1.5_ext, 0x1p16383_ext, kInfinity}) {
    SCOPED_TRACE(DescribeBits(q));
    ExpectSameBits(SeriesLimit(3, q), kInfinity);
  }
  for (const Extended q : {-1.0_ext, -3.0_ext, -kInfinity, kNaN}) {
    EXPECT_TRUE(IsNaN(SeriesLimit(3, q))) << DescribeBits(q);
  }
  // Unnormals (leading bit clear under a nonzero exponent) are no numbers to the x87: read as
  // their value (0.25, about -0.125, 2^-16445 and 0 here), they would give finite limits.
  for (const Extended q : {FromBits(kExponentOfOne - 1, kLeadingBit >> 1),
                           FromBits(kSignBit | (kExponentOfOne - 3), kLeadingBit - 1),
                           FromBits(1, 1), FromBits(kExponentOfOne - 1, 0)}) {
    EXPECT_TRUE(IsNaN(SeriesLimit(3, q))) << DescribeBits(q);
  }
  EXPECT_TRUE(IsNaN(SeriesLimit(-1, 0.5_ext)));
  EXPECT_TRUE(IsNaN(SeriesLimit(11, 0.5_ext)));
  EXPECT_TRUE(IsNaN(SeriesLimit(11, kInfinity)));
  EXPECT_TRUE(fpu::IsStartupEnvironment());
}

// Whatever the caller's environment, the same bits, no flag left and the caller's control word
// back: SeriesLimit never changes what the calculation around it computes.
TEST(SeriesLimitTest, OwnEnvironment) {
  const Extended expected = SeriesLimit(10, 0x1.FFFFFFFFFFFFFFFEp-1_ext);
  // Rounding toward zero with 53-bit significands, every exception unmasked.
  constexpr std::uint16_t kOtherControlWord = 0x0E40;
  fpu::LoadControlWord(kOtherControlWord);
  const Extended again = SeriesLimit(10, 0x1.FFFFFFFFFFFFFFFEp-1_ext);
  const Extended outside = SeriesLimit(4, -2.0_ext);
  const std::uint16_t control = fpu::ControlWord();
  const std::uint16_t status = fpu::StatusWord();
  fpu::ResetEnvironment();
  ExpectSameBits(again, expected);
  EXPECT_TRUE(IsNaN(outside));
  EXPECT_EQ(control, kOtherControlWord & fpu::kControlWordBits);
  EXPECT_EQ(status & fpu::kAllExceptionFlags, 0);
}

}  // namespace
}  // namespace vadevuz
