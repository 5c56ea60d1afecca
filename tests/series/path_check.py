#!/usr/bin/env python3
"""vadevuz-calc --path against an independent model, case by case: the program's sum in every
row against the loop in exact rationals rounded step by step (reference_series.py), the exact
partial sum against the exact rational sum rounded once (and, for longer sums, against a direct
summation in 400-bit fixed point with its error bound), the rounding error against its exact
value and the condition number against the closed form.

    path_check.py VADEVUZ_CALC
"""
import os
import subprocess
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from reference_series import (exact_hex, parse_value, round_ext,  # noqa: E402
                              running_sums, series_limit)

# Short, long, alternating, cancelling (near a root of A_3, and q near -1), tiny q, k = 0.
CASES = [("0.5", 1), ("0.001", 5), ("0.1", 10), ("-0.5", 3), ("0.9", 2), ("-0.9", 7),
         ("0.99", 4), ("-0.99", 6), ("0.999", 1), ("-0.999", 10), ("1e-7", 10), ("0.75", 10),
         ("-0.3", 9), ("-0.2679491924311227", 3), ("0.9", 0), ("-0.99999", 4), ("0.9999", 3),
         ("0.99999", 2), ("-0.9999", 5), ("0.3", 0)]
EXACT_UP_TO = 1500    # rows checked against exact rationals
LOOP_UP_TO = 3000     # rows checked against the loop in rationals
FIXED_UP_TO = 100000  # rows checked against the fixed-point sum
FIXED_BITS = 400


def rows_of(calc, q, k):
    out = subprocess.run([calc, "--separator=.", "--path", q, str(k)], check=True,
                         capture_output=True, text=True).stdout.splitlines()
    assert out[0] == "n\tsum\texact\trounding error\ttruncation error", out[0]
    assert out[-1].startswith("condition number\t"), out[-1]
    rows = [line.split("\t") for line in out[1:-1]]
    return rows, float(out[-1].split("\t")[1])


def loop_sums(k, q, indices):
    """The loop's running sum after each index in `indices`, rounded as the x87."""
    wanted, sums = set(indices), {}
    if not wanted:
        return sums
    for n, _, total in running_sums(k, q):
        if n in wanted:
            sums[n] = total
        if n >= max(wanted):
            return sums


def exact_sums(k, q, indices):
    wanted, sums, total, power = set(indices), {}, Fraction(0), Fraction(1)
    for n in range(1, max(indices, default=0) + 1):
        total += n ** k * power
        power *= q
        if n in wanted:
            sums[n] = total
    return sums


def fixed_sums(k, q, indices):
    """Sums in fixed point: value * 2^FIXED_BITS, each off by at most n^(k+2) units."""
    a, s = q.numerator, q.denominator.bit_length() - 1
    assert q.denominator == 1 << s and s <= FIXED_BITS
    wanted, sums, total, power = set(indices), {}, 0, 1 << FIXED_BITS
    for n in range(1, max(indices, default=0) + 1):
        total += n ** k * power
        power = (power * a) >> s
        if n in wanted:
            sums[n] = (total, n ** (k + 2))
    return sums


def close(text, value):
    if value == 0:
        return text == "0"
    return abs(float(text) - float(value)) <= 6e-3 * abs(float(value))


def check(calc, q_text, k):
    q = parse_value(q_text)
    rows, condition = rows_of(calc, q_text, k)
    limit = series_limit(k, q)
    indices = [int(row[0]) for row in rows]
    assert indices == sorted(set(indices)), "indices not increasing"
    loop = loop_sums(k, q, [n for n in indices if n <= LOOP_UP_TO]) if k > 0 else {}
    exact = exact_sums(k, q, [n for n in indices if n <= EXACT_UP_TO])
    fixed = fixed_sums(k, q, [n for n in indices if EXACT_UP_TO < n <= FIXED_UP_TO])
    failures = []
    for n_text, sum_text, exact_text, rounding, truncation in rows:
        n = int(n_text)
        where = "q=%s k=%d n=%d" % (q_text, k, n)
        if k == 0:
            if sum_text or rounding:
                failures.append(where + ": a program sum for the closed form")
        elif n in loop and exact_hex(sum_text) != loop[n]:
            failures.append(where + ": sum %s, the loop has another" % sum_text)
        if n in exact:
            if exact_hex(exact_text) != round_ext(exact[n]):
                failures.append(where + ": exact %s is not S_n rounded" % exact_text)
            if k > 0 and not close(rounding, (exact_hex(sum_text) - exact[n]) / abs(limit)):
                failures.append(where + ": rounding error %s" % rounding)
            if not close(truncation, (limit - exact[n]) / abs(limit)):
                failures.append(where + ": truncation error %s" % truncation)
        elif n in fixed:
            units, bound = fixed[n]
            lo = round_ext(Fraction(units - bound, 1 << FIXED_BITS))
            hi = round_ext(Fraction(units + bound, 1 << FIXED_BITS))
            if lo == hi and exact_hex(exact_text) != lo:
                failures.append(where + ": exact %s is not S_n rounded" % exact_text)
    expected = series_limit(k, abs(q)) / abs(limit)
    if not close("%.2e" % condition, expected):
        failures.append("q=%s k=%d: condition number %g" % (q_text, k, condition))
    return failures


def main():
    calc = sys.argv[1]
    failures = []
    for q_text, k in CASES:
        failures += check(calc, q_text, k)
    for failure in failures:
        print(failure)
    print("path_check: %d cases, %s" % (len(CASES), "FAILED" if failures else "all rows agree"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
