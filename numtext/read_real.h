#pragma once

// Reading an extended real from a text.

#include <string_view>

#include "base/extended.h"

namespace vadevuz {

// Reads [blanks][sign]digits[separator digits][E[sign]digits][blanks], the separator being
// LocaleDecimalSeparator() and a blank the space character only. Digits are accumulated in
// extended arithmetic (A = A*10 + digit), then scaled once by ScalePow10. The exponent is read
// up to and including the digit that takes it to 500 or more; a digit after that makes the
// text invalid. Exact (nearest, ties to even) for up to 19 digits with |exponent| <= 27.
// Computes with every exception masked and leaves the caller's control word in place with the
// flags clear, so it never raises a floating-point error: overflow is a conversion error,
// underflow gives a subnormal or zero. A minus sign before zero gives a negative zero.
// Raises EConvertError "'<text>' is not a valid floating point value", or "Format result
// longer than 4096 characters" for texts longer than 4058 characters.
Extended ReadReal(std::string_view text);

}  // namespace vadevuz
