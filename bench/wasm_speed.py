#!/usr/bin/env python3
"""The long sum q = 0,999999, k = 10 in the WebAssembly build against the native programs, in
one run: the page's module under node (the calculation alone, as the page's worker runs it),
the node vadevuz-calc.js, the native software build on one core, and the x87 program (on one
core and with its own threads). Prints each time and its ratio to the native software build.

    bench/wasm_speed.py [BUILD_FOLDER]    (default build/; needs wasm, software and release)
"""
import json
import os
import subprocess
import sys
import time

Q, K = "0,999999", "10"
CORE = "3"  # the one core of the one-core runs

MODULE_RUN = r"""
const core = await require(process.argv[1])({
  wasmBinary: require('fs').readFileSync(process.argv[1].replace(/\.js$/, '.wasm')) });
core.setDecimalSeparator(',');
const start = performance.now();
const out = core.calculate({ q: process.argv[2], k: process.argv[3], result: '',
                             resultVisible: true });
const seconds = (performance.now() - start) / 1000;
console.log(JSON.stringify({ seconds, result: out.result, error: out.error }));
"""


def timed(command):
    """Seconds of wall time of one run and its standard output."""
    start = time.perf_counter()
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    return time.perf_counter() - start, out


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    calc = ["--separator=,", Q, K]
    one_core = ["taskset", "-c", CORE]
    runs = []

    out = subprocess.run(
        one_core + ["node", "--input-type=commonjs", "-e",
                    "(async () => {" + MODULE_RUN + "})()",
                    os.path.abspath(f"{build}/wasm/web_build/release/vadevuz_core.js"), Q, K],
        check=True, capture_output=True, text=True).stdout
    module = json.loads(out)
    runs.append(("module under node (calculate only), 1 core", module["seconds"],
                 module["result"]))
    for name, command in [
        ("vadevuz-calc.js under node, 1 core", one_core + ["node", f"{build}/wasm/app/vadevuz-calc.js"]),
        ("native software build, 1 core", one_core + [f"{build}/software/app/vadevuz-calc"]),
        ("x87 program, 1 core", one_core + [f"{build}/release/app/vadevuz-calc"]),
        ("x87 program, its own threads", [f"{build}/release/app/vadevuz-calc"]),
    ]:
        seconds, text = timed(command + calc)
        runs.append((name, seconds, text.splitlines()[-1]))

    reference = next(seconds for name, seconds, _ in runs if name.startswith("native software"))
    print(f"q = {Q}, k = {K}, one run each")
    for name, seconds, result in runs:
        print(f"{name:48} {seconds:7.3f} s  {seconds / reference:5.2f} x software   {result}")
    results = {result for _, _, result in runs}
    if len(results) != 1:
        print("the results differ:", results)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
