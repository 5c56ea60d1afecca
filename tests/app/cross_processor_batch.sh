#!/usr/bin/env bash
# Runs two tables through two builds of vadevuz-calc --trace --batch and compares every line:
# a written one (the readers' syntax, separators, exponents, hexadecimal k, the substitutes,
# the writer's results from tiny to huge, the faults and their messages, a few long sums) and
# 2 000 lines that batch_lines.py generates from a fixed seed. Every line must be the same,
# bit for bit in the four --trace columns.
#
#     tests/app/cross_processor_batch.sh REFERENCE_CALC OTHER_CALC [RUNNER...]
#
# RUNNER (for example qemu-aarch64, or node for the WebAssembly build's vadevuz-calc.js) runs
# OTHER_CALC.
set -euo pipefail
if (($# < 2)); then
  echo "usage: $0 REFERENCE_CALC OTHER_CALC [RUNNER...]" >&2
  exit 2
fi
reference=$1
other=$2
shift 2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

{
  # the worked results and the substitutes
  printf '%s\t%s\n' "" "" 0 1 "0,5" 3 "-0,5" 3 2 1 -3 1 "0,5" 15 "-0,5" -4 "-0,9" 2 "0,9" 10 \
    1 0 -1 5 "0,5" "" "" 7 "0,5" 11 "0,5" 99999999999 "0,5" '$A' "0,5" '  +007' "0,5" '-$1'
  # the reader: signs, blanks, exponents, digits past every limit, separators that are not ours
  printf '%s\t%s\n' "  +0,75 " 2 "-,5" 1 "5E-1" 3 "0,5e0" 4 "1E4999" 2 "1E-5000" 3 \
    "0,000000000000000000000000000001" 1 "$(printf '0,%0300d1' 0)" 2 \
    "0,99999999999999999999999999" 1 "-0,99999999999999999999" 0 "0.5" 3 "0,5.0" 1 \
    "abc" 1 "0,5x" 1 "," 1 "E5" 1 "0,5" "12a" "0,5" "1,5" "0,5" "2147483648" "0,5" "-2147483649" \
    "0,5" "\$7FFFFFFF" "0,5" "\$80000000" "1E4932" 1 "1,2E4932" 1 "-1E-4933" 2 "0,1E-4930" 0 \
    " " 1 "0,5" " "
  # the writer: fixed and scientific forms, rounding at the fifth decimal, every exponent
  for k in 0 1 2 3 4 5 6 7 8 9 10; do
    printf '%s\t%s\n' "0,1" "$k" "-0,3" "$k" "0,77777" "$k" "-0,999" "$k" "0,123456789" "$k" \
      "0,00001" "$k" "-0,00000499999" "$k" "0,95" "$k" "-0,95" "$k" "0,999" "$k"
  done
  # a few long sums
  printf '%s\t%s\n' "0,9999" 10 "-0,99999" 2 "0,99999" 3 "0,999999" 1
} >"$work/table"

"$(dirname "$0")/batch_lines.py" 2000 >"$work/generated"

compare() {  # NAME TABLE RUNNER...: the table through both programs; 0 when they agree
  local name=$1 table=$2
  shift 2
  "$reference" --trace --batch --separator=, <"$table" >"$work/reference"
  "$@" "$other" --trace --batch --separator=, <"$table" >"$work/other"
  local lines
  lines=$(wc -l <"$table")
  if ! cmp -s "$work/reference" "$work/other"; then
    echo "FAIL: $name: the two programs differ (reference <, other >):"
    diff "$work/reference" "$work/other" | head -40
    return 1
  fi
  if [[ $(wc -l <"$work/reference") -ne $lines ]]; then
    echo "FAIL: $name: $(wc -l <"$work/reference") output lines for $lines input lines"
    return 1
  fi
  echo "$name: $lines lines, the same on both"
}

status=0
compare "cross-processor batch" "$work/table" "$@" || status=1
compare "cross-processor batch, generated" "$work/generated" "$@" || status=1
exit "$status"
