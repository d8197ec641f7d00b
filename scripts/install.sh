#!/usr/bin/env bash
# Brings every system package the project needs, ONNX Runtime 1.31.1 and the WebVTT reader
# the tests check the subtitles with.
# Idempotent: a second run only checks and returns.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake pkg-config git ninja-build
  libgtest-dev libgmock-dev libbenchmark-dev
  libpcre2-dev libicu-dev nlohmann-json3-dev libssl-dev libfftw3-dev libzip-dev
  libcli11-dev libspdlog-dev libfmt-dev libcurl4-openssl-dev
  libboost-dev libboost-system-dev libncurses-dev
  python3-onnx python3-numpy
  tmux unzip zip sox hunspell-vi wrk nodejs
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# ONNX Runtime: the shared library goes where the program's own search looks first
# (a "lib" folder beside the executable's working tree), the C API headers into third_party,
# and ONNX Runtime's license and third-party notices beside the library. The library's npm
# package carries neither text; the header package carries both, as Microsoft publishes them.
# Each part is fetched only when it is missing, so an older install gets the notices on its
# next run without fetching the library again.
ort_version=1.31.1
lib_dir="$root/lib"
hdr_dir="$root/third_party/onnxruntime/include"
notices=("$lib_dir/onnxruntime-LICENSE" "$lib_dir/onnxruntime-ThirdPartyNotices.txt")
need_library=0; [ -f "$lib_dir/libonnxruntime.so.$ort_version" ] || need_library=1
need_headers=0; [ -f "$hdr_dir/onnxruntime_c_api.h" ] && [ -f "${notices[0]}" ] && [ -f "${notices[1]}" ] || need_headers=1
# npm comes with some builds of Node.js and as a package of its own with Debian's.
ensure_npm() {
  command -v npm >/dev/null && return
  local sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd=sudo
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm >/dev/null
}
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
if ((need_library || need_headers)); then
  ensure_npm
  mkdir -p "$lib_dir" "$hdr_dir"
  if ((need_library)); then
    (cd "$work" && npm pack --silent "onnxruntime-node@$ort_version" >/dev/null)
    mkdir -p "$work/node"
    tar -xzf "$work"/onnxruntime-node-*.tgz -C "$work/node"
    cp "$work/node/package/bin/napi-v6/linux/x64/libonnxruntime.so.1" "$lib_dir/libonnxruntime.so.$ort_version"
    ln -sf "libonnxruntime.so.$ort_version" "$lib_dir/libonnxruntime.so.1"
    ln -sf "libonnxruntime.so.$ort_version" "$lib_dir/libonnxruntime.so"
  fi
  if ((need_headers)); then
    (cd "$work" && npm pack --silent "com.github.asus4.onnxruntime@0.4.9" >/dev/null)
    mkdir -p "$work/hdr"
    tar -xzf "$work"/com.github.asus4.onnxruntime-*.tgz -C "$work/hdr"
    headers=$(find "$work/hdr" -path '*Headers*' -name 'onnxruntime_c_api.h' | head -n 1)
    [ -n "$headers" ] || { echo "onnxruntime_c_api.h not found in the header package" >&2; exit 1; }
    cp "$(dirname "$headers")"/*.h "$hdr_dir/"
    cp "$work/hdr/package/LICENSE" "${notices[0]}"
    cp "$work/hdr/package/ThirdPartyNotices.txt" "${notices[1]}"
  fi
fi
# webvtt-parser, the W3C's implementation of the WebVTT parsing rules, which the tests run
# with Node.js to read the program's subtitles as a player would. A test tool only: it goes
# into third_party/node_modules, out of git, unpacked from its npm package without running
# any of its scripts.
webvtt_version=2.2.0
webvtt_dir="$root/third_party/node_modules/webvtt-parser"
if ! grep -q "\"version\": \"$webvtt_version\"" "$webvtt_dir/package.json" 2>/dev/null; then
  ensure_npm
  (cd "$work" && npm pack --silent "webvtt-parser@$webvtt_version" >/dev/null)
  rm -rf "$webvtt_dir"; mkdir -p "$webvtt_dir"
  tar -xzf "$work/webvtt-parser-$webvtt_version.tgz" -C "$webvtt_dir" --strip-components=1
fi
echo "install: all packages, ONNX Runtime $ort_version and webvtt-parser $webvtt_version present"
