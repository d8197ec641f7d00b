#!/usr/bin/env bash
# HTTP benchmark of `orvane server` on 127.0.0.1 with the benchmark model pair, measured with
# wrk and curl (not part of the test run). Prints, as ratios from one run:
#   - /api/config requests per second and p99 latency with the engine idle and while
#     syntheses keep the engine lock held; /healthz latency meanwhile (it reads the facts kept
#     from loading, without the lock);
#   - the server's peak memory during a 20,000-character stream;
#   - through orvane_http_probe: the HTTP overhead of POST /api/tts over an in-process
#     synthesis of the same text, and the time to the first audio line of a stream as a share
#     of the time to its done line, against the same shares in process (see http_probe.cpp).
# Usage: bash bench/http_bench.sh [build-dir]   (needs wrk and curl). ORVANE_BENCH_PAIRS sets
# the probe's number of HTTP/in-process pairs (20); ORVANE_BENCH_CPUS (a taskset list such as
# 5-7) runs the server and the probe on the same CPUs, so that neither side's synthesis keeps
# faster or busier cores than the other's on a shared machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
orvane=$build/adapters/inbound/cli/orvane
probe=$build/bench/orvane_http_probe
models=$build/models/bench
duration=${ORVANE_BENCH_SECONDS:-5}
pairs=${ORVANE_BENCH_PAIRS:-20}
for tool in wrk curl; do command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 1; }; done
[ -x "$orvane" ] && [ -x "$probe" ] && [ -f "$models/acoustic.onnx" ] ||
  { echo "build $build first (orvane, orvane_http_probe, orvane_models)" >&2; exit 1; }

work=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  jobs -p | xargs -r kill 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The port of the listening socket that a process holds (the server binds port 0).
listening_port() {
  local pid=$1 inodes
  inodes=$(for fd in /proc/"$pid"/fd/*; do readlink "$fd" 2>/dev/null; done | sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p')
  [ -n "$inodes" ] || return 1
  local hex
  hex=$(awk -v inodes="$inodes" 'BEGIN { n = split(inodes, list, "\n"); for (i = 1; i <= n; i++) want[list[i]] = 1 }
    FNR > 1 && $4 == "0A" && ($10 in want) { split($2, local, ":"); print local[2]; exit }' \
    /proc/"$pid"/net/tcp /proc/"$pid"/net/tcp6)
  [ -n "$hex" ] && echo $((16#$hex))
}

"$orvane" server --api-only --host 127.0.0.1 --port 0 --max-chars 25000 \
  --acoustic "$models/acoustic.onnx" --vocoder "$models/vocoder.onnx" >"$work/server.log" 2>&1 &
server_pid=$!
port=""
for _ in $(seq 200); do port=$(listening_port "$server_pid" || true); [ -n "$port" ] && break; sleep 0.05; done
[ -n "$port" ] || { cat "$work/server.log" >&2; exit 1; }
base=http://127.0.0.1:$port

sentence="Hà Nội là thủ đô của nước Cộng hòa Xã hội chủ nghĩa Việt Nam, một thành phố có lịch sử hơn một nghìn năm. "
long_text=""; while [ ${#long_text} -lt 1500 ]; do long_text+=$sentence; done
big_text=""; while [ ${#big_text} -lt 20000 ]; do big_text+=$sentence; done
big_text=${big_text:0:20000}
request() { printf '{"text":"%s"}' "$1"; }
request "$long_text" >"$work/long.json"
request "$big_text" >"$work/big.json"

# wrk's requests per second and p99 latency in milliseconds.
wrk_figures() {
  wrk -t2 -c32 -d"${duration}s" --latency "$1" | awk '
    /Requests\/sec/ { rps = $2 }
    /^ *99%/ { v = $2; unit = v; sub(/[0-9.]+/, "", unit); sub(/[a-z]+$/, "", v);
               p99 = unit == "us" ? v / 1000 : unit == "s" ? v * 1000 : v }
    END { printf "%s %.3f\n", rps, p99 }'
}

curl -s -o /dev/null "$base/api/config"
read -r idle_rps idle_p99 < <(wrk_figures "$base/api/config")

# Busy: syntheses back to back keep the engine lock held for the whole measurement.
( while :; do curl -s -o /dev/null -H 'Content-Type: application/json' --data-binary @"$work/long.json" "$base/api/tts"; done ) &
busy_pid=$!
sleep 1
read -r busy_rps busy_p99 < <(wrk_figures "$base/api/config")
health_ms=$(curl -s -o /dev/null -w '%{time_total}' "$base/healthz" | awk '{ printf "%.1f", $1 * 1000 }')
kill "$busy_pid"; wait "$busy_pid" 2>/dev/null || true
sleep 2

# Peak memory: the server's high-water mark before and after a 20,000-character stream.
hwm() { awk '/VmHWM/ { print $2 }' /proc/"$server_pid"/status; }
before_kb=$(hwm)
curl -sN -o /dev/null -H 'Content-Type: application/json' --data-binary @"$work/big.json" "$base/api/tts/stream"
after_kb=$(hwm)
big_audio_kb=$(( 20000 * 24000 * 2 / 1000 / 15 ))  # ~15 characters a second of 16-bit audio at 24 kHz

awk -v ir="$idle_rps" -v ip="$idle_p99" -v br="$busy_rps" -v bp="$busy_p99" -v hm="$health_ms" \
    -v before="$before_kb" -v after="$after_kb" -v audio="$big_audio_kb" 'BEGIN {
  printf "/api/config idle:  %.0f req/s, p99 %.3f ms\n", ir, ip
  printf "/api/config busy:  %.0f req/s, p99 %.3f ms  (engine lock held by syntheses)\n", br, bp
  printf "  ratios busy/idle: req/s %.2f, p99 %.2f (target p99 <= 2)\n", br / ir, bp / ip
  printf "/healthz while busy: %s ms\n", hm
  printf "peak memory (VmHWM): %d kB before, %d kB after a 20,000-character stream (+%d kB; its audio ~%d kB)\n",
         before, after, after - before, audio
}'

# The latency figures come from a client of their own that runs the in-process reference
# itself, turn about with the HTTP requests. A mean of `orvane bench` taken at another moment
# swings with the machine's load by more than the 5% to be seen, and a shell loop reading the
# stream reads its long lines a byte at a time (a read call per byte: seconds per stream).
pin=()
if [ -n "${ORVANE_BENCH_CPUS:-}" ]; then
  taskset -a -p -c "$ORVANE_BENCH_CPUS" "$server_pid" >/dev/null
  pin=(taskset -c "$ORVANE_BENCH_CPUS")
fi
"${pin[@]}" "$probe" "$base" "$models" "$pairs"
