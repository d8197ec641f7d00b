/*
 * Runs the `bench` command: it loads the acoustic and vocoder files once and times that load, runs
 * untimed warm-up syntheses, then times each synthesis of the same text. bench_statistics turns
 * the run times and the last run's audio length into a lower median, a nearest-rank p95, a mean
 * and a real-time factor. format_bench_json then renders the single output line. A failing load or
 * synthesis returns its error at once, so nothing is printed unless every run succeeded.
 */
#include "adapters/inbound/cli/bench.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "adapters/inbound/cli/report.hpp"
#include "adapters/outbound/ort/model_session.hpp"
#include "core/application/engine/options.hpp"
#include "core/application/engine/synthesis.hpp"
#include "core/common/json_writer.hpp"
#include "core/common/unicode.hpp"
#include "core/domain/text/frontend.hpp"

namespace orvane::cli {
namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock, which is monotonic, so a wall-clock change during a run cannot skew the
// measured seconds.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

BenchStatistics bench_statistics(std::span<const double> run_seconds, double audio_seconds, double load_seconds) {
  // Percentiles are taken by rank from a sorted copy, which leaves the caller's span in its given
  // order.
  std::vector<double> sorted(run_seconds.begin(), run_seconds.end());
  std::ranges::sort(sorted);
  const std::size_t n = sorted.size();
  BenchStatistics statistics;
  statistics.runs = n;
  statistics.audio_seconds = audio_seconds;
  statistics.load_ms = load_seconds * 1000.0;
  // With no runs, the percentiles, the mean and rtf all stay at zero, and no index into the empty
  // vector is computed.
  if (n > 0) {
    // Lower median: for n = 10 the index is 4, the fifth smallest; for n = 1 it is 0.
    statistics.p50_ms = sorted[(n - 1) / 2] * 1000.0;
    // Nearest rank, 1-based: n = 20 gives rank 19 and index 18; n = 21 gives ceil(19.95) = 20 and
    // index 19; n = 2 gives ceil(1.9) = 2 and index 1. Since n ≥ 1 the rank is at least 1, so
    // subtracting 1 cannot wrap.
    double rank = std::ceil(static_cast<double>(n) * 0.95);
    std::size_t p95_index = std::min(static_cast<std::size_t>(rank) - 1, n - 1);
    statistics.p95_ms = sorted[p95_index] * 1000.0;
    double sum = 0.0;
    for (double seconds : run_seconds) sum += seconds;
    double mean = sum / static_cast<double>(n);
    statistics.mean_ms = mean * 1000.0;
    // rtf stays 0.0 when there is no audio, rather than dividing by zero.
    if (audio_seconds > 0.0) statistics.rtf = mean / audio_seconds;
  }
  return statistics;
}

std::string format_bench_json(const BenchStatistics& statistics) {
  json::Writer writer(json::Style::compact);
  writer.begin_object()
      .member("audio_seconds", statistics.audio_seconds)
      .member("chars", statistics.chars)
      .member("load_ms", statistics.load_ms)
      .member("mean_ms", statistics.mean_ms)
      .member("p50_ms", statistics.p50_ms)
      .member("p95_ms", statistics.p95_ms)
      .member("rtf", statistics.rtf)
      .member("runs", statistics.runs)
      .end_object();
  return writer.take();
}

Result<void> run_bench(const BenchArgs& args) {
  auto load_start = Clock::now();
  // Only this call falls inside the load timing; building the options and the text frontend below
  // is not counted.
  auto engine = ort::load_model_files(args.acoustic, args.vocoder);
  if (!engine) return std::unexpected(std::move(engine.error()));
  const double load_seconds = seconds_since(load_start);

  engine::SynthOptions options = engine::SynthOptions::defaults();
  options.max_chars = static_cast<std::size_t>(args.max_chars);
  options.speed = args.speed;
  options.alpha = args.alpha;
  options.fixed_pauses = args.fixed_pauses;
  // Every warm-up and timed run shares these options; the frontend is always the north dialect,
  // because bench has no dialect option.
  options.frontend = text::TextFrontend::create(text::Dialect::north);
  options.peak_normalize = false;
  if (args.fixed_pauses) options.gate = engine::fixed_pauses_gate;

  // Warm-up outputs are thrown away, but a failing warm-up still ends the whole bench with its
  // error.
  for (std::uint64_t i = 0; i < args.warmup; ++i) {
    auto output = engine::synthesize(*engine, args.text, options);
    if (!output) return std::unexpected(std::move(output.error()));
  }

  // The list grows one timed run at a time, so even a huge --runs never asks for memory up
  // front; it only takes as long as it says.
  std::vector<double> run_seconds;
  double audio_seconds = 0.0;
  for (std::uint64_t i = 0; i < args.runs; ++i) {
    auto start = Clock::now();
    auto output = engine::synthesize(*engine, args.text, options);
    // The time is read before the result is checked, so the measurement covers only the synthesize
    // call.
    double elapsed = seconds_since(start);
    if (!output) return std::unexpected(std::move(output.error()));
    run_seconds.push_back(elapsed);
    // Overwritten on each run, so only the last run's length is reported. For example, 48000
    // samples at 24000 Hz give 2.0 seconds.
    audio_seconds = static_cast<double>(output->samples.size()) / static_cast<double>(output->sample_rate);
  }

  BenchStatistics statistics = bench_statistics(run_seconds, audio_seconds, load_seconds);
  statistics.chars = unicode::char_count(args.text);
  // This equals the count that bench_statistics stored, because any failed run has already
  // returned. With --runs 0 the line is still printed, with zero statistics.
  statistics.runs = args.runs;
  // format_bench_json returns the line without its line feed, so the feed is added here.
  return write_console(stdout, format_bench_json(statistics) + "\n");
}

}  // namespace orvane::cli
