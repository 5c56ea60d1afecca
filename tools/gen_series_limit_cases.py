#!/usr/bin/env python3
"""Cases for the test of SeriesLimit, from a seed: for every k from 0 to 10, q near 1, near -1,
near 0 and subnormal, a few q anywhere in (-1, 1), and for k >= 3 the extended values at and
next to each root of the Eulerian polynomial A_k inside (-1, 0), where its value cancels. Each
row holds k, q (an extended value) and the exact limit of the series at that q rounded once to
extended (round to nearest, ties to even), both as hex float literals, from the exact rational
reference in reference_series.py.

    gen_series_limit_cases.py [SEED] > rows.inc
"""
import os
import random
import sys
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from reference_series import eulerian, hex_literal, round_ext, series_limit, ulp  # noqa: E402

SUBNORMAL_UNIT = Fraction(1, 2 ** 16445)  # the last place of the subnormal extended values


def random_extended(rng, exponent):
    """A random extended value in [2^exponent, 2^(exponent+1))."""
    return Fraction(rng.getrandbits(63) | (1 << 63)) * Fraction(2) ** (exponent - 63)


def roots_inside(k):
    """The roots of A_k in (-1, 0), to well below an extended ulp."""
    coefficients = eulerian(k)

    def value(q):
        return sum(c * q ** m for m, c in enumerate(coefficients))

    # The roots are simple and far apart: a sign change on a fine grid finds each one.
    grid = [Fraction(-999999, 1000000) + Fraction(i, 100000) for i in range(100000)]
    signs = [value(float(q)) < 0 for q in grid]
    roots = []
    for i in range(len(grid) - 1):
        lo, hi = grid[i], grid[i + 1]
        if signs[i] != signs[i + 1]:
            for _ in range(100):
                mid = (lo + hi) / 2
                if (value(mid) < 0) == (value(lo) < 0):
                    lo = mid
                else:
                    hi = mid
            roots.append(lo)
    return roots


def cases(rng):
    for k in range(0, 11):
        rows = []
        one_below = Fraction(1) - Fraction(1, 2 ** 64)  # the largest extended below 1
        steps = [1, rng.randrange(2, 1 << 20)]
        rows += [("near 1", one_below - (j - 1) * Fraction(1, 2 ** 64)) for j in steps]
        rows.append(("near 1", 1 - random_extended(rng, -rng.randrange(20, 60))))
        rows += [("near -1", -(one_below - (j - 1) * Fraction(1, 2 ** 64))) for j in steps]
        rows.append(("near -1", -1 + random_extended(rng, -rng.randrange(20, 60))))
        for sign in (1, -1):
            rows.append(("near 0", sign * random_extended(rng, -rng.randrange(1, 200))))
        rows.append(("near 0", -random_extended(rng, -rng.randrange(200, 16000))))
        rows.append(("subnormal", rng.randrange(1, 1 << 63) * SUBNORMAL_UNIT))
        rows.append(("subnormal", -SUBNORMAL_UNIT))
        for _ in range(2):
            rows.append(("anywhere", Fraction(rng.randrange(-(1 << 64) + 1, 1 << 64), 1 << 64)))
        if k >= 3:
            for root in roots_inside(k):
                nearest = round_ext(root)
                for offset in (-1, 0, 1):
                    rows.append(("root of A_%d" % k, nearest + offset * ulp(nearest)))
        if k == 3:
            # q = 1 - 2^-31: the exact limit lies halfway between two extended values, the
            # lower one even; next to it, two limits that are no ties.
            tie = 1 - Fraction(1, 2 ** 31)
            for offset, note in ((-1, "next to a tie"), (0, "tie"), (1, "next to a tie")):
                rows.append((note, tie + offset * Fraction(1, 2 ** 64)))
        for note, q in rows:
            q = round_ext(q)  # exact already, except for the rows 1 - x and -1 + x
            assert -1 < q < 1
            yield k, q, round_ext(series_limit(k, q)), note


def main():
    seed = int(sys.argv[1]) if len(sys.argv) > 1 else 20261216
    rng = random.Random(seed)
    print("// gen_series_limit_cases.py %d: k, q, the limit rounded once to extended" % seed)
    for k, q, limit, note in cases(rng):
        print("{%d, %s, %s},  // %s" % (k, hex_literal(q), hex_literal(limit), note))


if __name__ == "__main__":
    main()
