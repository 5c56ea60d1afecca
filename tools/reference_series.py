#!/usr/bin/env python3
"""Independent reference for the series in exact rational arithmetic: every step rounded to the
80-bit extended format (64-bit significand, round to nearest, ties to even). Prints, for each
(k, q) given (q a decimal or a hex float), the term count and the sum as a hex float literal,
the result rounded to five decimals as the calculation command does it, and the exact limit of
the whole series rounded once to extended. With --round5 it prints, for each value given (a
decimal, taken as the nearest extended value, or a hex float), the value and its rounding to
five decimals as hex float literals.

    reference_series.py 3 0.5 10 -0.5 ...
    reference_series.py --round5 0.00003 3 -0x1.8p-18
"""
import sys
from fractions import Fraction


def round_ext(x):
    x = Fraction(x)
    if x == 0:
        return x
    sign = -1 if x < 0 else 1
    a = abs(x)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    # a in [2^e, 2^(e+1)); significand m = a / 2^(e-63)
    scaled = a / Fraction(2) ** (e - 63)
    m = scaled.numerator // scaled.denominator
    rem = scaled - m
    if rem > Fraction(1, 2) or (rem == Fraction(1, 2) and m % 2 == 1):
        m += 1
    return sign * Fraction(m) * Fraction(2) ** (e - 63)


def hex_literal(x):
    if x == 0:
        return "0x0p+0L"
    sign = "-" if x < 0 else ""
    a = abs(x)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    m = a / Fraction(2) ** (e - 63)
    assert m.denominator == 1
    frac = (m.numerator - (1 << 63)) << 1
    return "%s0x1.%016Xp%+dL" % (sign, frac, e)


def ulp(x):
    """The unit in the last place of the normal extended value x."""
    a = abs(x)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    if Fraction(2) ** e > a:
        e -= 1
    return Fraction(2) ** (e - 63)


THRESHOLD = round_ext(Fraction(1, 10 ** 11))


def running_sums(k, q):
    """The loop's steps, each rounded to extended: yields (n, term, sum) after each term, without
    end. q is taken as its extended value."""
    q = round_ext(q)
    total = Fraction(0)
    r = Fraction(1)
    n = 0
    while True:
        n += 1
        p = Fraction(1)
        for _ in range(k):
            p = round_ext(p * n)
        if n > 1:
            r = round_ext(r * q)
        t = round_ext(p * r)
        total = round_ext(total + t)
        yield n, t, total


def series(k, q):
    q = round_ext(q)
    if k == 0:
        return 0, round_ext(1 / round_ext(1 - q))
    for n, t, total in running_sums(k, q):
        if abs(t) < THRESHOLD:
            return n, total


def round5(s):
    unscale = round_ext(Fraction(1, 100000))
    v = round_ext(s * 100000)
    v = round_ext(v + 10 ** 19)
    v = round_ext(v - 10 ** 19)
    return round_ext(v * unscale)


def eulerian(k):
    """The coefficients A(k, 0..k-1) of the Eulerian polynomial A_k, k >= 1."""
    row = [1]
    for n in range(2, k + 1):
        row = [(m + 1) * (row[m] if m < len(row) else 0) + (n - m) * (row[m - 1] if m >= 1 else 0)
               for m in range(n)]
    return row


def series_limit(k, q):
    """The exact value of the whole series for |q| < 1: 1 / (1 - q) for k = 0, else
    A_k(q) / (1 - q)^(k+1). q is taken exactly as given."""
    q = Fraction(q)
    if k == 0:
        return 1 / (1 - q)
    return sum(c * q ** m for m, c in enumerate(eulerian(k))) / (1 - q) ** (k + 1)


def parse_value(text):
    """A decimal text as its nearest extended value, or a hex float literal exactly."""
    body = text.rstrip("Ll")
    if "0x" in body.lower():
        return exact_hex(body)
    return round_ext(Fraction(body))


def exact_hex(text):
    sign = -1 if text.startswith("-") else 1
    body = text.lstrip("+-")[2:]
    mantissa, _, exponent = body.partition("p")
    whole, _, fraction = mantissa.partition(".")
    digits = int(whole + fraction, 16)
    value = Fraction(digits) * Fraction(2) ** (int(exponent or "0") - 4 * len(fraction))
    assert round_ext(value) == value, "not an extended value: " + text
    return sign * value


if __name__ == "__main__":
    args = sys.argv[1:]
    if args[:1] == ["--round5"]:
        for text in args[1:]:
            x = parse_value(text)
            print(text, hex_literal(x), hex_literal(round5(x)))
    else:
        for k, q in zip(args[0::2], args[1::2]):
            value = parse_value(q)
            terms, s = series(int(k), value)
            print(k, q, terms, hex_literal(s), "%.17g" % float(s), hex_literal(round5(s)),
                  hex_literal(round_ext(series_limit(int(k), value))))
