#pragma once
// Assumptions the whole program rests on, checked at compile time.
//
// Every real is an Extended (base/extended.h): the x87's long double on x86-64, the software
// type elsewhere, or on x86-64 too when the build defines VADEVUZ_SOFTWARE_EXTENDED.

#include <cfloat>
#include <climits>

#if !defined(__x86_64__) && !defined(VADEVUZ_SOFTWARE_EXTENDED)
#define VADEVUZ_SOFTWARE_EXTENDED 1
#endif

static_assert(CHAR_BIT == 8, "texts are byte strings");

#if defined(VADEVUZ_SOFTWARE_EXTENDED)
// The software type multiplies 64-bit significands into a 128-bit product.
#if !defined(__SIZEOF_INT128__)
#error "the software extended type needs unsigned __int128"
#endif
static_assert(sizeof(unsigned long long) == 8, "significands are 64-bit words");
#else
static_assert(LDBL_MANT_DIG == 64, "long double must be the x87 80-bit extended format");
static_assert(LDBL_MAX_EXP == 16384, "long double must have a 15-bit exponent");
#if !defined(__x86_64__)
#error "the x87 unit is reached through x86-64 inline assembly"
#endif
#endif
