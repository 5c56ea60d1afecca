#!/usr/bin/env bash
# Memory check of vadevuz-calc --batch over 10 000 lines of every kind (results, substitutions,
# both conversion errors, overflow, over-long texts):
#   --valgrind   memcheck must find no memory error and no definite or indirect leak, and the
#                peak heap (massif) after 10 000 lines must be that after 1 000 lines: the
#                ratio is printed and may not exceed 1.2.
#   --sanitized  the binary is built with AddressSanitizer; its leak check runs at exit.
# Valgrind computes x87 arithmetic with 53-bit significands and without exception flags, so
# the results under it are not those of the program and are not compared: only one output
# line per input line is required.
set -euo pipefail
mode=$1
calc=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

lines() {
  awk -v n="$1" 'BEGIN {
    long = sprintf("%5000s", ""); gsub(/ /, "7", long)
    split("0,5\t3|0,%d\t%d|-0,%d\t%d|\t|2\t1|abc%d\t1|0,5\t12a|0,9\t10|0\t$A|" long "x\t1|" \
          "1E4999\t2|0,25\t-4|0,5\t3\r|  +0,75 \t007|0,5|-1\t99999999999", kinds, "|")
    for (i = 1; i <= n; i++) printf kinds[i % 16 + 1] "\n", i % 997, i % 11
  }'
}

expect_lines() {  # file count
  local got
  got=$(wc -l <"$1")
  if [[ $got -ne $2 ]]; then
    echo "FAIL: $got output lines for $2 input lines"
    exit 1
  fi
}

lines 1000 >"$work/in-1000"
lines 10000 >"$work/in-10000"

case $mode in
  --sanitized)
    "$calc" --batch --separator=, <"$work/in-10000" >"$work/out"
    expect_lines "$work/out" 10000
    echo "10000 lines under AddressSanitizer: no leak, no memory error"
    ;;
  --valgrind)
    if ! command -v valgrind >/dev/null; then
      echo "FAIL: valgrind is not installed (scripts/setup.sh installs it)"
      exit 1
    fi
    valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
      --errors-for-leak-kinds=definite,indirect --error-exitcode=99 --log-file="$work/memcheck" \
      "$calc" --batch --separator=, <"$work/in-10000" >"$work/out" || {
      cat "$work/memcheck"
      echo "FAIL: memcheck found memory errors or leaks"
      exit 1
    }
    expect_lines "$work/out" 10000
    grep -E 'definitely lost|indirectly lost|ERROR SUMMARY|All heap blocks' "$work/memcheck" |
      sed 's/^==[0-9]*== */memcheck: /'

    peak() {  # input file -> the highest heap use of any massif snapshot, in bytes
      valgrind --tool=massif --peak-inaccuracy=0 --massif-out-file="$work/massif" \
        "$calc" --batch --separator=, <"$1" >/dev/null 2>"$work/massif.log"
      awk -F= '/^mem_heap_B=/ { heap = $2 } /^mem_heap_extra_B=/ { if (heap + $2 > top) top = heap + $2 }
               END { print top }' "$work/massif"
    }
    small=$(peak "$work/in-1000")
    large=$(peak "$work/in-10000")
    ratio=$(awk -v a="$large" -v b="$small" 'BEGIN { printf "%.3f", a / b }')
    echo "peak heap: 1000 lines $small bytes, 10000 lines $large bytes, ratio $ratio"
    if awk -v r="$ratio" 'BEGIN { exit !(r > 1.2) }'; then
      echo "FAIL: the heap grows with the number of calculations"
      exit 1
    fi
    ;;
  *)
    echo "usage: $0 --valgrind|--sanitized VADEVUZ_CALC" >&2
    exit 2
    ;;
esac
