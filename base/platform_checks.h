#pragma once
// Assumptions the whole program rests on, checked at compile time.

#include <cfloat>
#include <climits>

static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit extended format");
static_assert(LDBL_MAX_EXP == 16384, "long double must have a 15-bit exponent");
static_assert(CHAR_BIT == 8, "texts are byte strings");
#if !defined(__x86_64__)
#error "the x87 unit is reached through x86-64 inline assembly"
#endif
