#!/usr/bin/env python3
"""vadevuz-calc --batch through pipes: each result line reaches the reader as soon as it is
computed, while the input is still open, and a Ctrl+C (SIGINT) during a long line keeps every
line computed before it.

    batch_pipe_test.py PATH-TO-vadevuz-calc
"""
import os
import select
import signal
import subprocess
import sys
import time
import unittest

CALC = sys.argv.pop(1)
# Far too long to finish: --full sums every one of its terms.
ENDLESS = "0,99999999\t10"


def read_line(stream, wait):
    """One line of `stream` (a pipe) within `wait` seconds, or None."""
    data = b""
    deadline = time.monotonic() + wait
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            return None
        chunk = os.read(stream.fileno(), 1)
        if not chunk:
            return None
        data += chunk
    return data.decode()


class BatchThroughPipes(unittest.TestCase):
    def setUp(self):
        self.calc = subprocess.Popen([CALC, "--batch", "--full", "--separator=,"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)

    def tearDown(self):
        if self.calc.poll() is None:
            self.calc.kill()
        self.calc.wait()
        for stream in (self.calc.stdin, self.calc.stdout, self.calc.stderr):
            stream.close()

    def send(self, line):
        self.calc.stdin.write(line.encode() + b"\n")
        self.calc.stdin.flush()

    def test_each_line_comes_while_the_input_is_open(self):
        for q, k, result in (("0,5", "3", "S(k)= 52"), ("-0,5", "1", "S(k)= 0,44444")):
            self.send(f"{q}\t{k}")
            self.assertEqual(read_line(self.calc.stdout, 30), f"{q}\t{k}\t{result}\n")

    def test_an_interruption_keeps_the_lines_computed_before_it(self):
        self.send("0,5\t3")
        self.send("0,25\t2")
        self.send(ENDLESS)
        # The first two lines are written before the long one begins.
        first = read_line(self.calc.stdout, 30)
        time.sleep(0.5)
        self.calc.send_signal(signal.SIGINT)
        self.assertEqual(self.calc.wait(30), -signal.SIGINT)
        rest = self.calc.stdout.read().decode()
        self.assertEqual(first + rest, "0,5\t3\tS(k)= 52\n0,25\t2\tS(k)= 2,96296\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
