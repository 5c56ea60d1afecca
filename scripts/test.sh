#!/usr/bin/env bash
# Sets up, builds from a fresh configuration and runs the whole test suite: the fuzz targets
# for a bounded time each, then every test in the normal build (build/release) and again in
# the AddressSanitizer and UndefinedBehaviorSanitizer build (build/asan). Fails when any part
# fails; the summaries of all parts are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
for preset in release asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
done

status=0
fuzz_log=$(mktemp)
trap 'rm -f "$fuzz_log"' EXIT
fuzz/run_fuzzers.sh 2>&1 | tee "$fuzz_log" || status=1

declare -A summary
for preset in release asan; do
  log=build/$preset/ctest.log
  ctest --preset "$preset" 2>&1 | tee "$log" || status=1
  summary[$preset]=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no ctest summary")
done

echo
echo "== Summary"
grep '^fuzz [a-z_]*:' "$fuzz_log" || echo "fuzz: no summary (the fuzz build failed)"
grep -h -E '^(memcheck|peak heap):' build/release/Testing/Temporary/LastTest.log || true
echo "Normal build (build/release):"
echo "${summary[release]}"
echo "Sanitizer build (build/asan):"
echo "${summary[asan]}"
exit "$status"
