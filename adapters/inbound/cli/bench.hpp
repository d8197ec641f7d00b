#pragma once
// The `bench` command: one model load, untimed warm-up syntheses, timed syntheses of the
// same text, and one compact JSON line with the load time, run statistics and real-time factor.

#include <cstdint>
#include <span>
#include <string>

#include "adapters/inbound/cli/grammar.hpp"
#include "core/common/error.hpp"

namespace orvane::cli {

struct BenchStatistics {
  double audio_seconds = 0.0;
  std::uint64_t chars = 0;
  double load_ms = 0.0;
  double mean_ms = 0.0;
  double p50_ms = 0.0;  // lower median
  double p95_ms = 0.0;  // nearest rank
  double rtf = 0.0;     // mean run seconds per second of audio; 0.0 without audio
  std::uint64_t runs = 0;
};

// The statistics of the run times (seconds, any order) and the audio of the last run.
BenchStatistics bench_statistics(std::span<const double> run_seconds, double audio_seconds, double load_seconds);

// The result line without its line feed: the eight keys in alphabetical order, compact.
std::string format_bench_json(const BenchStatistics& statistics);

Result<void> run_bench(const BenchArgs& args);

}  // namespace orvane::cli
