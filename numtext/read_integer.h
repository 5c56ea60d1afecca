#pragma once
// Reading a 32-bit signed integer from a text.

#include <cstdint>
#include <string_view>

namespace vadevuz {

// Reads [blanks][sign]decimal digits, exactly -2147483648 to 2147483647, or [blanks]$hex
// digits, at most 0FFFFFFF before the last digit, whose 32 bits are taken as signed (so
// $FFFFFFFF is -1). Nothing may follow the digits, not even a blank. The decimal separator
// plays no part. Raises EConvertError "'<text>' is not a valid integer value", or "Format
// result longer than 4096 characters" for texts longer than 4065 characters.
std::int32_t ReadInteger(std::string_view text);

}  // namespace vadevuz
