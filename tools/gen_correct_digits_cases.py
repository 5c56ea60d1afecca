#!/usr/bin/env python3
"""Cases for the test of CorrectDigits: pairs of extended values (a sum and the exact value it
approximates) whose relative difference d lies at, just below and just above several powers of
ten, a few with d exactly a power of ten, and sums of the series from the rational reference
beside their exact limits. The expected count of correct digits is found by counting the digits
of the whole part of 1/d, in exact rationals: N = len(str(floor(1/d))) - 1, at most 15, and 15
for d = 0; 0 when d > 1.

    gen_correct_digits_cases.py > rows.inc
"""
import os
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_series import hex_literal, round_ext, series, series_limit, ulp  # noqa: E402


def digits(total, exact):
    if total == exact:
        return 15
    if exact == 0:
        return 0
    d = abs(total - exact) / abs(exact)
    whole = int(1 / d)  # floor: 1/d > 0
    return min(15, len(str(whole)) - 1) if whole >= 1 else 0


def rows():
    # Sums next to exact * (1 +- 10^-n): the one nearest and its neighbours, which fall on both
    # sides of d = 10^-n.
    for exact in (Fraction(52), round_ext(Fraction(-4, 27)), round_ext(Fraction(1, 3 * 10 ** 30))):
        for n in (1, 2, 5, 11, 12, 14, 15):
            for side in (1, -1):
                near = round_ext(exact * (1 + side * Fraction(1, 10 ** n)))
                seen = set()
                for step in (-1, 0, 1):
                    total = near + step * ulp(near)
                    seen.add(digits(total, exact) >= n)
                    yield total, exact, "d near 1e-%d" % n
                assert seen == {True, False}, (exact, n, side)
    # d exactly 10^-n: exact = 10^n and a sum one away, then a sum one unit in the last place
    # further (d just above 10^-n) and nearer (just below).
    for n in (1, 5, 12, 15, 16):
        exact = Fraction(10) ** n
        for side in (1, -1):
            total = exact + side
            yield total, exact, "d = 1e-%d" % n
            for step in (1, -1):
                yield total + side * step * ulp(total), exact, "d next to 1e-%d" % n
    # No digit: a sum of the other sign, a sum of 0 (d = 1), twice the value (d = 1), a sum
    # just inside (d just below 1), values far apart; and all 15 from one unit in the last place.
    yield Fraction(-52), Fraction(52), "other sign"
    yield Fraction(0), Fraction(52), "d = 1"
    yield Fraction(104), Fraction(52), "d = 1"
    yield Fraction(104) - ulp(Fraction(104)), Fraction(52), "d below 1"
    yield Fraction(2) ** -16000, Fraction(52), "far below"
    yield Fraction(52), Fraction(2) ** -16000, "far above"
    yield Fraction(52) + ulp(Fraction(52)), Fraction(52), "one unit in the last place"
    yield Fraction(52), Fraction(52), "equal"
    # Sums of the series (the whole loop) beside their exact limits.
    for k, q in ((3, Fraction(1, 2)), (3, Fraction(-1, 2)), (1, Fraction(1, 2)),
                 (2, Fraction(9, 10)), (10, Fraction(9, 10))):
        q = round_ext(q)
        _, total = series(k, q)
        yield total, round_ext(series_limit(k, q)), "series k=%d q=%s" % (k, float(q))


def main():
    print("// gen_correct_digits_cases.py: sum, exact value, correct digits")
    for total, exact, note in rows():
        assert round_ext(total) == total and round_ext(exact) == exact
        print("{%s, %s, %d},  // %s" % (hex_literal(total), hex_literal(exact),
                                        digits(total, exact), note))


if __name__ == "__main__":
    main()
