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
  EXPECT_EQ(SeriesLimit(0, 0.5L), 2.0L);
  EXPECT_EQ(SeriesLimit(1, 0.5L), 4.0L);
  EXPECT_EQ(SeriesLimit(3, 0.5L), 52.0L);
  EXPECT_EQ(SeriesLimit(10, 0.5L), 408990252.0L);
  EXPECT_EQ(SeriesLimit(3, -0.5L), -4.0L / 27.0L);  // -4/27, one rounding in both
  EXPECT_EQ(SeriesLimit(2, 0.0L), 1.0L);
  EXPECT_EQ(SeriesLimit(7, -0.0L), 1.0L);
  EXPECT_EQ(SeriesLimit(0, 0x1p-16445L), 1.0L);  // 1 + 2^-16445 rounds to 1
}

// Seeded cases with their exact limits rounded once, from the rational reference: q near 1,
// near -1 (where A_k(-1) = 0 for even k cancels), near 0, subnormal, anywhere, and at and next
// to the roots of A_k in (-1, 0) (A_3's near -0.268), where a wide float loses every digit.
TEST(SeriesLimitTest, CorrectlyRoundedAgainstExactRationals) {
  const struct {
    std::int32_t k;
    long double q;
    long double limit;
  } rows[] = {
      // gen_series_limit_cases.py 20261216: k, q, the limit rounded once to extended
      {0, 0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.0000000000000000p+64L},       // near 1
      {0, 0x1.FFFFFFFFFFFD8FBEp-1L, 0x1.A3EDD74107121FBAp+47L},       // near 1
      {0, 0x1.FFFFFFFFFFFC7F90p-1L, 0x1.246DBB6D24A49000p+47L},       // near 1
      {0, -0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.0000000000000000p-1L},       // near -1
      {0, -0x1.FFFFFFFFFFFD8FBEp-1L, 0x1.0000000000009C10p-1L},       // near -1
      {0, -0x1.FFFFFFFFFFFFF97Cp-1L, 0x1.00000000000001A2p-1L},       // near -1
      {0, 0x1.D9DB516EFE3236A4p-186L, 0x1.0000000000000000p+0L},      // near 0
      {0, -0x1.9DFC26B6510F0B5Ap-122L, 0x1.0000000000000000p+0L},     // near 0
      {0, -0x1.9AC3D6481FABB7F8p-4304L, 0x1.0000000000000000p+0L},    // near 0
      {0, 0x1.564D040B939E1828p-16383L, 0x1.0000000000000000p+0L},    // subnormal
      {0, -0x1.0000000000000000p-16445L, 0x1.0000000000000000p+0L},   // subnormal
      {0, 0x1.DADF63B833E5E82Cp-2L, 0x1.DD6202F27C8D549Cp+0L},        // anywhere
      {0, 0x1.3BD6FDD76B275894p-2L, 0x1.722D170470C0B58Ep+0L},        // anywhere
      {1, 0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.0000000000000000p+128L},      // near 1
      {1, 0x1.FFFFFFFFFFE00EC6p-1L, 0x1.00ED0415D8390798p+88L},       // near 1
      {1, 0x1.FFFFFFFFFFFFFC8Cp-1L, 0x1.5781BE28037AF886p+110L},      // near 1
      {1, -0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.0000000000000002p-2L},       // near -1
      {1, -0x1.FFFFFFFFFFE00EC6p-1L, 0x1.00000000000FF89Ep-2L},       // near -1
      {1, -0x1.FFFFFFFFFCB7225Ep-1L, 0x1.0000000001A46ED2p-2L},       // near -1
      {1, 0x1.6E6305E5A6307D2Cp-169L, 0x1.0000000000000000p+0L},      // near 0
      {1, -0x1.FC84AFC4DF7D109Cp-148L, 0x1.0000000000000000p+0L},     // near 0
      {1, -0x1.9B6DC07FA8F8F086p-2464L, 0x1.0000000000000000p+0L},    // near 0
      {1, 0x1.0DF1907587966BC0p-16385L, 0x1.0000000000000000p+0L},    // subnormal
      {1, -0x1.0000000000000000p-16445L, 0x1.0000000000000000p+0L},   // subnormal
      {1, -0x1.1FBC3BA1B47AB160p-1L, 0x1.A3B546CF5EE9CF08p-2L},       // anywhere
      {1, 0x1.17C59B2E62F48ABCp-1L, 0x1.3717D447D19D8404p+2L},        // anywhere
      {2, 0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.0000000000000000p+193L},      // near 1
      {2, 0x1.FFFFFFFFFFE0E480p-1L, 0x1.16ACC5C94AD657DEp+133L},      // near 1
      {2, 0x1.FFFFFFFFFFFFFD2Ap-1L, 0x1.672B80EF86F8BE8Ep+167L},      // near 1
      {2, -0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.0000000000000002p-67L},      // near -1
      {2, -0x1.FFFFFFFFFFE0E480p-1L, 0x1.F1B80000002D5C10p-48L},      // near -1
      {2, -0x1.FFFFFB957D970720p-1L, 0x1.1AA09DE64AB1C99Ap-26L},      // near -1
      {2, 0x1.9ACD6C4075FEB4F6p-120L, 0x1.0000000000000000p+0L},      // near 0
      {2, -0x1.84D35DEBEED8B9B4p-56L, 0x1.FFFFFFFFFFFFF3DAp-1L},      // near 0
      {2, -0x1.626B9B859C5CD0D4p-12207L, 0x1.0000000000000000p+0L},   // near 0
      {2, 0x1.73B79140D0044FA8p-16384L, 0x1.0000000000000000p+0L},    // subnormal
      {2, -0x1.0000000000000000p-16445L, 0x1.0000000000000000p+0L},   // subnormal
      {2, -0x1.EAEFA1285B400EC8p-1L, 0x1.66B4FF76A56E1964p-8L},       // anywhere
      {2, 0x1.A16969F2218041C0p-5L, 0x1.3ABF25BBF37F97DAp+0L},        // anywhere
      {3, 0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.7FFFFFFFFFFFFFFEp+258L},      // near 1
      {3, 0x1.FFFFFFFFFFF1FCFEp-1L, 0x1.46723FB774867604p+183L},      // near 1
      {3, 0x1.FFFFFFFFFFFFFFAEp-1L, 0x1.1CFCC8471CDEF4D0p+237L},      // near 1
      {3, -0x1.FFFFFFFFFFFFFFFEp-1L, -0x1.0000000000000000p-3L},      // near -1
      {3, -0x1.FFFFFFFFFFF1FCFEp-1L, -0x1.0000000000070180p-3L},      // near -1
      {3, -0x1.FFFFFFFFFF8EDE7Ep-1L, -0x1.00000000003890C0p-3L},      // near -1
      {3, 0x1.29AA037EB42C6CEAp-5L, 0x1.546330C9B5DC21ACp+0L},        // near 0
      {3, -0x1.6DD9D88BEBECEC4Ep-39L, 0x1.FFFFFFFFD244C4EEp-1L},      // near 0
      {3, -0x1.71EAD8CE5A994840p-7492L, 0x1.0000000000000000p+0L},    // near 0
      {3, 0x1.A842E3E76C813A6Cp-16383L, 0x1.0000000000000000p+0L},    // subnormal
      {3, -0x1.0000000000000000p-16445L, 0x1.0000000000000000p+0L},   // subnormal
      {3, -0x1.0EE8D9D479C926CCp-1L, -0x1.395AC20F684DCEC2p-3L},      // anywhere
      {3, -0x1.DD6B1E1A7321A20Cp-2L, -0x1.1EF1126CB34DA67Cp-3L},      // anywhere
      {3, -0x1.126145E9ECD56316p-2L, -0x1.BB7F0DF06D3DE2C8p-65L},     // root of A_3
      {3, -0x1.126145E9ECD56314p-2L, -0x1.9193D2F202D8BFECp-67L},     // root of A_3
      {3, -0x1.126145E9ECD56312p-2L, 0x1.E56A48EED7A305ACp-66L},      // root of A_3
      {3, 0x1.FFFFFFFBFFFFFFFEp-1L, 0x1.7FFFFFFA0000000Ap+126L},      // next to a tie
      {3, 0x1.FFFFFFFC00000000p-1L, 0x1.7FFFFFFD00000000p+126L},      // tie
      {3, 0x1.FFFFFFFC00000002p-1L, 0x1.8000000000000000p+126L},      // next to a tie
      {4, 0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.7FFFFFFFFFFFFFFEp+324L},      // near 1
      {4, 0x1.FFFFFFFFFFE2019Cp-1L, 0x1.09663F04A82F6754p+225L},      // near 1
      {4, 0x1.FFFFFFFFFFFFF7F2p-1L, 0x1.7323D26ECDE4B95Ap+274L},      // near 1
      {4, -0x1.FFFFFFFFFFFFFFFEp-1L, -0x1.0000000000000002p-66L},     // near -1
      {4, -0x1.FFFFFFFFFFE2019Cp-1L, -0x1.DFE64000002A2B7Ap-47L},     // near -1
      {4, -0x1.FFFFFDAD8C61A26Cp-1L, -0x1.2939D1346CC96F78p-26L},     // near -1
      {4, 0x1.B444EA6C5DE9F278p-175L, 0x1.0000000000000000p+0L},      // near 0
      {4, -0x1.71BFE81A95F21B70p-57L, 0x1.FFFFFFFFFFFFE8E4p-1L},      // near 0
      {4, -0x1.333017C4B945861Cp-2526L, 0x1.0000000000000000p+0L},    // near 0
      {4, 0x1.388BA50B2C134CB8p-16383L, 0x1.0000000000000000p+0L},    // subnormal
      {4, -0x1.0000000000000000p-16445L, 0x1.0000000000000000p+0L},   // subnormal
      {4, 0x1.04FB3A35DE72EC56p-1L, 0x1.52D3EE97657D1032p+8L},        // anywhere
      {4, 0x1.972DF942E5DD15D0p-2L, 0x1.69F4E56F61EEF830p+6L},        // anywhere
      {4, -0x1.9DC7AFDB7B460BF6p-4L, -0x1.B7C6D27F2814297Cp-65L},     // root of A_4
      {4, -0x1.9DC7AFDB7B460BF4p-4L, -0x1.6D79556D22D14D7Ap-67L},     // root of A_4
      {4, -0x1.9DC7AFDB7B460BF2p-4L, 0x1.010A27C896AB82C0p-65L},      // root of A_4
      {5, 0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.DFFFFFFFFFFFFFFCp+390L},      // near 1
      {5, 0x1.FFFFFFFFFFF7636Ap-1L, 0x1.3480A6EF02A188BAp+282L},      // near 1
      {5, 0x1.FFFFCF7CA07510D8p-1L, 0x1.3C47A6017C512878p+123L},      // near 1
      {5, -0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.0000000000000000p-2L},       // near -1
      {5, -0x1.FFFFFFFFFFF7636Ap-1L, 0x1.0000000000044E4Ap-2L},       // near -1
      {5, -0x1.FFFFFF90607A5F68p-1L, 0x1.00000037CFC2C29Cp-2L},       // near -1
      {5, 0x1.CE085C1203AEAF08p-46L, 0x1.0000000000E7042Ep+0L},       // near 0
      {5, -0x1.E6B516A27274AB52p-78L, 0x1.0000000000000000p+0L},      // near 0
      {5, -0x1.7C8E9D23E4F5FA7Ep-9793L, 0x1.0000000000000000p+0L},    // near 0
      {5, 0x1.E11EF8E64D458D90p-16384L, 0x1.0000000000000000p+0L},    // subnormal
      {5, -0x1.0000000000000000p-16445L, 0x1.0000000000000000p+0L},   // subnormal
      {5, -0x1.7DBB77DBDDDF2B98p-1L, 0x1.1BA7DF166B4391D4p-2L},       // anywhere
      {5, 0x1.9D7F77DF29C6C4E8p-3L, 0x1.1B6DF03BE0A699DAp+5L},        // anywhere
      {5, -0x1.B8E8BE69086EFC74p-2L, 0x1.6BA317F51AD34894p-65L},      // root of A_5
      {5, -0x1.B8E8BE69086EFC72p-2L, -0x1.0DEA06AF877FB56Ep-66L},     // root of A_5
      {5, -0x1.B8E8BE69086EFC70p-2L, -0x1.3CC68F5251297F02p-64L},     // root of A_5
      {5, -0x1.610B778D2F346524p-5L, -0x1.06447FE50E2C12A4p-65L},     // root of A_5
      {5, -0x1.610B778D2F346522p-5L, 0x1.EBD5225A5B2C9EAEp-66L},      // root of A_5
      {5, -0x1.610B778D2F346520p-5L, 0x1.790CD11FB4AC58AAp-64L},      // root of A_5
      {6, 0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.67FFFFFFFFFFFFFCp+457L},      // near 1
      {6, 0x1.FFFFFFFFFFF1067Ap-1L, 0x1.1E285852E49AC660p+325L},      // near 1
      {6, 0x1.FFFFFFFFFFFFC112p-1L, 0x1.951C3D1554F51B4Cp+366L},      // near 1
      {6, -0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.1000000000000002p-64L},      // near -1
      {6, -0x1.FFFFFFFFFFF1067Ap-1L, 0x1.FD23CC000016562Ap-46L},      // near -1
      {6, -0x1.FFFFFFFFFFFEE1E6p-1L, 0x1.2FFBA0000000FECCp-49L},      // near -1
      {6, 0x1.9613A1547410A244p-8L, 0x1.6CF093953F1498C4p+0L},        // near 0
      {6, -0x1.1D9BB385E799E6AAp-31L, 0x1.FFFFFEE2644C9674p-1L},      // near 0
      {6, -0x1.A886DC4B24D429A0p-3151L, 0x1.0000000000000000p+0L},    // near 0
      {6, 0x1.0C99F8D6C4461BD0p-16384L, 0x1.0000000000000000p+0L},    // subnormal
      {6, -0x1.0000000000000000p-16445L, 0x1.0000000000000000p+0L},   // subnormal
      {6, -0x1.E9BE1B881D65E648p-3L, 0x1.3D4E3ECE0626BAB6p-3L},       // anywhere
      {6, 0x1.29614166E8715E3Ap-1L, 0x1.5A7E0B4B40CCC482p+16L},       // anywhere
      {6, -0x1.C2E8E350A06D2A80p-3L, 0x1.556DC8A7A30E3156p-63L},      // root of A_6
      {6, -0x1.C2E8E350A06D2A7Ep-3L, 0x1.0D7576E845FD7E56p-65L},      // root of A_6
      {6, -0x1.C2E8E350A06D2A7Cp-3L, -0x1.9D661A67001EE456p-64L},     // root of A_6
      {6, -0x1.3FE29BF564B3255Ap-6L, -0x1.54B27DFA7B1CFF28p-64L},     // root of A_6
      {6, -0x1.3FE29BF564B32558p-6L, -0x1.66B95431EA76CC02p-68L},     // root of A_6
      {6, -0x1.3FE29BF564B32556p-6L, 0x1.27DB53743DCE25A8p-64L},      // root of A_6
      {7, 0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.3AFFFFFFFFFFFFFCp+524L},      // near 1
      {7, 0x1.FFFFFFFFFFF95CD8p-1L, 0x1.5EC55E398DD8D33Ep+382L},      // near 1
      {7, 0x1.FFFFFFFFFFF7435Ep-1L, 0x1.3754C8E862216636p+379L},      // near 1
      {7, -0x1.FFFFFFFFFFFFFFFEp-1L, -0x1.1000000000000002p+0L},      // near -1
      {7, -0x1.FFFFFFFFFFF95CD8p-1L, -0x1.10000000000386AEp+0L},      // near -1
      {7, -0x1.FFFFFFFFFFFFFE96p-1L, -0x1.10000000000000C0p+0L},      // near -1
      {7, 0x1.2C81A4253A30DE2Ep-61L, 0x1.00000000000004B2p+0L},       // near 0
      {7, -0x1.BAF5BD4924611E16p-174L, 0x1.0000000000000000p+0L},     // near 0
      {7, -0x1.8A71D8BF32947CD0p-11443L, 0x1.0000000000000000p+0L},   // near 0
      {7, 0x1.956AB7379820A1B0p-16385L, 0x1.0000000000000000p+0L},    // subnormal
      {7, -0x1.0000000000000000p-16445L, 0x1.0000000000000000p+0L},   // subnormal
      {7, -0x1.55691AAC8A736120p-4L, -0x1.17422A69A0293964p+0L},      // anywhere
      {7, 0x1.5AE3EC92651E6A10p-1L, 0x1.AE2BB06C03FBD620p+23L},       // anywhere
      {7, -0x1.121046D0EB42AFCEp-1L, -0x1.23143D721FE8071Cp-62L},     // root of A_7
      {7, -0x1.121046D0EB42AFCCp-1L, 0x1.9D2F945FD5C365A4p-63L},      // root of A_7
      {7, -0x1.121046D0EB42AFCAp-1L, 0x1.6021E8E8FAD5B664p-61L},      // root of A_7
      {7, -0x1.F5FBD403993902ECp-4L, 0x1.107672EE4D28D354p-62L},      // root of A_7
      {7, -0x1.F5FBD403993902EAp-4L, 0x1.67EAB59BF38A2DF8p-65L},      // root of A_7
      {7, -0x1.F5FBD403993902E8p-4L, -0x1.6CF78B0EA08C8FACp-63L},     // root of A_7
      {7, -0x1.2BC8D08111B1D08Cp-7L, -0x1.0EE0CDB405AB7BA6p-63L},     // root of A_7
      {7, -0x1.2BC8D08111B1D08Ap-7L, -0x1.5C9206068FD774F0p-65L},     // root of A_7
      {7, -0x1.2BC8D08111B1D088p-7L, 0x1.825F2AC2F6FF04BCp-65L},      // root of A_7
      {8, 0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.3AFFFFFFFFFFFFFCp+591L},      // near 1
      {8, 0x1.FFFFFFFFFFE838DAp-1L, 0x1.1D15DF33C4B3E750p+415L},      // near 1
      {8, 0x1.FFFFFFFFFF6A78E6p-1L, 0x1.3700B93638741514p+391L},      // near 1
      {8, -0x1.FFFFFFFFFFFFFFFEp-1L, -0x1.F000000000000002p-62L},     // near -1
      {8, -0x1.FFFFFFFFFFE838DAp-1L, -0x1.708ECD000019ACA8p-42L},     // near -1
      {8, -0x1.FFFFFC88B9DDB5B2p-1L, -0x1.ADC5FCF928CA7266p-21L},     // near -1
      {8, 0x1.41B98EE590CA2B4Ap-149L, 0x1.0000000000000000p+0L},      // near 0
      {8, -0x1.9AFC4C16967F1F30p-160L, 0x1.0000000000000000p+0L},     // near 0
      {8, -0x1.BB3D9664585A9A18p-14383L, 0x1.0000000000000000p+0L},   // near 0
      {8, 0x1.6068E7E6FD352AA4p-16383L, 0x1.0000000000000000p+0L},    // subnormal
      {8, -0x1.0000000000000000p-16445L, 0x1.0000000000000000p+0L},   // subnormal
      {8, -0x1.1D96265F6D7405A4p-2L, 0x1.97C3DDAD3227BCDEp+0L},       // anywhere
      {8, -0x1.A800459E3C24798Ep-1L, -0x1.A6CA36CD467EDF54p+0L},      // anywhere
      {8, -0x1.465BC1B2DD5D8BCCp-2L, -0x1.050D0DC0BD4B4304p-60L},     // root of A_8
      {8, -0x1.465BC1B2DD5D8BCAp-2L, 0x1.76C7AD222E2D8CD2p-63L},      // root of A_8
      {8, -0x1.465BC1B2DD5D8BC8p-2L, 0x1.62BEF90948D6A63Ap-60L},      // root of A_8
      {8, -0x1.257AF1EF4D4DA55Ap-4L, 0x1.A177660530330E48p-61L},      // root of A_8
      {8, -0x1.257AF1EF4D4DA558p-4L, 0x1.7DEF8D7B6024F068p-63L},      // root of A_8
      {8, -0x1.257AF1EF4D4DA556p-4L, -0x1.C4FF3E8F00412C2Ap-62L},     // root of A_8
      {8, -0x1.1ECBBDF8B164B9D8p-8L, -0x1.89EB6CD5C4295F70p-64L},     // root of A_8
      {8, -0x1.1ECBBDF8B164B9D6p-8L, 0x1.503991AAB3396B3Ep-69L},      // root of A_8
      {8, -0x1.1ECBBDF8B164B9D4p-8L, 0x1.9EEF05F06F5CF624p-64L},      // root of A_8
      {9, 0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.625FFFFFFFFFFFFAp+658L},      // near 1
      {9, 0x1.FFFFFFFFFFF7B66Cp-1L, 0x1.F1F8104BCE89F0C2p+477L},      // near 1
      {9, 0x1.FFFFFFFFFFFE96CAp-1L, 0x1.6A9477971AF56FF6p+503L},      // near 1
      {9, -0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.F000000000000002p+2L},       // near -1
      {9, -0x1.FFFFFFFFFFF7B66Cp-1L, 0x1.F000000000080748p+2L},       // near -1
      {9, -0x1.FFFFF43EAEB50A4Ap-1L, 0x1.F0000B63458E8FF2p+2L},       // near -1
      {9, 0x1.02ACE08E983A564Ap-138L, 0x1.0000000000000000p+0L},      // near 0
      {9, -0x1.464A22F312D36954p-91L, 0x1.0000000000000000p+0L},      // near 0
      {9, -0x1.34830CCF7402B6FCp-8153L, 0x1.0000000000000000p+0L},    // near 0
      {9, 0x1.478539762EB59348p-16383L, 0x1.0000000000000000p+0L},    // subnormal
      {9, -0x1.0000000000000000p-16445L, 0x1.0000000000000000p+0L},   // subnormal
      {9, -0x1.21356B2969CB99B8p-3L, 0x1.021243C4BB6CB270p+3L},       // anywhere
      {9, 0x1.007B666717DEBC5Ap-1L, 0x1.BBA755062508DFDAp+24L},       // anywhere
      {9, -0x1.374B6F0D10B52FFAp-1L, 0x1.E3FCDA3588900B1Cp-60L},      // root of A_9
      {9, -0x1.374B6F0D10B52FF8p-1L, -0x1.B43F87C674644F92p-60L},     // root of A_9
      {9, -0x1.374B6F0D10B52FF6p-1L, -0x1.531EFA709C562A92p-58L},     // root of A_9
      {9, -0x1.9D2F607171D453D6p-3L, -0x1.AB641320599CCCA6p-60L},     // root of A_9
      {9, -0x1.9D2F607171D453D4p-3L, 0x1.67118FB054ED7F82p-61L},      // root of A_9
      {9, -0x1.9D2F607171D453D2p-3L, 0x1.893AD16857452614p-59L},      // root of A_9
      {9, -0x1.62146144223CDFB0p-5L, 0x1.ABAEE36D3F275808p-62L},      // root of A_9
      {9, -0x1.62146144223CDFAEp-5L, -0x1.8E1DC7DB0633E336p-62L},     // root of A_9
      {9, -0x1.62146144223CDFACp-5L, -0x1.31FA9CC8D2E3C79Cp-60L},     // root of A_9
      {9, -0x1.160B3F8C41F30794p-9L, -0x1.425872158E964A78p-63L},     // root of A_9
      {9, -0x1.160B3F8C41F30792p-9L, -0x1.A9774DE6094A207Cp-65L},     // root of A_9
      {9, -0x1.160B3F8C41F30790p-9L, 0x1.B6732C8A27C4E8ECp-65L},      // root of A_9
      {10, 0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.BAF7FFFFFFFFFFF8p+725L},     // near 1
      {10, 0x1.FFFFFFFFFFF98C76p-1L, 0x1.273143B7D969DD54p+531L},     // near 1
      {10, 0x1.FFFFFFFFFDA9058Cp-1L, 0x1.3B69E1A1600C008Ap+459L},     // near 1
      {10, -0x1.FFFFFFFFFFFFFFFEp-1L, 0x1.5980000000000002p-58L},     // near -1
      {10, -0x1.FFFFFFFFFFF98C76p-1L, 0x1.169DD7E000054416p-40L},     // near -1
      {10, -0x1.FFFFFFFFFFF8644Cp-1L, 0x1.48946DC0000752EEp-40L},     // near -1
      {10, 0x1.D378898A468C3374p-121L, 0x1.0000000000000000p+0L},     // near 0
      {10, -0x1.941F3448C9F20052p-182L, 0x1.0000000000000000p+0L},    // near 0
      {10, -0x1.4A2A5FAEA9E4674Cp-7684L, 0x1.0000000000000000p+0L},   // near 0
      {10, 0x1.590B0F253A19B3D8p-16383L, 0x1.0000000000000000p+0L},   // subnormal
      {10, -0x1.0000000000000000p-16445L, 0x1.0000000000000000p+0L},  // subnormal
      {10, -0x1.B2582FBF00543A1Ep-1L, 0x1.F2CED14857619558p+3L},      // anywhere
      {10, 0x1.7012132BA731CD46p-1L, 0x1.D04C6110BB7CB772p+39L},      // anywhere
      {10, -0x1.9714FEA42ED39464p-2L, 0x1.3452D6A1DD7DF946p-57L},     // root of A_10
      {10, -0x1.9714FEA42ED39462p-2L, -0x1.5E6D4155A59A541Cp-62L},    // root of A_10
      {10, -0x1.9714FEA42ED39460p-2L, -0x1.4A39AAB737D79E8Ap-57L},    // root of A_10
      {10, -0x1.0FF55332129DFD68p-3L, -0x1.F6DA7F6F83447704p-58L},    // root of A_10
      {10, -0x1.0FF55332129DFD66p-3L, 0x1.DBF1A12F9D7E01C4p-63L},     // root of A_10
      {10, -0x1.0FF55332129DFD64p-3L, 0x1.0A4CCCC13E8E2B8Ep-57L},     // root of A_10
      {10, -0x1.B46C7633F22024B8p-6L, 0x1.563EED2BCDC32ADAp-61L},     // root of A_10
      {10, -0x1.B46C7633F22024B6p-6L, -0x1.33CD564E4597DD62p-62L},    // root of A_10
      {10, -0x1.B46C7633F22024B4p-6L, -0x1.450621BD09AD841Cp-60L},    // root of A_10
      {10, -0x1.0FF9840A6A434BAAp-10L, -0x1.30E968E93167A90Ap-63L},   // root of A_10
      {10, -0x1.0FF9840A6A434BA8p-10L, -0x1.3AD4BD45D7FB3184p-65L},   // root of A_10
      {10, -0x1.0FF9840A6A434BA6p-10L, 0x1.26FE148C8AD42092p-64L},    // root of A_10
  };
  fpu::ResetEnvironment();
  for (const auto& row : rows) {
    SCOPED_TRACE("k=" + std::to_string(row.k) + " q=" + DescribeBits(row.q));
    ExpectSameBits(SeriesLimit(row.k, row.q), row.limit);
  }
  EXPECT_TRUE(fpu::IsStartupEnvironment());
}

TEST(SeriesLimitTest, OutsideTheRange) {
  constexpr long double kInfinity = std::numeric_limits<long double>::infinity();
  constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
  fpu::ResetEnvironment();
  for (const long double q : {1.0L, 1.5L, 0x1p16383L, kInfinity}) {
    SCOPED_TRACE(DescribeBits(q));
    ExpectSameBits(SeriesLimit(3, q), kInfinity);
  }
  for (const long double q : {-1.0L, -3.0L, -kInfinity, kNaN}) {
    EXPECT_TRUE(std::isnan(SeriesLimit(3, q))) << DescribeBits(q);
  }
  // Unnormals (leading bit clear under a nonzero exponent) are no numbers to the x87: read as
  // their value (0.25, about -0.125, 2^-16445 and 0 here), they would give finite limits.
  for (const long double q : {FromBits(kExponentOfOne - 1, kLeadingBit >> 1),
                              FromBits(kSignBit | (kExponentOfOne - 3), kLeadingBit - 1),
                              FromBits(1, 1), FromBits(kExponentOfOne - 1, 0)}) {
    EXPECT_TRUE(std::isnan(SeriesLimit(3, q))) << DescribeBits(q);
  }
  EXPECT_TRUE(std::isnan(SeriesLimit(-1, 0.5L)));
  EXPECT_TRUE(std::isnan(SeriesLimit(11, 0.5L)));
  EXPECT_TRUE(std::isnan(SeriesLimit(11, kInfinity)));
  EXPECT_TRUE(fpu::IsStartupEnvironment());
}

// Whatever the caller's environment, the same bits, no flag left and the caller's control word
// back: SeriesLimit never changes what the calculation around it computes.
TEST(SeriesLimitTest, OwnEnvironment) {
  const long double expected = SeriesLimit(10, 0x1.FFFFFFFFFFFFFFFEp-1L);
  // Rounding toward zero with 53-bit significands, every exception unmasked.
  constexpr std::uint16_t kOtherControlWord = 0x0E40;
  fpu::LoadControlWord(kOtherControlWord);
  const long double again = SeriesLimit(10, 0x1.FFFFFFFFFFFFFFFEp-1L);
  const long double outside = SeriesLimit(4, -2.0L);
  const std::uint16_t control = fpu::ControlWord();
  const std::uint16_t status = fpu::StatusWord();
  fpu::ResetEnvironment();
  ExpectSameBits(again, expected);
  EXPECT_TRUE(std::isnan(outside));
  EXPECT_EQ(control, kOtherControlWord & fpu::kControlWordBits);
  EXPECT_EQ(status & fpu::kAllExceptionFlags, 0);
}

}  // namespace
}  // namespace vadevuz
