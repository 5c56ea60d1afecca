#!/usr/bin/env python3
"""vadevuz-calc on a terminal: a progress line with the time left on standard error during a
long summation, the same standard output as without a terminal, none of it when standard error
is not a terminal, never wider than the terminal (resized too), with room for the "^C" a Ctrl+C echoes, cleared at
every end and only then, and Ctrl+C (SIGINT) ends it as usual.

    calc_cli_terminal_test.py PATH-TO-vadevuz-calc
"""
import fcntl
import os
import pty
import select
import struct
import termios
import signal
import subprocess
import sys
import time
import unittest

CALC = sys.argv.pop(1)
# --full: every one of about 4.5e8 terms on one thread, a few seconds; the one long
# run of this suite.
LONG = ["--separator=,", "0,9999995", "10"]
# Far too long to finish: for the runs that are stopped.
ENDLESS = ["--separator=,", "--full", "0,99999999", "10"]
# Past the quiet first second, after which a terminal would show the progress line.
PAST_QUIET_START = 1.6


def set_width(fd, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))


def read_ready(fd, wait):
    """What the terminal's other side has received within `wait` seconds."""
    data = b""
    while select.select([fd], [], [], wait)[0]:
        chunk = os.read(fd, 4096)
        if not chunk:
            break
        data += chunk
        wait = 0.05
    return data


def screen(shown, columns):
    """The rows a terminal `columns` wide shows after `shown`: printed text, carriage returns,
    line feeds and the clearing of the rest of the line; a character past the last column wraps
    to the next row, as xterm wraps."""
    rows = [bytearray()]
    row = column = 0
    at = 0
    while at < len(shown):
        if shown.startswith(b"\x1b[K", at):
            del rows[row][column:]
            at += 3
            continue
        byte = shown[at]
        at += 1
        if byte == ord("\r"):
            column = 0
        elif byte == ord("\n"):
            row, column = row + 1, 0
        elif byte >= 0x20:
            if column == columns:
                row, column = row + 1, 0
            while len(rows) <= row:
                rows.append(bytearray())
            line = rows[row]
            line.extend(b" " * (column + 1 - len(line)))
            line[column] = byte
            column += 1
        while len(rows) <= row:
            rows.append(bytearray())
    return [bytes(line).rstrip() for line in rows]


def controlling_terminal():
    """In the child, after its new session: standard input, the pty, becomes its controlling
    terminal, so that a Ctrl+C typed there is a SIGINT to it."""
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def rewrites(shown):
    """The texts of the progress line's rewrites: each starts at a carriage return and ends by
    clearing the rest of the line."""
    return [part.removesuffix(b"\x1b[K") for part in shown.split(b"\r")[1:]]


def drain(master, slave):
    """Closes the program's side of the terminal, then reads what is left on ours and closes it."""
    os.close(slave)
    data = b""
    while True:
        try:
            chunk = os.read(master, 4096)
        except OSError:  # the terminal's other side has closed
            break
        if not chunk:
            break
        data += chunk
    os.close(master)
    return data


class TerminalProgressTest(unittest.TestCase):
    def test_progress_line_on_a_terminal(self):
        master, slave = pty.openpty()
        run = subprocess.run([CALC, "--full"] + LONG, stdout=subprocess.PIPE, stderr=slave,
                             timeout=240)
        progress = drain(master, slave)
        self.assertEqual(run.returncode, 0)
        # The same result as the default plan without a terminal.
        plain = subprocess.run([CALC] + LONG, capture_output=True, timeout=240)
        self.assertEqual(plain.returncode, 0)
        self.assertEqual(plain.stderr, b"")
        self.assertEqual(run.stdout, plain.stdout)
        self.assertRegex(run.stdout, rb"^q=0,9999995\nk=10\nS\(k\)= \d,\d+E75\n$")
        self.assertIn(b"\rvadevuz-calc: ", progress)
        self.assertRegex(progress, rb"\rvadevuz-calc: \d+% of about \d+ terms, about \d+ "
                                   rb"(s|min|hours?|days?|years?) left\x1b\[K")
        self.assertTrue(progress.endswith(b"\r\x1b[K"), progress[-40:])

    def test_nothing_when_not_a_terminal(self):
        process = subprocess.Popen([CALC] + ENDLESS, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE)
        time.sleep(PAST_QUIET_START)
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=10)
        self.assertEqual(process.returncode, -signal.SIGINT)
        self.assertEqual(err, b"")

    def test_interrupt_ends_it(self):
        master, slave = pty.openpty()
        process = subprocess.Popen([CALC] + ENDLESS, stdout=subprocess.PIPE, stderr=slave)
        time.sleep(PAST_QUIET_START)
        started = time.monotonic()
        process.send_signal(signal.SIGINT)
        process.wait(timeout=10)
        shown = drain(master, slave)
        self.assertEqual(process.returncode, -signal.SIGINT)
        self.assertLess(time.monotonic() - started, 5)
        # It was running long enough to show the line: the run without a terminal was too.
        self.assertIn(b"% of about ", shown)

    def test_never_wider_than_the_terminal(self):
        master, slave = pty.openpty()
        set_width(slave, 40)
        process = subprocess.Popen([CALC] + ENDLESS, stdout=subprocess.DEVNULL, stderr=slave)
        at_forty = read_ready(master, PAST_QUIET_START + 0.5)
        set_width(slave, 1)
        process.send_signal(signal.SIGWINCH)  # the pty is not its controlling terminal
        read_ready(master, 0.3)  # a rewrite may have been under way
        at_one = read_ready(master, 0.5)
        set_width(slave, 40)
        process.send_signal(signal.SIGWINCH)
        read_ready(master, 0.3)
        again = read_ready(master, 0.5)
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=10)
        end = drain(master, slave)
        self.assertEqual(process.returncode, -signal.SIGTERM)
        self.assertTrue(rewrites(at_forty), at_forty)
        for text in rewrites(at_forty) + rewrites(again):
            self.assertRegex(text, rb"^vadevuz-calc: \d+% of about")
            self.assertLessEqual(len(text), 37, text)
        self.assertIn(37, [len(text) for text in rewrites(at_forty)])
        # One column: nothing fits beside the columns kept free.
        self.assertTrue(rewrites(at_one), at_one)
        self.assertEqual(set(rewrites(at_one)), {b""})
        self.assertTrue(rewrites(again), again)
        self.assertTrue((again + end).endswith(b"\r\x1b[K"), end[-40:])

    def test_ctrl_c_leaves_nothing_at_forty_columns(self):
        master, slave = pty.openpty()
        set_width(slave, 40)
        process = subprocess.Popen([CALC] + ENDLESS, stdin=slave, stdout=subprocess.DEVNULL,
                                   stderr=slave, start_new_session=True,
                                   preexec_fn=controlling_terminal)
        shown = read_ready(master, PAST_QUIET_START)
        os.write(master, b"\x03")  # Ctrl+C typed on the terminal
        process.wait(timeout=10)
        shown += drain(master, slave)
        self.assertEqual(process.returncode, -signal.SIGINT)
        self.assertIn(b"% of about", shown)
        self.assertIn(b"^C", shown)  # echoed after the line
        rows = screen(shown, 40)
        self.assertFalse([row for row in rows if b"vadevuz-calc" in row], rows)

    def test_no_clearing_once_the_line_has_gone(self):
        # The progress line of a long batch line, cleared when its sum ends; then a SIGINT while
        # the program waits for the next line: it has no line to clear and must not wipe what
        # the terminal shows now.
        master, slave = pty.openpty()
        process = subprocess.Popen([CALC, "--batch", "--full", LONG[0]],
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=slave)
        process.stdin.write(f"{LONG[1]}\t{LONG[2]}\n".encode())
        process.stdin.flush()
        # The line is cleared when the sum ends (its result waits in the output's buffer); the
        # program then waits for the next line.
        shown = b""
        deadline = time.monotonic() + 240
        while not shown.endswith(b"\x1b[K\r\x1b[K") and time.monotonic() < deadline:
            shown += read_ready(master, 1)
        self.assertIn(b"% of about", shown)
        self.assertTrue(shown.endswith(b"\x1b[K\r\x1b[K"), shown[-40:])
        self.assertEqual(read_ready(master, 0.5), b"")
        process.send_signal(signal.SIGINT)
        process.wait(timeout=10)
        process.stdin.close()
        process.stdout.close()
        self.assertEqual(process.returncode, -signal.SIGINT)
        self.assertEqual(drain(master, slave), b"")

    def test_cleared_at_every_end(self):
        for ending in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=ending.name):
                master, slave = pty.openpty()
                set_width(slave, 40)
                process = subprocess.Popen([CALC] + ENDLESS, stdout=subprocess.DEVNULL,
                                           stderr=slave)
                shown = read_ready(master, PAST_QUIET_START)
                process.send_signal(ending)
                process.wait(timeout=10)
                shown += drain(master, slave)
                self.assertEqual(process.returncode, -ending)
                self.assertIn(b"% of about", shown)
                self.assertTrue(shown.endswith(b"\r\x1b[K"), shown[-40:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
