/*
 * Tests bench_statistics for percentile ranks at several run counts and for zero results with no
 * runs or no audio, and checks the exact JSON line that format_bench_json produces.
 */
#include "adapters/inbound/cli/bench.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane::cli {
namespace {

// The run times are 1..n seconds, so the value at sorted index k is k+1 seconds. That makes each
// expected millisecond figure (index + 1) × 1000; for example, n = 10 gives p50 = 5000 and p95 =
// 10000.
TEST(BenchStatistics, PercentilesFollowTheirRanks) {
  struct Case {
    std::size_t n;
    std::size_t p50_index;
    std::size_t p95_index;
  };
  // Run times 1..n seconds, given in reverse so the sort matters.
  for (const Case& c : {Case{10, 4, 9}, Case{1, 0, 0}, Case{20, 9, 18}, Case{21, 10, 19}, Case{2, 0, 1}}) {
    std::vector<double> runs;
    for (std::size_t i = c.n; i > 0; --i) runs.push_back(static_cast<double>(i));
    auto statistics = bench_statistics(runs, 2.0, 0.5);
    EXPECT_EQ(statistics.p50_ms, static_cast<double>(c.p50_index + 1) * 1000.0) << c.n;
    EXPECT_EQ(statistics.p95_ms, static_cast<double>(c.p95_index + 1) * 1000.0) << c.n;
    // The mean of 1..n is (n+1)/2. rtf divides that mean by the 2.0 audio seconds passed in, and
    // load_ms comes from 0.5 s × 1000.
    double mean = static_cast<double>(c.n + 1) / 2.0;
    EXPECT_DOUBLE_EQ(statistics.mean_ms, mean * 1000.0);
    EXPECT_DOUBLE_EQ(statistics.rtf, mean / 2.0);
    EXPECT_EQ(statistics.load_ms, 500.0);
  }
}

TEST(BenchStatistics, NoRunsAndNoAudioGiveZeros) {
  // An empty span with zero audio leaves every statistic at zero and runs at 0.
  auto none = bench_statistics({}, 0.0, 0.25);
  EXPECT_EQ(none.p50_ms, 0.0);
  EXPECT_EQ(none.p95_ms, 0.0);
  EXPECT_EQ(none.mean_ms, 0.0);
  EXPECT_EQ(none.rtf, 0.0);
  EXPECT_EQ(none.runs, 0u);
  std::vector<double> runs{0.1};
  // One run with no audio still gives rtf 0.0 instead of a division by zero.
  EXPECT_EQ(bench_statistics(runs, 0.0, 0.0).rtf, 0.0);
}

TEST(BenchStatistics, JsonLineHasKeysInOrderAndNumbersInShortestForm) {
  BenchStatistics statistics;
  statistics.audio_seconds = 1.5;
  statistics.chars = 3;
  statistics.load_ms = 12.25;
  statistics.mean_ms = 100.0;
  statistics.p50_ms = 0.1;
  statistics.p95_ms = 1e20;
  statistics.rtf = 0.0;
  statistics.runs = 5;
  // The writer keeps the fraction in 100.0 and 0.0, uses exponent form for 1e20, and prints the
  // integer fields chars and runs without a fraction.
  EXPECT_EQ(format_bench_json(statistics),
            R"({"audio_seconds":1.5,"chars":3,"load_ms":12.25,"mean_ms":100.0,"p50_ms":0.1,"p95_ms":1e20,)"
            R"("rtf":0.0,"runs":5})");
}

}  // namespace
}  // namespace orvane::cli
