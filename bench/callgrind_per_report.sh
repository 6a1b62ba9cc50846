#!/usr/bin/env bash
# Instructions per report of each report kind, counted by callgrind over a
# fixed stream: the figure that does not depend on the machine's load.
# Beside it, the instructions of the bare HID parser calls that the
# decoders make for the same reports (with the parser stand-in), and the
# difference: what the handler and the raw-input stand-in cost on their own.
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

count() { # program arguments... -> instructions counted
  valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$out/run.out" "$program" "$@" \
    >/dev/null 2>"$out/run.log" || {
    cat "$out/run.log" >&2
    exit 1
  }
  awk '/^(summary|totals):/ {print $2; exit}' "$out/run.out"
}

printf '%-11s %12s %14s %14s\n' kind "Ir/report" "bare HidP Ir" "handler's own"
for kind in unchanged one_stick everything; do
  all=$(count "$kind" "$reports")
  bare=$(count "$kind" "$reports" bare)
  awk -v kind="$kind" -v all="$all" -v bare="$bare" -v n="$reports" \
    'BEGIN { printf "%-11s %12.1f %14.1f %14.1f\n", kind, all / n, bare / n,
             (all - bare) / n }'
done
