#!/usr/bin/env bash
# Instructions per report of each report kind, counted by callgrind over a
# fixed stream: the figure that does not depend on the machine's load.
#
#   bench/callgrind_per_report.sh BUILD_DIR [REPORTS]
#
# BUILD_DIR is a native build with -DOSTREL_BENCHMARKS=ON (a release build
# for the figures in BENCHMARKS.md).
set -euo pipefail
build=${1:?usage: callgrind_per_report.sh BUILD_DIR [REPORTS]}
reports=${2:-10000}
program=$build/bench/ostrel_report_instructions
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-11s %14s %12s\n' kind "Ir (total)" "Ir/report"
for kind in unchanged one_stick everything; do
  valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$out/$kind.out" "$program" "$kind" "$reports" \
    >/dev/null 2>"$out/$kind.log" || {
    cat "$out/$kind.log" >&2
    exit 1
  }
  ir=$(awk '/^(summary|totals):/ {print $2; exit}' "$out/$kind.out")
  awk -v kind="$kind" -v ir="$ir" -v n="$reports" \
    'BEGIN { printf "%-11s %14d %12.1f\n", kind, ir, ir / n }'
done
