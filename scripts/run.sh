#!/usr/bin/env bash
# Sets up, builds and opens the calculator's window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target vadevuz
exec build/release/app/vadevuz
