#!/usr/bin/env bash
# Instructions per report of each report kind, counted by callgrind over a
# fixed stream: the figure that does not depend on the machine's load.
# Beside it, the instructions of the bare HID parser calls that the
# decoders make for the same reports (with the parser stand-in), and the
# ratio: the rest is what the handler and the raw-input stand-in cost on
# their own. Then the same stream counted twice more with callgrind's
# collection switched off inside some functions:
#   - the raw-input stand-in (building and handing over the packet): the
#     ratio to the bare calls without it, like the Wine benchmark's ratio
#     without the fetch;
#   - the sink's encoding and the messenger's send (the codec's success
#     envelope, the counting messenger's Send): "w/o sink" is the report as
#     with a sink that drops its events, "sink" the difference.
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

count() { # [callgrind options...] -- program arguments... -> instructions
  local options=()
  while [[ $1 != -- ]]; do options+=("$1"); shift; done
  shift
  valgrind --tool=callgrind --collect-atstart=no "${options[@]}" \
    --callgrind-out-file="$out/run.out" "$program" "$@" \
    >/dev/null 2>"$out/run.log" || {
    cat "$out/run.log" >&2
    exit 1
  }
  awk '/^(summary|totals):/ {print $2; exit}' "$out/run.out"
}

no_sink=(--toggle-collect='*EncodeSuccessEnvelope*'
         --toggle-collect='*CountingMessenger::Send*')
no_raw_input=(--toggle-collect='*PacketRawInput::*')

printf '%-11s %10s %10s %7s %14s %12s %10s\n' kind "Ir/report" "bare HidP" \
  ratio "w/o raw input" "w/o sink" "sink"
for kind in unchanged counter_only one_stick everything extended_everything \
  extended_triggers; do
  all=$(count -- "$kind" "$reports")
  bare=$(count -- "$kind" "$reports" bare)
  handler=$(count "${no_sink[@]}" -- "$kind" "$reports")
  fetchless=$(count "${no_raw_input[@]}" -- "$kind" "$reports")
  awk -v kind="$kind" -v all="$all" -v bare="$bare" -v handler="$handler" \
    -v fetchless="$fetchless" -v n="$reports" \
    'BEGIN { printf "%-11s %10.1f %10.1f %7.2f %14.2f %12.1f %10.1f\n",
             kind, all / n, bare / n, all / bare, fetchless / bare,
             handler / n, (all - handler) / n }'
done
