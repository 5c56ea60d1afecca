#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "base/errors.h"
#include "base/fpu_environment.h"
#include "numtext/decimal_separator.h"
#include "numtext/read_integer.h"
#include "numtext/read_real.h"
#include "numtext/write_real_general.h"
#include "tests/support/bits.h"
#include "tests/support/c_library_oracle.h"
#include "tests/support/properties_internal.h"

namespace vadevuz::properties {

namespace {

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kHexDigits = "0123456789ABCDEFabcdef";

// Steps through a text by runs of characters.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // The longest run of characters of `set` here, stepped over.
  std::string_view Run(std::string_view set) {
    const std::size_t end = std::min(text_.find_first_not_of(set, at_), text_.size());
    const std::string_view run = text_.substr(at_, end - at_);
    at_ = end;
    return run;
  }
  // The character here if it is one of `set` (never '\0'), stepped over; '\0' otherwise.
  char One(std::string_view set) {
    if (at_ < text_.size() && set.find(text_[at_]) != std::string_view::npos) return text_[at_++];
    return '\0';
  }
  bool AtEnd() const { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

std::string_view WithoutLeadingZeros(std::string_view digits) {
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
  return digits;
}

// A text of the accepted real syntax, taken apart.
struct RealText {
  bool negative = false;
  std::string significant;  // all digits, separator left out, without leading zeros
  std::int64_t x = 0;       // the decimal exponent: exponent part minus fraction digits
  bool exact = false;       // significant below 2^64 and |x| <= 27
  std::string c_text;       // the same number as strtold reads it
};

// [blanks][sign][digits][separator[digits]][E[sign][digits]][blanks], with at least one digit
// or the separator before the exponent part. The exponent is read until its value reaches
// 500, so without its leading zeros it has at most three digits, or four when the first three
// are below 500.
std::optional<RealText> ParseRealText(std::string_view text, char separator) {
  RealText real;
  Scanner scan(text);
  scan.Run(" ");
  real.negative = scan.One("+-") == '-';
  const std::string_view whole = scan.Run(kDigits);
  const bool has_separator = scan.One(std::string_view(&separator, 1)) != '\0';
  const std::string_view fraction = has_separator ? scan.Run(kDigits) : std::string_view();
  if (whole.empty() && !has_separator) return std::nullopt;
  bool exponent_negative = false;
  int exponent = 0;
  if (scan.One("Ee")) {
    exponent_negative = scan.One("+-") == '-';
    const std::string_view digits = WithoutLeadingZeros(scan.Run(kDigits));
    if (digits.size() > 4 || (digits.size() == 4 && digits.substr(0, 3) >= "500"))
      return std::nullopt;
    exponent = digits.empty() ? 0 : std::atoi(std::string(digits).c_str());
  }
  scan.Run(" ");
  if (!scan.AtEnd()) return std::nullopt;

  const std::string all = std::string(whole) + std::string(fraction);
  real.significant = std::string(WithoutLeadingZeros(all));
  real.x = (exponent_negative ? -exponent : exponent) - static_cast<std::int64_t>(fraction.size());
  const bool below_2_to_64 =
      real.significant.size() < 20 ||
      (real.significant.size() == 20 && real.significant <= "18446744073709551615");
  real.exact = below_2_to_64 && real.x >= -27 && real.x <= 27;
  real.c_text = std::string(real.negative ? "-" : "") + "0" + std::string(whole) + "." +
                std::string(fraction) + "e" + (exponent_negative ? "-" : "") +
                std::to_string(exponent);
  return real;
}

// [blanks]$hex digits below 2^32 as 32 bits, or [blanks][sign]decimal digits in int32 range.
std::optional<std::int32_t> ParseIntegerText(std::string_view text) {
  Scanner scan(text);
  scan.Run(" ");
  if (scan.One("$")) {
    const std::string_view digits = scan.Run(kHexDigits);
    const std::string_view significant = WithoutLeadingZeros(digits);
    if (digits.empty() || !scan.AtEnd() || significant.size() > 8) return std::nullopt;
    const unsigned long bits = std::strtoul(std::string(significant).c_str(), nullptr, 16);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
  }
  const bool negative = scan.One("+-") == '-';
  const std::string_view digits = scan.Run(kDigits);
  const std::string_view significant = WithoutLeadingZeros(digits);
  if (digits.empty() || !scan.AtEnd() || significant.size() > 10) return std::nullopt;
  long long value = std::strtoll(std::string(significant).c_str(), nullptr, 10);
  if (negative) value = -value;
  if (value < -2147483648LL || value > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

using test_support::SameBits;

// The value the bits of an unnormal or normal number denote, from its significand alone, in
// the C library's long double (exact there).
long double MagnitudeOfBits(int biased, std::uint64_t significand) {
  return std::ldexp(static_cast<long double>(significand), biased - 16383 - 63);
}

// A WriteRealGeneral text other than INF, NAN and 0: [-]digits[separator digits][E[-]digits],
// the fraction without trailing zeros, at most 15 significant digits, one digit before the
// separator in scientific notation. Empty when it is so, else what is wrong.
std::string FormatFault(std::string_view text, char separator) {
  Scanner scan(text);
  scan.One("-");
  const std::string_view whole = scan.Run(kDigits);
  std::string_view fraction;
  if (whole.empty()) return "no digits";
  if (scan.One(std::string_view(&separator, 1))) {
    fraction = scan.Run(kDigits);
    if (fraction.empty() || fraction.back() == '0') return "a fraction with no or trailing zeros";
  }
  if (scan.One("E")) {
    scan.One("-");
    const std::string_view exponent = scan.Run(kDigits);
    if (exponent.empty() || exponent[0] == '0') return "a malformed exponent";
    if (whole.size() != 1 || whole[0] == '0') return "scientific notation not of the form d,ddd";
  }
  if (!scan.AtEnd()) return "characters after the number";
  std::string digits = std::string(whole) + std::string(fraction);
  std::string_view significant = WithoutLeadingZeros(digits);
  significant.remove_suffix(significant.size() - 1 - significant.find_last_not_of('0'));
  if (significant.size() > 15) return "more than 15 significant digits";
  return {};
}

// A decimal number 0.digits x 10^exponent, digits without trailing zeros.
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool operator==(const Decimal&) const = default;
};

std::string WithoutTrailingZeros(std::string digits) {
  digits.erase(std::min(digits.find_last_not_of('0') + 1, digits.size()));
  return digits;
}

// The digits and exponent a WriteRealGeneral text of FormatFault's form stands for.
Decimal DecimalOfText(std::string_view text, char separator) {
  Scanner scan(text);
  scan.One("-");
  const std::string_view whole = scan.Run(kDigits);
  const std::string_view fraction =
      scan.One(std::string_view(&separator, 1)) ? scan.Run(kDigits) : std::string_view();
  int scale = 0;
  if (scan.One("E")) {
    const bool negative = scan.One("-") == '-';
    scale = std::atoi(std::string(scan.Run(kDigits)).c_str());
    if (negative) scale = -scale;
  }
  const std::string all = std::string(whole) + std::string(fraction);
  const std::string_view significant = WithoutLeadingZeros(all);
  return {WithoutTrailingZeros(std::string(significant)),
          static_cast<int>(significant.size()) + scale - static_cast<int>(fraction.size())};
}

constexpr int kWrittenDigits = 15;       // significant digits of the general format
constexpr int kIntermediateDigits = 18;  // digits the writer computes before rounding to 15

// The 15-digit forms WriteRealGeneral may give for a normal magnitude, derived from its exact
// decimal expansion (the C library prints every digit of a binary value exactly): rounded
// down when the digits after the 15th stand below one half of its unit, up when at or above.
// The writer takes that decision on its 18-digit intermediate, which carries the roundings of
// up to three scaling steps and of its division by ten (under two units of the 18th digit),
// so within two units of the 18th digit around one half both forms are allowed.
std::vector<Decimal> ExpectedDecimals(long double magnitude) {
  constexpr int kPrinted = 30;  // significant digits printed, far beyond the intermediate's
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*Le", kPrinted - 1, magnitude);
  std::string digits = std::string(1, buffer[0]) + std::string(buffer + 2, kPrinted - 1);
  const int exponent = std::atoi(std::strchr(buffer, 'e') + 1) + 1;
  const std::string kept = digits.substr(0, kWrittenDigits);
  const std::string rest = digits.substr(kWrittenDigits);  // units of the 15th digit: 0.rest

  // The 15 digits plus one unit in the last place, carried leftwards.
  Decimal up{kept, exponent};
  int i = kWrittenDigits - 1;
  while (i >= 0 && up.digits[static_cast<std::size_t>(i)] == '9')
    up.digits[static_cast<std::size_t>(i--)] = '0';
  if (i < 0) {
    up = {"1", exponent + 1};
  } else {
    ++up.digits[static_cast<std::size_t>(i)];
    up.digits = WithoutTrailingZeros(up.digits);
  }
  const Decimal down{WithoutTrailingZeros(kept), exponent};

  // Two units of the 18th digit around one half of the 15th: 0.498 to 0.502.
  const std::string low = "498" + std::string(rest.size() - 3, '0');
  const std::string high = "502" + std::string(rest.size() - 3, '0');
  static_assert(kIntermediateDigits - kWrittenDigits == 3);
  if (rest >= low && rest <= high) return {down, up};
  if (rest >= "5") return {up};
  return {down};
}

}  // namespace

std::string Printable(std::string_view text) {
  constexpr std::size_t kShown = 120;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    }
  }
  out += '"';
  if (text.size() > kShown) out += "... (" + std::to_string(text.size()) + " characters)";
  return out;
}

std::string ExpectedRealRefusal(std::string_view text) {
  if (text.size() > 4058) return "Format result longer than 4096 characters";
  return "'" + std::string(text) + "' is not a valid floating point value";
}

std::string ExpectedIntegerRefusal(std::string_view text) {
  if (text.size() > 4065) return "Format result longer than 4096 characters";
  return "'" + std::string(text) + "' is not a valid integer value";
}

std::string CheckReadReal(std::string_view text, char separator) {
  const ScopedStartupEnvironment environment;
  std::optional<Extended> value;
  std::string error;
  {
    const ScopedDecimalSeparator chosen(separator);
    try {
      value = ReadReal(text);
    } catch (const EConvertError& e) {
      error = e.Message();
    }
  }
  const std::string call = "ReadReal(" + Printable(text) + ") with '" + separator + "'";
  if (!fpu::IsStartupEnvironment()) return call + " left the floating-point environment changed";

  const std::optional<RealText> real = ParseRealText(text, separator);
  if (!value) {
    if (error != ExpectedRealRefusal(text)) return call + " refused with \"" + error + "\"";
    if (!real) return {};
    // Only an overflow of the digits or of the value refuses a text of the syntax.
    const Extended nearest = test_support::NearestExtended(real->c_text);
    if (real->exact || (real->significant.size() < 4932 &&
                        fabs(nearest) < 0x1.584784422D97F148p+16380_ext /* 1e4931 */))
      return call + " refused a text of the accepted syntax, value " + HexForm(nearest);
    return {};
  }
  if (!real) return call + " accepted a text outside the syntax as " + HexForm(*value);
  if (!IsFinite(*value)) return call + " gave " + HexForm(*value);
  if (signbit(*value) != real->negative) return call + " gave the wrong sign " + HexForm(*value);

  const Extended nearest = test_support::NearestExtended(real->c_text);
  if (real->exact) {
    if (!SameBits(*value, nearest))
      return call + " gave " + HexForm(*value) + ", the nearest value is " + HexForm(nearest);
    return {};
  }
  if (real->x <= -5120) {
    if (*value != 0.0_ext) return call + " gave " + HexForm(*value) + " for a scale below 10^-5120";
    return {};
  }
  // Two roundings per digit, three table entries, three scaling steps and strtold's rounding.
  const Extended magnitude = fabs(nearest);
  if (magnitude >= 0x1.7769BEAD75EC52E4p-16278_ext /* 1e-4900 */ &&
      magnitude <= 0x1.5D24084EB26F4982p+16277_ext /* 1e4900 */) {
    const Extended tolerance =
        static_cast<Extended>(real->significant.size() + 6) * 0x1p-63_ext * magnitude;
    if (fabs(*value - nearest) > tolerance)
      return call + " gave " + HexForm(*value) + ", too far from " + HexForm(nearest);
  }
  return {};
}

std::optional<std::int32_t> IntegerOfText(std::string_view text) { return ParseIntegerText(text); }

RealReading ExpectedRealReading(std::string_view text, char separator) {
  RealReading reading;
  reading.violation = CheckReadReal(text, separator);
  if (!reading.violation.empty()) return reading;
  const std::optional<RealText> real = ParseRealText(text, separator);
  if (!real) return reading;
  if (real->exact) {
    reading.value = test_support::NearestExtended(real->c_text);
    return reading;
  }
  const ScopedStartupEnvironment environment;
  const ScopedDecimalSeparator chosen(separator);
  try {
    reading.value = ReadReal(text);
  } catch (const EConvertError&) {
  }
  return reading;
}

std::string CheckReadInteger(std::string_view text) {
  std::optional<std::int32_t> value;
  std::string error;
  try {
    value = ReadInteger(text);
  } catch (const EConvertError& e) {
    error = e.Message();
  }
  const std::string call = "ReadInteger(" + Printable(text) + ")";
  const std::optional<std::int32_t> expected = ParseIntegerText(text);
  if (!value) {
    if (error != ExpectedIntegerRefusal(text)) return call + " refused with \"" + error + "\"";
    if (expected) return call + " refused the integer " + std::to_string(*expected);
    return {};
  }
  if (!expected) return call + " accepted an invalid text as " + std::to_string(*value);
  if (*value != *expected)
    return call + " gave " + std::to_string(*value) + " for " + std::to_string(*expected);
  return {};
}

std::string CheckWriteRealGeneral(std::uint16_t sign_exponent, std::uint64_t significand,
                                  char separator) {
  const ScopedStartupEnvironment environment;
  const Extended x = test_support::FromBits(sign_exponent, significand);
  std::string text;
  {
    const ScopedDecimalSeparator chosen(separator);
    text = WriteRealGeneral(x);
  }
  char bits[32];
  std::snprintf(bits, sizeof bits, "%04X:%016llX", sign_exponent,
                static_cast<unsigned long long>(significand));
  const std::string call =
      std::string("WriteRealGeneral(") + bits + ") with '" + separator + "' = " + Printable(text);
  if (!fpu::IsStartupEnvironment()) return call + " left the floating-point environment changed";
  if (text.size() > 23) return call + " is longer than 23 characters";

  const int biased = sign_exponent & 0x7FFF;
  const bool negative = (sign_exponent & 0x8000) != 0;
  if (biased == 0x7FFF) {
    const char* expected = significand == 0x8000000000000000u ? "INF" : "NAN";
    if (text != expected) return call + ", expected " + expected;
    return {};
  }
  const long double magnitude = biased == 0 ? 0.0L : MagnitudeOfBits(biased, significand);
  if (magnitude < LDBL_MIN) {
    if (text != "0") return call + ", expected 0 for a value below the normal range";
    return {};
  }

  if (const std::string fault = FormatFault(text, separator); !fault.empty())
    return call + " has " + fault;
  if ((text[0] == '-') != negative) return call + " has the wrong sign";
  Extended back = 0.0_ext;
  try {
    const ScopedDecimalSeparator chosen(separator);
    back = ReadReal(text);
  } catch (const EConvertError& e) {
    return call + " cannot be read back: " + e.Message();
  }
  if (signbit(back) != negative) return call + " reads back with the other sign";

  const Decimal written = DecimalOfText(text, separator);
  const std::vector<Decimal> allowed = ExpectedDecimals(magnitude);
  if (std::find(allowed.begin(), allowed.end(), written) == allowed.end()) {
    std::string expected;
    for (const Decimal& form : allowed)
      expected +=
          (expected.empty() ? "" : " or ") + form.digits + "E" + std::to_string(form.exponent);
    return call + " stands for 0." + written.digits + "E" + std::to_string(written.exponent) +
           ", expected 0." + expected;
  }
  // Fixed notation exactly for 0.0001 <= |rounded| < 1e15: 0.d x 10^E with -3 <= E <= 15.
  const bool scientific = text.find('E') != std::string::npos;
  if (scientific != (written.exponent < -3 || written.exponent > 15))
    return call + (scientific ? " is scientific" : " is fixed") + " for the exponent " +
           std::to_string(written.exponent);
  return {};
}

}  // namespace vadevuz::properties
