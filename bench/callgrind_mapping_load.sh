#!/usr/bin/env bash
# Instructions of loading the controller mappings, counted by callgrind for
# each file at the bounds (bench/mapping_files_at_bounds.h): the window
# thread's share of start-up (StartUpMappings made: the built-in table, the
# file read and its lines sorted by device), the summary's thread (every
# line read in full) and a DualShock 4's layout before the summary.
#
#   bench/callgrind_mapping_load.sh BUILD_DIR
#   bench/callgrind_mapping_load.sh BUILD_DIR --check BUDGET
#
# With --check, only the window thread's share is counted, and the script
# fails when it passes BUDGET instructions for any of the files. BUILD_DIR
# is a native build with -DOSTREL_BENCHMARKS=ON.
set -euo pipefail
usage="usage: callgrind_mapping_load.sh BUILD_DIR [--check BUDGET]"
build=${1:?$usage}
budget=
if (($# > 1)); then
  [[ $2 == --check && $# == 3 ]] || { echo "$usage" >&2; exit 2; }
  budget=$3
fi
program=$build/bench/ostrel_mapping_instructions
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

count() { # FILE PHASE -> instructions
  valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$out/run.out" "$program" "$@" \
    >/dev/null 2>"$out/run.log" || {
    cat "$out/run.log" >&2
    exit 1
  }
  awk '/^(summary|totals):/ {print $2; exit}' "$out/run.out"
}

files=(published short-lines no-platform one-long-line)
if [[ -n $budget ]]; then
  over=0
  for file in "${files[@]}"; do
    start_up=$(count "$file" start-up)
    printf '%-14s %12s instructions on the window thread (budget %s)\n' \
      "$file" "$start_up" "$budget"
    ((start_up <= budget)) || over=1
  done
  exit $over
fi

printf '%-14s %14s %14s %14s\n' file "window thread" summary "DS4 layout"
for file in "${files[@]}"; do
  printf '%-14s %14s %14s %14s\n' "$file" "$(count "$file" start-up)" \
    "$(count "$file" summary)" "$(count "$file" layout)"
done
