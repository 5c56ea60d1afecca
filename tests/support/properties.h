#pragma once
// Properties of the number conversions and of the calculation command that hold for every
// input. The property tests run them over fixed random tables and the fuzzers over whatever
// libFuzzer makes up. Each check returns an empty string when the property holds, and otherwise
// a description of the violation with the input that shows it.
//
// The checks judge the readers against an independent description of the accepted syntax and
// against the C library's correctly rounded strtold, not against the readers' own steps.

#include <cstdint>
#include <string>
#include <string_view>

namespace vadevuz::properties {

// ReadReal(text) with `separator`: a refusal is EConvertError with the exact message; a text
// of the accepted syntax is refused only when its digits or its value overflow; an accepted
// value within the exact range (all digits as one whole number below 2^64, |X| <= 27) has the
// bits strtold gives, and outside it is within the accumulated rounding of that value; the
// caller's floating-point environment is left as it was, flags clear.
std::string CheckReadReal(std::string_view text, char separator);

// ReadInteger(text): accepted exactly when the text is [blanks][sign]decimal digits within
// -2147483648..2147483647 or [blanks]$hex digits below 2^32, with that value; a refusal is
// EConvertError with the exact message.
std::string CheckReadInteger(std::string_view text);

// WriteRealGeneral of the value with these bits, with `separator`: at most 23 characters, no
// floating-point flag left raised; "INF", "NAN" or "0" for the bits that carry no digits; for
// every other value, a text ReadReal reads with the value's sign, whose digits are the first
// 15 of the value's exact decimal expansion rounded by the rest (half a unit or more rounds
// up; within two units of the 18th digit of one half either way), in fixed notation exactly
// when 0.0001 <= |rounded| < 1e15.
std::string CheckWriteRealGeneral(std::uint16_t sign_exponent, std::uint64_t significand,
                                  char separator);

// The calculation command on the q and k texts with `separator`, stopped after `max_terms`
// terms: the fields end as the substitution rules and the readers' syntax say (the typed text
// or its substitute, step by step), with the EConvertError of the first text that cannot be
// read, or with the result "S(k)= " and the general format of the sum rounded to five
// decimals. The sum is bit for bit that of a plain loop, of the Full and of the default
// plan when the loop ends within `max_terms` terms; the rounding is the nearest whole number
// of units of the fifth decimal times the extended value nearest to 1e-5. No fault is left
// raised.
std::string CheckCalculation(std::string_view q, std::string_view k, char separator,
                             std::uint64_t max_terms);

}  // namespace vadevuz::properties
