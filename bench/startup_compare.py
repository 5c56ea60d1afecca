#!/usr/bin/python3
"""Start-up of vadevuz against a bare Qt Widgets program with one label, in one run under Xvfb.

    bench/startup_compare.py [BUILD_DIR] [--rounds N]

For each program, alternating round by round: the time from launch until its window is mapped
(the MapNotify event on the root window, no polling) and the peak resident memory that
/usr/bin/time -v reports after the window has been closed by a close request. Prints the
medians and the ratios vadevuz / bare. Both programs are started the same way (through
/usr/bin/time), so the launch cost of the wrapper is in both figures.
"""

import argparse
import os
import re
import select
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xsession import TestFailure, XSession  # noqa: E402
from Xlib import X, display as xdisplay  # noqa: E402
from Xlib.protocol import event as xevent  # noqa: E402


def launch_once(session, executable):
    """(seconds from launch to map, peak RSS in kB)."""
    x = xdisplay.Display(session.display_name)
    root = x.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    x.sync()
    with tempfile.NamedTemporaryFile(mode="r") as report:
        start = time.monotonic()
        process = session.start(["/usr/bin/time", "-v", "-o", report.name, executable],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        mapped = None
        deadline = start + 20
        while mapped is None:
            if not x.pending_events() and not select.select([x.fileno()], [], [],
                                                          max(0, deadline - time.monotonic()))[0]:
                raise TestFailure(f"{executable} mapped no window in 20 s")
            ev = x.next_event()
            if ev.type == X.MapNotify and not ev.override:
                mapped = ev.window
        elapsed = time.monotonic() - start
        time.sleep(0.2)  # let it paint and settle before asking it to close
        protocols = x.intern_atom("WM_PROTOCOLS")
        delete = x.intern_atom("WM_DELETE_WINDOW")
        mapped.send_event(xevent.ClientMessage(window=mapped, client_type=protocols,
                                               data=(32, [delete, X.CurrentTime, 0, 0, 0])))
        x.flush()
        process.wait(timeout=20)
        x.close()
        match = re.search(r"Maximum resident set size \(kbytes\): (\d+)", report.read())
        if not match:
            raise TestFailure("/usr/bin/time reported no peak memory")
        return elapsed, int(match.group(1))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir", nargs="?", default=os.path.join(here, "..", "build", "release"))
    parser.add_argument("--rounds", type=int, default=21)
    args = parser.parse_args()
    programs = {
        "vadevuz": os.path.join(args.build_dir, "app", "vadevuz"),
        "bare": os.path.join(args.build_dir, "bench", "bare_label"),
    }
    results = {name: [] for name in programs}
    with XSession(window_manager=False) as session:
        session.env["LC_ALL"] = "C.UTF-8"
        for name, path in programs.items():  # warm the file cache once
            launch_once(session, path)
        for _ in range(args.rounds):
            for name, path in programs.items():
                results[name].append(launch_once(session, path))

    medians = {}
    for name, runs in results.items():
        medians[name] = (statistics.median(t for t, _ in runs), statistics.median(m for _, m in runs))
        print(f"{name:8} launch to map: median {medians[name][0] * 1000:6.1f} ms   "
              f"peak RSS: median {medians[name][1] / 1024:5.1f} MB   ({len(runs)} runs)")
    print(f"ratio vadevuz / bare: launch {medians['vadevuz'][0] / medians['bare'][0]:.3f}   "
          f"peak RSS {medians['vadevuz'][1] / medians['bare'][1]:.3f}")


if __name__ == "__main__":
    main()
