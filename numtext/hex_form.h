#pragma once
// The hexadecimal form of an extended real, as C's printf prints a long double with "%La" on
// x86-64: "0x8p-3" for 1, "-0xcp-3" for -1.5, "0x0p+0", "inf", "-nan". Read from the bits, so
// the same text comes out on every processor.

#include <string>

#include "base/extended.h"

namespace vadevuz {

std::string HexForm(Extended x);

}  // namespace vadevuz
