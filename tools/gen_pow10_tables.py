#!/usr/bin/env python3
"""Prints the power-of-ten tables of numtext/scale_pow10.cpp: each entry the 80-bit extended
value nearest to the exact power (ties to even), as a hex float literal, with exact integers.
10^0 stands only in the small table: the middle and the large tables begin at 10^32 and 10^512."""


def nearest_extended(n):
    v = 10 ** n
    e = v.bit_length() - 64  # value = m * 2^e with m of 64 bits
    if e <= 0:
        return v << -e, e
    m, rem = divmod(v, 1 << e)
    half = 1 << (e - 1)
    if rem > half or (rem == half and m & 1):
        m += 1
        if m == 1 << 64:
            m >>= 1
            e += 1
    return m, e


def literal(n):
    m, e = nearest_extended(n)
    # m has its leading bit at position 63: write 0x1.<63 bits>p(e+63), 63 bits = 15.75 hex digits
    frac = (m - (1 << 63)) << 1  # 64 bits after the point
    return "0x1.%016Xp%+dL" % (frac, e + 63)


def table(name, powers):
    print("constexpr long double %s[] = {" % name)
    for n in powers:
        print("    %s,  // 1e%d" % (literal(n), n))
    print("};")


table("kSmall", range(0, 32))
table("kMiddle", [32 * b for b in range(1, 16)])
table("kLarge", [512 * c for c in range(1, 10)])
