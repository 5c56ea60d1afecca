#!/usr/bin/env python3
"""vadevuz-calc on a terminal: a progress line on standard error during a long summation, none
when standard error is not a terminal, and Ctrl+C (SIGINT) ends it as usual.

    calc_cli_terminal_test.py PATH-TO-vadevuz-calc
"""
import os
import pty
import signal
import subprocess
import sys
import time
import unittest

CALC = sys.argv.pop(1)
# About 4.5e8 terms: a few seconds.
LONG = ["--separator=,", "0,9999995", "10"]
RESULT = b"q=0,9999995\nk=10\nS(k)= 7,43176567850244E75\n"


def read_all(fd):
    data = b""
    while True:
        try:
            chunk = os.read(fd, 4096)
        except OSError:  # the terminal's other side has closed
            break
        if not chunk:
            break
        data += chunk
    return data


class TerminalProgressTest(unittest.TestCase):
    def test_progress_line_on_a_terminal(self):
        master, slave = pty.openpty()
        run = subprocess.run([CALC] + LONG, stdout=subprocess.PIPE, stderr=slave, timeout=120)
        os.close(slave)
        progress = read_all(master)
        os.close(master)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout, RESULT)
        self.assertIn(b"\rvadevuz-calc: ", progress)
        self.assertRegex(progress, rb"\d+% of about \d+ terms")
        self.assertTrue(progress.endswith(b"\r\x1b[K"), progress[-40:])

    def test_nothing_when_not_a_terminal(self):
        run = subprocess.run([CALC] + LONG, capture_output=True, timeout=120)
        self.assertEqual(run.returncode, 0)
        self.assertEqual(run.stdout, RESULT)
        self.assertEqual(run.stderr, b"")

    def test_interrupt_ends_it(self):
        master, slave = pty.openpty()
        process = subprocess.Popen([CALC, "--separator=,", "0,99999999", "10"],
                                   stdout=subprocess.PIPE, stderr=slave)
        time.sleep(0.5)
        started = time.monotonic()
        process.send_signal(signal.SIGINT)
        process.wait(timeout=10)
        os.close(slave)
        os.close(master)
        self.assertEqual(process.returncode, -signal.SIGINT)
        self.assertLess(time.monotonic() - started, 5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
