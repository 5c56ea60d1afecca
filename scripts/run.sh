#!/usr/bin/env bash
# Sets up, builds and launches the calculator.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target vadevuz-calc
exec build/release/app/vadevuz-calc --help
