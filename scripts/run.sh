#!/usr/bin/env bash
# Sets up, builds and opens the calculator's window: only what the window needs is installed
# and built (the tests' set-up is scripts/setup.sh, run by scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup_run.sh
cmake -S . -B build/window -G Ninja -DCMAKE_BUILD_TYPE=Release -DVADEVUZ_BUILD_TESTS=OFF \
  -DVADEVUZ_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build/window --target vadevuz
exec build/window/app/vadevuz
