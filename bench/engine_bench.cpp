// Speed of local synthesis on the benchmark model pair (random weights with the compute of a
// real voice): the real-time factor of a blocking synthesis of a 300-character text, the
// engine's own share of the wall time (everything outside the runtime's session runs), and
// how soon a streamed synthesis hands out its first audio. Then the peak memory of one
// synthesis of a long unbroken number and of 64 KiB of ordinary text, blocking and streamed.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "adapters/outbound/ort/model_session.hpp"
#include "bench/bench_texts.hpp"
#include "core/application/engine/inference.hpp"
#include "core/application/engine/options.hpp"
#include "core/application/engine/streaming.hpp"
#include "core/application/engine/synthesis.hpp"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

using bench::text_300;

std::filesystem::path models_dir() {
  if (const char* dir = std::getenv("ORVANE_TEST_MODELS"); dir != nullptr && *dir != '\0') return dir;
  return ORVANE_MODELS_DIR;
}

const ort::Engine* bench_engine(benchmark::State& state) {
  static const auto engine =
      ort::load_engine_from_files(models_dir() / "bench" / "acoustic.onnx", models_dir() / "bench" / "vocoder.onnx");
  if (!engine) {
    state.SkipWithError(engine.error().text().c_str());
    return nullptr;
  }
  return &*engine;
}

double seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

void BM_BlockingSynthesis(benchmark::State& state) {
  const ort::Engine* engine = bench_engine(state);
  if (engine == nullptr) return;
  const engine::SynthOptions options = engine::SynthOptions::defaults();
  double wall = 0.0;
  double run_time = 0.0;
  double audio = 0.0;
  for (auto _ : state) {
    const engine::RuntimeRunStats before = engine::runtime_run_stats();
    const auto started = Clock::now();
    auto output = engine::synthesize(*engine, text_300, options);
    const auto elapsed = Clock::now() - started;
    if (!output) {
      state.SkipWithError(output.error().text().c_str());
      return;
    }
    wall += seconds(elapsed);
    run_time += seconds(engine::runtime_run_stats().run_time - before.run_time);
    audio += static_cast<double>(output->samples.size()) / output->sample_rate;
    benchmark::DoNotOptimize(output->wav.data());
  }
  state.counters["rtf"] = wall / audio;
  state.counters["overhead_pct"] = 100.0 * (wall - run_time) / wall;
  state.counters["overhead_ms"] = 1000.0 * (wall - run_time) / static_cast<double>(state.iterations());
  state.counters["audio_s"] = audio / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BlockingSynthesis)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Three sentences in three chunks: the first audio must arrive after the first chunk's two
// runs, before the second chunk's acoustic run.
void BM_StreamFirstAudio(benchmark::State& state) {
  const ort::Engine* engine = bench_engine(state);
  if (engine == nullptr) return;
  engine::SynthOptions options = engine::SynthOptions::defaults();
  options.max_chars = 110;
  double first_audio = 0.0;
  double wall = 0.0;
  double run_time = 0.0;
  std::uint64_t runs_before_first_audio = 0;
  std::uint64_t runs = 0;
  for (auto _ : state) {
    const engine::RuntimeRunStats before = engine::runtime_run_stats();
    const auto started = Clock::now();
    bool seen_audio = false;
    auto summary = engine::synthesize_stream(*engine, text_300, options, [&](const engine::SynthStreamEvent& event) {
      if (!seen_audio && std::holds_alternative<engine::StreamAudio>(event)) {
        seen_audio = true;
        first_audio += seconds(Clock::now() - started);
        runs_before_first_audio = std::max(runs_before_first_audio, engine::runtime_run_stats().runs - before.runs);
      }
      return engine::StreamControl::go_on;
    });
    wall += seconds(Clock::now() - started);
    if (!summary) {
      state.SkipWithError(summary.error().text().c_str());
      return;
    }
    run_time += seconds(engine::runtime_run_stats().run_time - before.run_time);
    runs = engine::runtime_run_stats().runs - before.runs;
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["first_audio_ms"] = 1000.0 * first_audio / iterations;
  state.counters["runs_before_first_audio"] = static_cast<double>(runs_before_first_audio);
  state.counters["chunks"] = static_cast<double>(runs / 2);
  state.counters["overhead_pct"] = 100.0 * (wall - run_time) / wall;
}
BENCHMARK(BM_StreamFirstAudio)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// ---- peak memory ---------------------------------------------------------------------------

// 1,600 digits without a break: one number of some 3,000 tokens.
std::string unbroken_digits() {
  std::string digits;
  while (digits.size() < 1600) digits += "123456789";
  digits.resize(1600);
  return digits;
}

// 64 KiB of news text: the front end's corpus over and over, cut at a character boundary.
std::string ordinary_text_64k() {
  std::ifstream file(ORVANE_FRONTEND_CORPUS);
  const std::string corpus{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (corpus.empty()) return {};
  std::string text;
  while (text.size() < 64 * 1024) text += corpus;
  std::size_t end = 64 * 1024;
  while ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// A memory figure of this process in KiB from /proc/self/status (Linux), or -1.
long status_kib(std::string_view key) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(key)) return std::stol(line.substr(key.size()));
  }
  return -1;
}

// Lowers the high-water mark to what is resident now (Linux 4.0 and later), after handing
// back to the system what the allocator keeps from earlier cases, so each case starts from
// what is in use.
bool reset_peak_resident() {
  malloc_trim(0);
  std::ofstream clear_refs("/proc/self/clear_refs");
  clear_refs << "5";
  clear_refs.flush();
  return static_cast<bool>(clear_refs);
}

// One synthesis per run: the highest resident memory while it ran, loaded models included,
// and how far it rose above what was resident when the synthesis began.
void BM_PeakMemory(benchmark::State& state, std::string (*make_text)(), bool streamed) {
  const ort::Engine* engine = bench_engine(state);
  if (engine == nullptr) return;
  const std::string text = make_text();
  if (text.empty()) {
    state.SkipWithError("no text");
    return;
  }
  const engine::SynthOptions options = engine::SynthOptions::defaults();
  long peak = 0;
  long start = 0;
  double audio = 0.0;
  for (auto _ : state) {
    if (!reset_peak_resident()) {
      state.SkipWithError("the peak memory mark cannot be reset here");
      return;
    }
    start = status_kib("VmRSS:");
    std::uint64_t samples = 0;
    if (streamed) {
      auto summary = engine::synthesize_stream(*engine, text, options, [](const engine::SynthStreamEvent&) {
        return engine::StreamControl::go_on;
      });
      if (!summary) {
        state.SkipWithError(summary.error().text().c_str());
        return;
      }
      samples = summary->samples;
    } else {
      auto output = engine::synthesize(*engine, text, options);
      if (!output) {
        state.SkipWithError(output.error().text().c_str());
        return;
      }
      samples = output->samples.size();
      benchmark::DoNotOptimize(output->wav.data());
    }
    peak = status_kib("VmHWM:");
    audio = static_cast<double>(samples) / engine->info.sample_rate;
  }
  state.counters["peak_mib"] = static_cast<double>(peak) / 1024.0;
  state.counters["growth_mib"] = static_cast<double>(peak - start) / 1024.0;
  state.counters["audio_s"] = audio;
}
BENCHMARK_CAPTURE(BM_PeakMemory, digits_1600_blocking, unbroken_digits, false)
    ->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, digits_1600_streamed, unbroken_digits, true)
    ->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, text_64k_blocking, ordinary_text_64k, false)
    ->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_PeakMemory, text_64k_streamed, ordinary_text_64k, true)
    ->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
