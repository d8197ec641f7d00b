#!/usr/bin/env bash
# Instructions per pass of the front end over bench/corpus_vi.txt, without and with
# unknown-word reading: callgrind's totals for 3 passes minus 1 pass, halved. Counts are
# repeatable for one binary whatever else the machine does, so two builds compare in one run.
#   bash bench/frontend_instructions.sh [BUILD_DIR ...]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$root/build"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
total() {  # binary passes mode
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$1" "$2" "$3" >/dev/null 2>"$work/log"
  sed -n 's/^summary: //p' "$work/out"
}
for build in "$@"; do
  binary="$build/bench/orvane_frontend_passes"
  for mode in plain oov; do
    one=$(total "$binary" 1 "$mode"); three=$(total "$binary" 3 "$mode")
    echo "$build $mode $(( (three - one) / 2 ))"
  done
done
