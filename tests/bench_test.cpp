// The benchmark as a script runs it: one JSON line on standard output and nothing else.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/program.hpp"

namespace orvane::testing {
namespace {

// Builds the argument list for a bench run on the acoustic and vocoder models in the pair's
// subdirectory of the test model directory. An empty pair uses that directory itself. Any extra
// flags come after the two model paths.
std::vector<std::string> bench_args(std::vector<std::string> extra, const std::string& pair = "bench") {
  auto dir = pair.empty() ? test_models_dir() : test_models_dir() / pair;
  std::vector<std::string> args{"bench", "--acoustic", (dir / "acoustic.onnx").string(), "--vocoder",
                                (dir / "vocoder.onnx").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Checks the exact shape a script relies on: exit 0, nothing on standard error, and standard
// output holding a single JSON object on one line.
TEST(Bench, PrintsOneJsonLineWhoseFieldsParse) {
  auto run = run_program(
      bench_args({"--text", "Xin chào Việt Nam, hôm nay trời đẹp quá.", "--runs", "5", "--warmup", "1"}));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // A single line feed, and a last character that is that line feed, mean one line with nothing
  // after it.
  ASSERT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
  ASSERT_TRUE(run.out.ends_with("}\n"));
  EXPECT_TRUE(run.out.starts_with("{\"audio_seconds\":")) << run.out;
  // ordered_json keeps keys in the order they were printed, so the vector below checks the printed
  // order: alphabetical, with audio_seconds first.
  auto line = nlohmann::ordered_json::parse(run.out);
  std::vector<std::string> keys;
  for (const auto& [key, value] : line.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"audio_seconds", "chars", "load_ms", "mean_ms", "p50_ms", "p95_ms", "rtf",
                                            "runs"}));
  EXPECT_EQ(line["runs"], 5);
  // 40 is the count of characters in the text. Its UTF-8 byte count is larger, because each
  // accented letter takes more than one byte.
  EXPECT_EQ(line["chars"], 40);
  EXPECT_GT(line["audio_seconds"].get<double>(), 0.0);
  EXPECT_GT(line["load_ms"].get<double>(), 0.0);
  EXPECT_LE(line["p50_ms"].get<double>(), line["p95_ms"].get<double>());
  // rtf is the mean run time in seconds divided by the audio length. For example, a mean of 200 ms
  // for 2 s of audio gives 0.2 / 2 = 0.1.
  EXPECT_NEAR(line["rtf"].get<double>(),
              line["mean_ms"].get<double>() / 1000.0 / line["audio_seconds"].get<double>(), 1e-9);
  // Written to standard error, so a person running the test sees the numbers while the one-line
  // check on standard output stays unaffected.
  std::cerr << "bench rtf " << line["rtf"] << " audio " << line["audio_seconds"] << " s, mean "
            << line["mean_ms"] << " ms\n";
}

// Uses the model pair at the top of the test model directory. Zero timed runs still exit 0 and
// print the line, with every timing except load set to zero.
TEST(Bench, NoTimedRunsGivesZerosAndAFailedRunNoLine) {
  auto none = run_program(bench_args({"--text", "abc", "--runs", "0", "--warmup", "0"}, ""));
  ASSERT_EQ(none.status, 0) << none.err;
  auto line = nlohmann::json::parse(none.out);
  // Matched as raw text, not parsed, so the zeros must be printed as 0.0 with the decimal point.
  EXPECT_NE(none.out.find("\"audio_seconds\":0.0,\"chars\":3,"), std::string::npos) << none.out;
  EXPECT_NE(none.out.find("\"mean_ms\":0.0,\"p50_ms\":0.0,\"p95_ms\":0.0,\"rtf\":0.0,\"runs\":0}"),
            std::string::npos)
      << none.out;
  // Loading happens even when nothing is timed, so its time is still measured.
  EXPECT_GT(line["load_ms"].get<double>(), 0.0);

  // The test expects --max-chars 0 to make the run fail on the three characters of "abc". A failed
  // run exits 1, writes nothing to standard output, and reports on standard error.
  auto failed = run_program(bench_args({"--text", "abc", "--runs", "2", "--warmup", "0", "--max-chars", "0"}, ""));
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "");
  EXPECT_TRUE(failed.err.starts_with("Error: ")) << failed.err;
}

}  // namespace
}  // namespace orvane::testing
