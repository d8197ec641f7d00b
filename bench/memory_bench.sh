#!/usr/bin/env bash
# Memory benchmark of `orvane server` on 127.0.0.1 with the benchmark model pair (not part of
# the test run): the server's peak and settled resident size for clients that never read,
# 1, 4 and 16 asking for a 3,000-digit stream or a 50 MB static file, 1, 4, 16 and 60 asking
# for the WAV of a 3,000-character text, and 1, 16, 50 and 100 asking for its stream while
# one more reads it; its resident size after ten 3,000-digit syntheses against its idle size;
# and its peak while it downloads a 360 MB bundle from a fake hub for a client (see
# memory_bench.cpp); about half an hour.
# Usage: bash bench/memory_bench.sh [build-dir]   ORVANE_BENCH_STALL_SECONDS sets how long the
# clients stall (10); ORVANE_BENCH_PROGRAM measures another build of `orvane` (say, an older
# one) with this build's client and models, ORVANE_BENCH_HUB_PROGRAM another build of
# `orvane_test_hub` for the download; ORVANE_BENCH_ROWS picks rows ("files,download"; all of
# streams, files, answers, paused, long and download by default).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench=$build/bench/orvane_memory_bench
orvane=${ORVANE_BENCH_PROGRAM:-$build/adapters/inbound/cli/orvane}
models=$build/models/bench
[ -x "$bench" ] && [ -x "$orvane" ] && [ -f "$models/acoustic.onnx" ] ||
  { echo "build $build first (orvane, orvane_memory_bench, orvane_models)" >&2; exit 1; }
exec "$bench" "$orvane" "$models" "${ORVANE_BENCH_STALL_SECONDS:-10}"
