#!/usr/bin/env bash
# The server's CPU and page faults per POST /api/tts of a 3,000-character text, for this
# build's `orvane` and the other builds named, each a server of its own on the same models,
# asked in turn round after round (see answer_cpu.cpp; not part of the test run).
# Usage: bash bench/answer_cpu.sh [build-dir] [other-orvane...]   ORVANE_BENCH_ROUNDS (15),
# ORVANE_BENCH_SPEED (0.5), ORVANE_BENCH_MODELS (the demo pair, build-dir/models; the benchmark
# pair is build-dir/models/bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
bench=$build/bench/orvane_answer_cpu_bench
orvane=$build/adapters/inbound/cli/orvane
models=${ORVANE_BENCH_MODELS:-$build/models}
[ -x "$bench" ] && [ -x "$orvane" ] && [ -f "$models/acoustic.onnx" ] ||
  { echo "build $build first (orvane, orvane_answer_cpu_bench, orvane_models)" >&2; exit 1; }
exec "$bench" "$models" "${ORVANE_BENCH_ROUNDS:-15}" "${ORVANE_BENCH_SPEED:-0.5}" "$orvane" "$@"
