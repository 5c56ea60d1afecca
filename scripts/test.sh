#!/usr/bin/env bash
# Sets up, builds from a fresh configuration and runs the whole test suite: the fuzz targets
# for a bounded time each, then every test in the normal build (build/release) and again in
# the AddressSanitizer and UndefinedBehaviorSanitizer build (build/asan); the tests of the threads
# under ThreadSanitizer (build/tsan, and build/tsan-software on the software type); the quick
# suite with the software extended type on x86-64 (build/software) and in the arm64 cross build
# under qemu-aarch64 (build/arm64), whose .deb it also makes, and in the WebAssembly build under
# node (build/wasm); the batch tables through the software, the arm64 and the node
# vadevuz-calc, compared line by line with the x87 program's; and the web page in Chromium
# (build/wasm/web) and its releases. Fails when any part fails; the summaries and times of all
# parts are printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -a times
timed() {  # NAME COMMAND...: runs the command, records its time, keeps its exit status
  local name=$1 start=$SECONDS code=0
  shift
  "$@" || code=$?
  times+=("$name: $((SECONDS - start)) s")
  return "$code"
}
build() {  # PRESET
  cmake --preset "$1" && cmake --build --preset "$1"
}

timed "setup" scripts/setup.sh

# Every tracked C++ file laid out as the root .clang-format says (clang-format 14): checked
# before the builds, stopping at once and naming the files that differ.
check_format() {
  local unformatted
  unformatted=$(git ls-files -z -- '*.cpp' '*.h' | xargs -0 -n 20 -P 4 clang-format --dry-run 2>&1 |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
  if [[ -n $unformatted ]]; then
    echo "clang-format: these files differ from .clang-format (run clang-format -i on them):"
    printf '  %s\n' $unformatted
    return 1
  fi
  echo "clang-format: every C++ file as .clang-format lays it out"
}
timed "clang-format" check_format
# Every include of the program's sources points down the layers (tests/layers/check_layers.py):
# checked before the builds too, stopping at once and naming the include lines that break it.
timed "layers" /usr/bin/python3 tests/layers/check_layers.py .

for preset in release asan software arm64; do
  timed "build $preset" build "$preset"
done

status=0
fuzz_log=$(mktemp)
trap 'rm -f "$fuzz_log"' EXIT
timed "fuzz (build and run)" bash -o pipefail -c 'fuzz/run_fuzzers.sh 2>&1 | tee "$1"' _ "$fuzz_log" \
  || status=1

declare -A summary
for preset in release asan software arm64; do
  log=build/$preset/ctest.log
  timed "ctest $preset" bash -o pipefail -c 'ctest --preset "$1" 2>&1 | tee "$2"' _ "$preset" \
    "$log" || status=1
  summary[$preset]=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no ctest summary")
done

# The tests of the threads and of the background evaluation under ThreadSanitizer, on the x87
# (build/tsan) and on the software type (build/tsan-software, whose threads also run its steps
# in parts). Without address randomisation (setarch -R): ThreadSanitizer's fixed memory layout
# fails on kernels that randomise more address bits than it allows for.
declare -A tsan_summary
for preset in tsan tsan-software; do
  timed "build $preset" build "$preset"
  log=build/$preset/ctest.log
  timed "ctest $preset" bash -o pipefail -c \
    'setarch "$(uname -m)" -R ctest --preset "$1" 2>&1 | tee "$2"' _ "$preset" "$log" || status=1
  tsan_summary[$preset]=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no ctest summary")
done

emulator=(qemu-aarch64)
cross_log=$(mktemp)
trap 'rm -f "$fuzz_log" "$cross_log"' EXIT
timed "batch table, software type" tests/app/cross_processor_batch.sh \
  build/release/app/vadevuz-calc build/software/app/vadevuz-calc \
  > >(tee -a "$cross_log") 2>&1 || status=1
timed "batch table, arm64" tests/app/cross_processor_batch.sh \
  build/release/app/vadevuz-calc build/arm64/app/vadevuz-calc "${emulator[@]}" \
  > >(tee -a "$cross_log") 2>&1 || status=1
# The WebAssembly build (build/wasm): GMP for wasm32 set up, the quick suite under node, and
# the two batch tables through the node vadevuz-calc.js against the x87 program.
wasm_summary="no ctest summary (the wasm set-up or build failed)"
if timed "setup wasm" scripts/setup_wasm.sh && timed "build wasm" build wasm; then
  timed "ctest wasm" bash -o pipefail -c 'ctest --preset wasm 2>&1 | tee build/wasm/ctest.log' \
    || status=1
  wasm_summary=$(grep -E '^[0-9]+% tests passed' build/wasm/ctest.log || echo "no ctest summary")
  timed "batch tables, wasm under node" tests/app/cross_processor_batch.sh \
    build/release/app/vadevuz-calc build/wasm/app/vadevuz-calc.js node \
    > >(tee -a "$cross_log") 2>&1 || status=1
else
  status=1
fi
timed "arm64 package" cpack --config build/arm64/CPackConfig.cmake -G DEB -B build/arm64/packages \
  >build/arm64/cpack.log 2>&1 || { cat build/arm64/cpack.log; status=1; }

# The web page in Chromium (build/wasm/web): the window's cases, long sums and their
# interruption, offline, two languages; its results checked against the x87 program.
web_log=$(mktemp)
firefox_log=$(mktemp)
webkit_log=$(mktemp)
trap 'rm -f "$fuzz_log" "$cross_log" "$web_log" "$firefox_log" "$webkit_log"' EXIT
timed "web page in Chromium" bash -o pipefail -c '
  scripts/setup_web.sh && cmake --preset wasm >/dev/null && cmake --build --preset wasm --target web_page &&
  (cd tests/web && npm ci --no-audit --no-fund) &&
  node --test tests/web/page.test.mjs tests/web/keys.test.mjs tests/web/result_field_rules.test.mjs tests/web/path.test.mjs 2>&1 | tee "$1"' _ "$web_log" || status=1
# The same page in Firefox ESR (WebDriver BiDi) and WebKitGTK (WebKitWebDriver under Xvfb):
# the cases against the x87 program in three languages, a long sum, offline, phone widths.
timed "web page in Firefox ESR" bash -o pipefail -c '
  VADEVUZ_ENGINES=firefox node --test tests/web/engines.test.mjs 2>&1 | tee "$1"' _ "$firefox_log" \
  || status=1
timed "web page in WebKitGTK" bash -o pipefail -c '
  VADEVUZ_ENGINES=webkit node --test tests/web/engines.test.mjs 2>&1 | tee "$1"' _ "$webkit_log" \
  || status=1

# The page's releases in Chromium (build/wasm/web after the step above): two builds served in
# turn at one address, half uploads, two copies on one site, the folder to publish and its
# headers, the strict policy, workers that die and bursts of Calcola.
release_log=$(mktemp)
trap 'rm -f "$fuzz_log" "$cross_log" "$web_log" "$firefox_log" "$webkit_log" "$release_log"' EXIT
timed "web releases in Chromium" bash -o pipefail -c '
  node --test tests/web/release.test.mjs 2>&1 | tee "$1"' _ "$release_log" || status=1

echo
echo "== Summary"
grep '^fuzz [a-z_]*:' "$fuzz_log" || echo "fuzz: no summary (the fuzz build failed)"
grep -h -E '^(memcheck|peak heap):' build/release/Testing/Temporary/LastTest.log || true
echo "Normal build (build/release):"
echo "${summary[release]}"
echo "Sanitizer build (build/asan):"
echo "${summary[asan]}"
echo "ThreadSanitizer build (build/tsan, the thread and background-evaluation tests):"
echo "${tsan_summary[tsan]}"
echo "ThreadSanitizer build, software type (build/tsan-software, the same tests):"
echo "${tsan_summary[tsan-software]}"
echo "Software extended type (build/software, quick suite):"
echo "${summary[software]}"
echo "arm64 under qemu-aarch64 (build/arm64, quick suite):"
echo "${summary[arm64]}"
echo "WebAssembly under node (build/wasm, quick suite):"
echo "$wasm_summary"
grep -E '^(cross-processor batch|FAIL)' "$cross_log" || echo "batch tables: no result"
ls build/arm64/packages/*.deb 2>/dev/null || echo "arm64 package: none"
echo "Web page in Chromium:"
grep -E '^# (pass|fail) ' "$web_log" || echo "no web test summary"
echo "Web page in Firefox ESR:"
grep -E '^# (pass|fail) ' "$firefox_log" || echo "no Firefox test summary"
echo "Web page in WebKitGTK:"
grep -E '^# (pass|fail) ' "$webkit_log" || echo "no WebKitGTK test summary"
echo "Web page's releases in Chromium:"
grep -E '^# (pass|fail) ' "$release_log" || echo "no release test summary"
echo "Times:"
printf '  %s\n' "${times[@]}"
exit "$status"
