#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and
# runs each for a bounded time, starting from its seed corpus in fuzz/corpus/<target>/, as many
# at once as there are cores (each target is one process on one core). Fails when any target
# finds an input that breaks a property, crashes, leaks or runs longer than the time limit; the
# input is kept in build/fuzz/runs/<target>/artifacts/.
#   FUZZ_SECONDS  time per target (default 30); software_extended gets twice as long, the
#                 target with the most operations to compare
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-30}
# The longest first, so that the others fill the other cores meanwhile.
targets=(software_extended read_real read_integer write_real_general calculation series_run)
cores=$(nproc)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

runs=build/fuzz/runs
rm -rf "$runs"

# Runs one target; its outcome goes to $runs/<target>/result, its output to .../log.
run_target() {
  local target=$1 work=$runs/$1 target_seconds=$seconds
  if [[ $target == software_extended ]]; then target_seconds=$((2 * seconds)); fi
  local options=(-max_total_time="$target_seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4200
                 -print_final_stats=1 -artifact_prefix="$work/artifacts/")
  if [[ -f fuzz/dict/$target.dict ]]; then options+=(-dict="fuzz/dict/$target.dict"); fi
  echo "fuzz: running $target for ${target_seconds}s"
  # New inputs go to the scratch corpus (the first folder); the seeds stay untouched.
  if build/fuzz/fuzz/${target}_fuzzer "${options[@]}" "$work/corpus" "fuzz/corpus/$target" \
      >"$work/log" 2>&1; then
    local inputs operations
    inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    # A target that runs many operations per input prints their count at exit.
    operations=$(sed -n 's/^operations: *//p' "$work/log")
    echo "fuzz $target: passed, ${inputs:-?} inputs${operations:+ ($operations operations)} in ${target_seconds}s, no finding" \
      >"$work/result"
  else
    echo "fuzz $target: FAILED, see $work/log and $work/artifacts/" >"$work/result"
  fi
}

for target in "${targets[@]}"; do
  mkdir -p "$runs/$target/corpus" "$runs/$target/artifacts"
  while (($(jobs -rp | wc -l) >= cores)); do wait -n || true; done
  run_target "$target" &
done
wait

failed=0
for target in "${targets[@]}"; do
  if ! grep -q ': passed,' "$runs/$target/result" 2>/dev/null; then
    echo "fuzz: $target found a fault (or did not run); the end of its log:"
    tail -n 40 "$runs/$target/log" 2>/dev/null || true
    failed=1
  fi
done
for target in "${targets[@]}"; do
  cat "$runs/$target/result" 2>/dev/null || echo "fuzz $target: FAILED, no result"
done
exit "$failed"
