#!/usr/bin/python3
"""How fast the real window answers while it evaluates a long sum, and how soon Esci ends it:
the figures of the end-to-end test's long evaluation, measured over several runs and set
against their targets (answers within 100 ms, the end within 500 ms). Run by hand, with as
little else running as possible:

    /usr/bin/python3 bench/window_timing.py build/release/vadevuz [--runs 5] [--round-trips 20]

It reports; it does not fail on a figure (the exit code is 0 unless a run itself failed).
"""

import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from window_e2e import long_evaluation_timings  # noqa: E402
from xsession import XSession, run_checks  # noqa: E402

ROUND_TRIP_TARGET_MS = 100
EXIT_TARGET_MS = 500


def verdict(value_ms, target_ms):
    return "within target" if value_ms < target_ms else "OVER TARGET"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vadevuz")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--round-trips", type=int, default=20)
    args = parser.parse_args()
    executable = os.path.abspath(args.vadevuz)

    trips_ms, exits_ms = [], []
    with XSession() as session:
        env = dict(session.env, LC_ALL="C.UTF-8")
        for run in range(1, args.runs + 1):
            trips, took = long_evaluation_timings(session, executable, env, args.round_trips)
            run_trips = [t * 1000 for t in trips]
            trips_ms += run_trips
            exits_ms.append(took * 1000)
            print(f"run {run}: round trips median {statistics.median(run_trips):.1f} ms, "
                  f"slowest {max(run_trips):.1f} ms; Esci to exit {took * 1000:.0f} ms")

    slowest_trip, slowest_exit = max(trips_ms), max(exits_ms)
    print(f"clipboard round trips while evaluating ({len(trips_ms)}): median "
          f"{statistics.median(trips_ms):.1f} ms, slowest {slowest_trip:.1f} ms; target "
          f"< {ROUND_TRIP_TARGET_MS} ms: {verdict(slowest_trip, ROUND_TRIP_TARGET_MS)}")
    print(f"Esci to the end of the process ({len(exits_ms)}): median "
          f"{statistics.median(exits_ms):.0f} ms, slowest {slowest_exit:.0f} ms; target "
          f"< {EXIT_TARGET_MS} ms: {verdict(slowest_exit, EXIT_TARGET_MS)}")
    print(f"cores: {os.cpu_count()}, load average: "
          f"{' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    run_checks(main)
