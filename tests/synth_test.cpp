// Local synthesis as a user runs it: the files `synth` and `stream` write, their report
// lines on standard error, and the errors on the way.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "tests/program.hpp"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSentence = "Xin chào Việt Nam. Hôm nay là ngày 2/9/2024, trời đẹp.";

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The sample count and rate a WAV file's header declares.
struct WavFacts {
  std::uint64_t samples = 0;
  std::uint32_t rate = 0;
};
WavFacts wav_facts_of(const std::string& bytes) {
  EXPECT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  auto u32_at = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  EXPECT_EQ(bytes.size(), 44u + u32_at(40));
  return {u32_at(40) / 2, u32_at(24)};
}
WavFacts wav_facts(const fs::path& path) { return wav_facts_of(read_text(path)); }

TEST(Synth, WritesTheWavAndAllFourSubtitleFilesAndReportsOnStandardError) {
  auto dir = fresh_directory("synth-all");
  auto run = run_program(joined({"synth", "--text", kSentence, "--output", (dir / "a.wav").string(), "--srt",
                                 (dir / "a.srt").string(), "--vtt", (dir / "a.vtt").string(), "--vtt-karaoke",
                                 (dir / "a.k.vtt").string(), "--karaoke", (dir / "a.json").string()},
                                demo_models()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.err, match,
                               std::regex("wrote (.*) \\(([0-9]+) samples, ([0-9]+\\.[0-9][0-9])s @ 24000 Hz\\)\n")))
      << run.err;
  EXPECT_EQ(match[1].str(), (dir / "a.wav").string());
  auto wav = wav_facts(dir / "a.wav");
  EXPECT_EQ(wav.rate, 24000u);
  EXPECT_EQ(match[2].str(), std::to_string(wav.samples));
  EXPECT_GT(wav.samples, 24000u);

  std::string srt = read_text(dir / "a.srt");
  EXPECT_EQ(srt.substr(0, 2), "1\n");
  EXPECT_NE(srt.find(" --> "), std::string::npos);
  EXPECT_EQ(read_text(dir / "a.vtt").substr(0, 8), "WEBVTT\n\n");
  EXPECT_NE(read_text(dir / "a.k.vtt").find("<00:00:"), std::string::npos);
  std::string karaoke = read_text(dir / "a.json");
  EXPECT_NE(karaoke.back(), '\n');
  auto document = nlohmann::json::parse(karaoke);
  EXPECT_EQ(document["version"], 1);
  EXPECT_EQ(document["sample_rate"], 24000);
  EXPECT_FALSE(document["units"].empty());
  EXPECT_FALSE(document["lines"].empty());
  EXPECT_EQ(document["duration_ms"], wav.samples * 1000 / 24000);
  // No temporary file stays beside the outputs.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 5);
}

// An output that is not a regular file is written in place: through the /dev/stdout link the
// WAV goes down the pipe, and the link stays.
TEST(Synth, WritesTheWavDownAPipeThroughDevStdout) {
  auto run = run_program(joined({"synth", "--text", "Xin chào", "--output", "/dev/stdout"}, demo_models()));
  ASSERT_EQ(run.status, 0) << run.err;
  auto wav = wav_facts_of(run.out);
  EXPECT_GT(wav.samples, 0u);
  EXPECT_TRUE(run.err.starts_with("wrote /dev/stdout (" + std::to_string(wav.samples) + " samples, ")) << run.err;
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

TEST(Synth, AModelWithoutTimingsWarnsOnceAndWritesOnlyTheWav) {
  auto dir = fresh_directory("synth-no-timings");
  auto run = run_program({"synth", "--text", "xin chào", "--output", (dir / "a.wav").string(), "--acoustic",
                          (test_models_dir() / "no_timings" / "acoustic.onnx").string(), "--vocoder",
                          (test_models_dir() / "vocoder.onnx").string(), "--srt", (dir / "a.srt").string(),
                          "--karaoke", (dir / "a.json").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("model không xuất timing (slot_durations); bỏ qua phụ đề\nwrote ")) << run.err;
  EXPECT_TRUE(fs::exists(dir / "a.wav"));
  EXPECT_FALSE(fs::exists(dir / "a.srt"));
  EXPECT_FALSE(fs::exists(dir / "a.json"));

  // The stream gathers no units from such a model: no subtitle and no warning either.
  auto stream = run_program({"stream", "--text", "xin chào", "--output", (dir / "s.wav").string(), "--acoustic",
                             (test_models_dir() / "no_timings" / "acoustic.onnx").string(), "--vocoder",
                             (test_models_dir() / "vocoder.onnx").string(), "--srt", (dir / "s.srt").string()});
  ASSERT_EQ(stream.status, 0) << stream.err;
  EXPECT_TRUE(stream.err.starts_with("wrote ")) << stream.err;
  EXPECT_TRUE(fs::exists(dir / "s.wav"));
  EXPECT_FALSE(fs::exists(dir / "s.srt"));
}

TEST(Stream, WritesTheCollectedWavSubtitlesAndItsReport) {
  auto dir = fresh_directory("stream");
  auto run = run_program(joined({"stream", "--text", kSentence, "--output", (dir / "s.wav").string(), "--srt",
                                 (dir / "s.srt").string(), "--fixed-pauses"},
                                demo_models()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.err, match,
                               std::regex("wrote (.*) \\(([0-9]+) samples, ([0-9]+) chunks, cancelled=false\\)\n")))
      << run.err;
  EXPECT_EQ(match[1].str(), (dir / "s.wav").string());
  auto wav = wav_facts(dir / "s.wav");
  EXPECT_EQ(match[2].str(), std::to_string(wav.samples));
  EXPECT_GT(std::stoul(match[3].str()), 0u);
  EXPECT_NE(read_text(dir / "s.srt").find(" --> "), std::string::npos);
}

TEST(Synth, ErrorsEndTheCommandWithTheirReportAndNoFiles) {
  auto dir = fresh_directory("synth-errors");
  auto missing_map = dir / "missing.json";
  auto map_run = run_program(joined({"synth", "--text", "xin chào", "--output", (dir / "a.wav").string(),
                                     "--overrides", missing_map.string()},
                                    demo_models()));
  EXPECT_EQ(map_run.status, 1);
  EXPECT_EQ(map_run.err, "Error: đọc " + missing_map.string() + "\n\nCaused by:\n    No such file or directory\n");

  std::ofstream(dir / "array.json") << "[1]";
  auto parse_run = run_program(joined({"synth", "--text", "xin chào", "--output", (dir / "a.wav").string(),
                                       "--custom-reading", (dir / "array.json").string()},
                                      demo_models()));
  EXPECT_EQ(parse_run.status, 1);
  EXPECT_TRUE(parse_run.err.starts_with("Error: parse JSON " + (dir / "array.json").string() +
                                        "\n\nCaused by:\n    invalid type: sequence, expected a map at line 1"))
      << parse_run.err;

  auto dialect_run = run_program(joined(
      {"synth", "--text", "xin chào", "--output", (dir / "a.wav").string(), "--dialect", "west"}, demo_models()));
  EXPECT_EQ(dialect_run.status, 1);
  EXPECT_EQ(dialect_run.err, "Error: dialect phải là north, central hoặc south\n");

  auto missing_model = run_program({"synth", "--text", "xin chào", "--output", (dir / "a.wav").string(),
                                    "--acoustic", (dir / "none.onnx").string(), "--vocoder",
                                    (test_models_dir() / "vocoder.onnx").string()});
  EXPECT_EQ(missing_model.status, 1);
  EXPECT_TRUE(missing_model.err.starts_with("Error: ")) << missing_model.err;
  EXPECT_EQ(std::count(missing_model.err.begin(), missing_model.err.end(), '\n'), 1) << missing_model.err;

  auto empty_text = run_program(joined({"synth", "--text", "  ", "--output", (dir / "a.wav").string()}, demo_models()));
  EXPECT_EQ(empty_text.status, 1);
  EXPECT_EQ(empty_text.err, "Error: Không có nội dung để đọc\n");
  EXPECT_FALSE(fs::exists(dir / "a.wav"));
}

TEST(Synth, OverridesAndCustomReadingsChangeWhatIsRead) {
  auto dir = fresh_directory("synth-overrides");
  std::ofstream(dir / "overrides.json") << R"({"ABC": "xin chào các bạn"})";
  auto plain = run_program(joined({"synth", "--text", "ABC", "--output", (dir / "plain.wav").string(), "--karaoke",
                                   (dir / "plain.json").string()},
                                  demo_models()));
  ASSERT_EQ(plain.status, 0) << plain.err;
  auto read = run_program(joined({"synth", "--text", "ABC", "--output", (dir / "read.wav").string(), "--overrides",
                                  (dir / "overrides.json").string(), "--karaoke", (dir / "read.json").string()},
                                 demo_models()));
  ASSERT_EQ(read.status, 0) << read.err;
  auto units = nlohmann::json::parse(read_text(dir / "read.json"))["units"];
  std::string texts;
  for (const auto& unit : units) texts += unit["text"].get<std::string>() + " ";
  EXPECT_EQ(texts, "xin chào các bạn ");
  EXPECT_NE(read_text(dir / "plain.json"), read_text(dir / "read.json"));
}

}  // namespace
}  // namespace orvane::testing
