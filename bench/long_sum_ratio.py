#!/usr/bin/env python3
"""Whole runs of vadevuz-calc on long sums against the chain's floor, in one run.

For q = 0,9999999 and k = 1, 3, 6, 10 it times `vadevuz-calc --trace` (the threads the
processors it may use allow, the settled stop) from start to exit, divides by the terms it
summed and by the floor: the dependent chain r *= q timed by series_bench (BM_Chain) just before
and just after, the smaller of the two. It also runs each case with --full and checks the same
sum bits.

With --software, the software build's vadevuz-calc (every real in the software type, as on
arm64) runs the same cases in turn with the x87 program, against the software type's own chain
r *= q (Chain<software> of the x87 build's software_extended_bench, timed before and after
likewise); it prints each case's time per term, its ratio to that floor and to the x87
program's time, and checks the same sum bits and terms= as the x87's.

    bench/long_sum_ratio.py [BUILD_DIR]      (default build/release)
    taskset -c 4-7 bench/long_sum_ratio.py   (on the processors 4 to 7 only)
    taskset -c 4-7 bench/long_sum_ratio.py build/release --software build/software
"""
import os
import re
import subprocess
import sys
import time
from pathlib import Path

Q = "0,9999999"
EXPONENTS = (1, 3, 6, 10)
GOAL = 1.6
SOFTWARE_GOAL = 1.3  # on 4 processors, to its own floor and to the x87 program's time


def bench_output(args) -> str:
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return re.sub(r"\x1b\[[0-9;]*m", "", out)  # the reporter colours its lines


def chain_floor_ns(bench: Path) -> float:
    out = bench_output([str(bench), "--benchmark_filter=BM_Chain"])
    return float(re.search(r"the chain r \*= q: ([0-9.]+) ns a step", out).group(1))


def software_chain_floor_ns(bench: Path) -> float:
    """Chain<software>: 2^20 steps an iteration."""
    out = bench_output([str(bench), "--benchmark_filter=Chain<software>",
                        "--benchmark_repetitions=3"])
    # The repetitions' own lines, not their mean, median or deviation.
    times = [float(m.group(1))
             for m in re.finditer(r"Chain<software>(?:/repeats:\d+)?\s+([0-9.]+) ms", out)]
    return min(times) * 1e6 / (1 << 20)


def one_thread_ms_on(bench: Path, cpu: int) -> float:
    """k = 10 on one thread pinned to `cpu`: a loop bound by the multiplier's throughput, which
    slows down when the host runs another busy thread on the same physical core (the chain, bound
    by latency, does not show that)."""
    out = bench_output(["taskset", "-c", str(cpu), str(bench),
                        "--benchmark_filter=BM_Plan/10/0.999999/OneThread"])
    return float(re.search(r"OneThread\S*_median\s+([0-9.]+) ms", out).group(1))


def traced(calc: Path, k: int, full: bool):
    args = [str(calc), "--separator=,", "--trace"] + (["--full"] if full else []) + [Q, str(k)]
    start = time.perf_counter()
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    seconds = time.perf_counter() - start
    terms = int(re.search(r"terms=(\d+)", out).group(1))
    bits = re.search(r"sum=(\S+)", out).group(1)
    return seconds, terms, bits


def compare_software(build: Path, software: Path) -> bool:
    """The software build against its own chain and against the x87 program, case by case in
    turns; True when every sum and count is the x87's."""
    bench = build / "bench/software_extended_bench"
    x87_calc, software_calc = build / "app/vadevuz-calc", software / "app/vadevuz-calc"
    before = software_chain_floor_ns(bench)
    runs = {k: (traced(software_calc, k, full=False), traced(x87_calc, k, full=False))
            for k in EXPONENTS}
    after = software_chain_floor_ns(bench)
    floor = min(before, after)
    print(f"software build {software}; its floor, the software chain r *= q: {floor:.3f} ns a "
          f"step (before {before:.3f}, after {after:.3f})")
    same = True
    worst_floor = worst_x87 = 0.0
    for k, ((seconds, terms, bits), (x87_seconds, x87_terms, x87_bits)) in runs.items():
        per_term = seconds * 1e9 / terms
        worst_floor = max(worst_floor, per_term / floor)
        worst_x87 = max(worst_x87, seconds / x87_seconds)
        agrees = bits == x87_bits and terms == x87_terms
        same = same and agrees
        print(f"  q={Q} k={k:<2} {seconds:7.3f} s  {terms:>11} terms  {per_term:.3f} ns/term "
              f"({per_term / floor:.2f} x its floor, {seconds / x87_seconds:.2f} x the x87's "
              f"{x87_seconds:.3f} s)  {'the same' if agrees else 'DIFFERENT from the x87: ' + x87_bits}")
    print(f"software worst {worst_floor:.2f} x its floor, {worst_x87:.2f} x the x87 program "
          f"(goal {SOFTWARE_GOAL} on 4 processors); sums and counts as the x87's: "
          f"{'yes' if same else 'NO'}")
    return same


def main() -> int:
    args = sys.argv[1:]
    software = None
    if "--software" in args:
        at = args.index("--software")
        software = Path(args[at + 1])
        del args[at:at + 2]
    build = Path(args[0] if args else "build/release")
    bench, calc = build / "bench/series_bench", build / "app/vadevuz-calc"
    allowed = sorted(os.sched_getaffinity(0))
    cores = {cpu: one_thread_ms_on(bench, cpu) for cpu in allowed[:2]}
    before = chain_floor_ns(bench)
    runs = {k: traced(calc, k, full=False) for k in EXPONENTS}
    after = chain_floor_ns(bench)
    floor = min(before, after)
    print(f"on {len(allowed)} processors ({', '.join(map(str, allowed))}) of "
          f"{os.cpu_count()}; the floor, the chain r *= q: {floor:.3f} ns a step "
          f"(before {before:.3f}, after {after:.3f})")
    print("one thread, k=10 q=0.999999, pinned: " +
          ", ".join(f"core {cpu} {ms:.0f} ms" for cpu, ms in cores.items()) +
          " (a core the host shares with another busy thread is slower)")
    worst = 0.0
    same = True
    for k, (seconds, terms, bits) in runs.items():
        per_term = seconds * 1e9 / terms
        ratio = per_term / floor
        worst = max(worst, ratio)
        _, _, full_bits = traced(calc, k, full=True)
        same = same and full_bits == bits
        print(f"  q={Q} k={k:<2} {seconds:7.3f} s  {terms:>11} terms  {per_term:.3f} ns/term "
              f"({ratio:.2f} x floor)  sum {bits}  --full {'same' if full_bits == bits else 'DIFFERENT: ' + full_bits}")
    print(f"worst {worst:.2f} x the floor (goal {GOAL}); sums as --full: {'yes' if same else 'NO'}")
    if software is not None:
        same = compare_software(build, software) and same
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
