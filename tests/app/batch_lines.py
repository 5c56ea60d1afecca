#!/usr/bin/env python3
"""Prints generated input lines for vadevuz-calc --batch --separator=, (q TAB k), the same
lines for the same seed: numbers in every form the reader takes (signs, blanks, digits past
the significand, exponents, hexadecimal k), the texts that get substitutes, and texts that
cannot be read. Sums stay short (|q| below about 0.9999), so that slow runners keep up.

    tests/app/batch_lines.py [COUNT [SEED]]
"""
import random
import sys


def digits(rng, low, high):
    return "".join(rng.choice("0123456789") for _ in range(rng.randint(low, high)))


def q_text(rng):
    form = rng.random()
    sign = rng.choice(["", "", "-", "+"])
    if form < 0.45:  # 0,ddd with up to 30 digits: most of them past the significand
        text = sign + "0," + digits(rng, 1, 30)
    elif form < 0.6:  # near the ends of the range: 0,99...
        text = sign + "0," + "9" * rng.randint(1, 3) + digits(rng, 0, 12)
    elif form < 0.75:  # an exponent
        mantissa = rng.choice(["", "0"]) + "," + digits(rng, 1, 18)
        if rng.random() < 0.5:
            mantissa = digits(rng, 1, 3) + "," + digits(rng, 0, 10)
        exponent = rng.choice(["E", "e"]) + rng.choice(["", "-", "+"]) + str(
            rng.choice([rng.randint(0, 30), rng.randint(0, 5000)]))
        text = sign + mantissa + exponent
    elif form < 0.85:  # substitutes: empty, zero, at least 1 in size
        text = rng.choice(["", "0", "1", "-1", "2", "-7,5", "1E3", "0,0", "00"])
    else:  # cannot be read: a foreign separator, junk, a lone sign or separator
        text = rng.choice(["0.5", "0,5,1", "abc", "-", ",", "E1", "0,5x", "0,5 1", "$1", "1e",
                           "0,5e+", "--0,5", "\u00e8"])
    blanks = rng.random() < 0.1
    return (" " * rng.randint(0, 2) + text + " " * rng.randint(0, 2)) if blanks else text


def k_text(rng):
    form = rng.random()
    if form < 0.7:
        return str(rng.randint(0, 10))
    if form < 0.8:  # substitutes: empty, negative, above 10
        return rng.choice(["", str(rng.randint(-50, -1)), str(rng.randint(11, 10**9))])
    if form < 0.9:  # other forms of a whole number
        return rng.choice(["$" + format(rng.randint(0, 10), "X"), "+" + str(rng.randint(0, 10)),
                           " " + str(rng.randint(0, 10)), "0" + str(rng.randint(0, 10))])
    return rng.choice(["1,5", "x", "2147483648", "-2147483649", "$", "1 2", "$G", "1E1"])


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 2000
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 26)
    out = sys.stdout.buffer
    for _ in range(count):
        out.write(f"{q_text(rng)}\t{k_text(rng)}\n".encode("utf-8"))


if __name__ == "__main__":
    main()
