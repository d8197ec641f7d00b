#!/usr/bin/env bash
# From a fresh clone to speech: installs what is missing, builds the program and the demo
# models, puts the demo pair where the default model paths point (artifacts/onnx/n0_q) and
# reads a sample sentence into out/demo.wav with its subtitles. Safe to run again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install.sh
build=${ORVANE_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "${ORVANE_JOBS:-$(nproc)}" --target orvane orvane_models
mkdir -p artifacts/onnx/n0_q out
cp -f "$build/models/acoustic.onnx" "$build/models/vocoder.onnx" artifacts/onnx/n0_q/
"$build/adapters/inbound/cli/orvane" synth \
  --text "Xin chào! Đây là Orvane, chương trình đọc tiếng Việt. Hôm nay, ngày 2/9/2024, trời nắng khoảng 30°C." \
  --output out/demo.wav --srt out/demo.srt --vtt out/demo.vtt \
  --vtt-karaoke out/demo.karaoke.vtt --karaoke out/demo.karaoke.json
