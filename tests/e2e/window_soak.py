#!/usr/bin/python3
"""Soak test of the calculator's window: the real `vadevuz` in Xvfb under openbox, driven with
xdotool through a long session. After a warm-up, each kind of use in turn is repeated some
hundred times: error boxes for a refused q, error boxes for a refused k, good calculations and
interrupted long sums. Around each, the window's heap in use (read through gdb: malloc_stats,
or the sanitizer's count of allocated bytes in an AddressSanitizer build), resident memory,
threads and descriptors are read.

    window_soak.py PATH_TO_VADEVUZ [--boxes N] [--calculations N] [--interruptions N]
                   [--heap-limit-kb KB] [--sanitized]

Every figure is printed. A phase fails when the heap in use grew by more than the limit, which
lies well past the noise (200 boxes that kept 2 kB each would exceed it twice over), or when the
threads and descriptors do not come back to their idle counts. Resident memory is printed and
not judged: it follows malloc's pool of freed blocks, and under AddressSanitizer its
quarantine, more than what the program holds. The sanitizer's count excludes the quarantine, so
the same limit holds in both builds; LeakSanitizer checks at exit that nothing was lost.

No arithmetic fault can be typed: within the ranges the command enforces (|q| < 1, k from 0 to
10) every term and partial sum stays far below the overflow threshold, no operation is invalid
or divides by zero, and a q text beyond the extended range is refused as a conversion error.
The error boxes of a session are the two conversion errors.
"""

import argparse
import os
import re
import subprocess
import sys
import time

from Xlib import X

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import TestFailure, XSession, run_checks, wait_for  # noqa: E402
from window_e2e import CALCOLA, EDIT1, EDIT2, EDIT3, ESCI, Program, check  # noqa: E402

BOX_TITLE = "vadevuz"
LONG_Q, LONG_K = "0.99999999", "10"  # minutes of summation: always interrupted
GOOD = (("0.5", "3", "S(k)= 52"), ("0.25", "2", "S(k)= 2.96296"),
        ("0.9", "10", "S(k)= 2.27019812693222E17"), ("2", "15", "S(k)= 408990252"))


class Usage:
    """What the process holds at one moment."""

    def __init__(self, heap, pid):
        fields = {}
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                name, _, value = line.partition(":")
                fields[name] = value.split()
        self.heap = heap
        self.rss_kb = int(fields["VmRSS"][0])
        self.threads = int(fields["Threads"][0])
        self.descriptors = len(os.listdir(f"/proc/{pid}/fd"))

    def __str__(self):
        return (f"heap in use {self.heap} bytes, resident {self.rss_kb} kB, "
                f"{self.threads} threads, {self.descriptors} descriptors")


class Soak:
    def __init__(self, session, program, sanitized):
        self.session = session
        self.program = program
        self.sanitized = sanitized
        self._active = session.x.intern_atom("_NET_ACTIVE_WINDOW")
        self.idle_threads = None
        self.idle_descriptors = None

    # Reading the process ---------------------------------------------------------------------

    def heap_in_use(self):
        """Bytes the program holds, asked of the stopped process through gdb (between events, so
        that no allocator lock is held)."""
        call = ("print (unsigned long) __sanitizer_get_current_allocated_bytes()" if self.sanitized
                else "call (void) malloc_stats()")
        result = subprocess.run(
            ["gdb", "-nx", "-batch", "-p", str(self.program.process.pid),
             "-iex", "set debuginfod enabled off", "-iex", "set auto-load off", "-ex", call],
            capture_output=True, text=True, timeout=120)
        if self.sanitized:
            found = re.findall(r"^\$1 = (\d+)$", result.stdout, re.M)
        else:  # malloc_stats writes to the program's standard error, which is its log
            self.program.log.seek(0)
            log = self.program.log.read().decode(errors="replace")
            found = re.findall(
                r"Total \(incl\. mmap\):\nsystem bytes\s*=\s*\d+\nin use bytes\s*=\s*(\d+)", log)
        if not found:
            raise TestFailure(f"gdb could not read the heap in use ({result.returncode}): "
                              f"{result.stderr.strip()[-300:]}")
        return int(found[-1])

    def settled(self):
        """Waits until the window has handled every input sent so far and its evaluation threads
        have ended, then reads what it holds."""
        # The copy is answered from the event loop after the keys before it.
        self.read(EDIT2)
        if self.idle_threads is not None:
            wait_for(lambda: Usage(None, self.program.process.pid).threads <= self.idle_threads,
                     10, f"the threads to come back to {self.idle_threads}")
        return Usage(self.heap_in_use(), self.program.process.pid)

    # Driving the window ----------------------------------------------------------------------

    def active(self):
        prop = self.session.root.get_full_property(self._active, X.AnyPropertyType)
        return prop.value[0] if prop is not None and len(prop.value) else 0

    def read(self, field):
        self.session.xdotool("mousemove", "0", "0")  # see click()
        return self.program.read(field)

    def type_inputs(self, q, k):
        self.program.enter(EDIT1, q)
        self.program.enter(EDIT2, k)

    def open_and_close_box(self, open_keys):
        """Sends `open_keys` (which open one error box), waits for the active box, closes it with
        Return and waits until the main window is active again."""
        self.session.xdotool(*open_keys)

        def box():
            found = self.session.window_titled(BOX_TITLE)
            return found if found is not None and self.active() == found else None

        wait_for(box, 15, "the active error box")
        self.session.xdotool("key", "Return")
        wait_for(lambda: self.active() == self.program.window and
                 self.session.window_titled(BOX_TITLE) is None, 15, "the box to close")

    def boxes(self, q, k, count):
        """`count` refused calculations: the first by a click on Calcola, the others by Return on
        Calcola, which has the focus again once the box has closed."""
        self.type_inputs(q, k)
        x, y = self.program.at(CALCOLA)
        self.open_and_close_box(("mousemove", "0", "0", "mousemove", "--sync", str(x), str(y),
                                 "click", "1"))
        for _ in range(count - 1):
            self.open_and_close_box(("key", "Return"))

    def calculations(self, count):
        """`count` good calculations, spread over the inputs of GOOD, each checked."""
        for q, k, result in GOOD:
            self.type_inputs(q, k)
            self.click(CALCOLA)
            repeats = max(0, count // len(GOOD) - 1)
            if repeats:
                self.session.xdotool("key", "--delay", "5", *["Return"] * repeats)
            got = self.read(EDIT3)
            if got != result:
                raise TestFailure(f"q {q}, k {k} gave {got!r}, not {result!r}")

    def click(self, point):
        x, y = self.program.at(point)
        # A move to where the pointer already is never syncs: start from elsewhere.
        self.session.xdotool("mousemove", "0", "0", "mousemove", "--sync", str(x), str(y),
                             "click", "1")

    def interruptions(self, count):
        """`count` long sums started by Calcola and interrupted in turn by Escape, by a new
        Calcola, and by an edit of the k field; some before the progress shows, some after."""
        self.type_inputs(LONG_Q, LONG_K)
        for i in range(count):
            self.click(CALCOLA)
            time.sleep(0.05 if i % 2 == 0 else 0.35)
            way = i % 3
            if way == 0:
                self.session.xdotool("key", "Escape")
            elif way == 1:  # the second Calcola interrupts the first, Escape the second
                self.session.xdotool("click", "1", "sleep", "0.05", "key", "Escape")
            else:  # a change of the k text interrupts and hides the result
                self.program.enter(EDIT2, LONG_K)
        # One more, ended by Escape, whose result field is shown whatever came before.
        self.click(CALCOLA)
        self.session.xdotool("sleep", "0.1", "key", "Escape")
        got = self.read(EDIT3)
        if got != "Calcolo interrotto":
            raise TestFailure(f"after the interruptions the result field shows {got!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vadevuz")
    parser.add_argument("--boxes", type=int, default=200, help="error boxes of each kind")
    parser.add_argument("--calculations", type=int, default=400)
    parser.add_argument("--interruptions", type=int, default=100)
    parser.add_argument("--heap-limit-kb", type=int, default=192,
                        help="how much the heap in use may grow over one phase")
    parser.add_argument("--sanitized", action="store_true",
                        help="an AddressSanitizer build: the heap is the sanitizer's count")
    args = parser.parse_args()
    executable = os.path.abspath(args.vadevuz)

    with XSession() as session:
        program = Program(session, executable, env=dict(session.env, LC_ALL="C.UTF-8"))
        soak = Soak(session, program, args.sanitized)
        phases = (
            ("error boxes for a refused q", args.boxes, lambda n: soak.boxes("abc", "1", n)),
            ("error boxes for a refused k", args.boxes, lambda n: soak.boxes("0.5", "12a", n)),
            ("good calculations", args.calculations, soak.calculations),
            ("interrupted long sums", args.interruptions, soak.interruptions),
        )
        started = time.monotonic()
        for _, count, run in phases:  # every cache the session fills, filled once
            run(max(4, count // 10))
        idle = soak.settled()
        soak.idle_threads, soak.idle_descriptors = idle.threads, idle.descriptors
        print(f"figure: after the warm-up ({time.monotonic() - started:.0f} s): {idle}")

        failures = []
        before = idle
        for name, count, run in phases:
            started = time.monotonic()
            run(count)
            after = soak.settled()
            growth = after.heap - before.heap
            print(f"figure: {count} {name} in {time.monotonic() - started:.0f} s: heap in use "
                  f"{before.heap} -> {after.heap} bytes ({growth:+d}), resident {before.rss_kb} -> "
                  f"{after.rss_kb} kB ({after.rss_kb - before.rss_kb:+d}), {after.threads} "
                  f"threads, {after.descriptors} descriptors")
            if growth > args.heap_limit_kb * 1024:
                failures.append(f"{name}: the heap grew by {growth} bytes")
            if (after.threads, after.descriptors) != (idle.threads, idle.descriptors):
                failures.append(f"{name}: {after.threads} threads and {after.descriptors} "
                                f"descriptors, idle {idle.threads} and {idle.descriptors}")
            before = after
        check(not failures, "; ".join(failures) or
              f"no phase grew the heap by more than {args.heap_limit_kb} kB, and threads and "
              f"descriptors came back to {idle.threads} and {idle.descriptors}")
        check(session.window_titled(BOX_TITLE) is None, "no error box is left open")
        program.click(ESCI)
        program.wait_exit("Esci after the soak")
    print("window_soak: all checks passed")


if __name__ == "__main__":
    run_checks(main)
