/*
 * Tests the JSON map reader, the stream collector and the set writer against real files. The files
 * live in a per-process scratch directory under the system temp directory. Each test takes a fresh
 * subdirectory from scratch. Files are written and read back in binary mode, so contents compare
 * byte for byte.
 */
#include "adapters/inbound/cli/synth_commands.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace orvane::cli {
namespace {

namespace fs = std::filesystem;

// The process id in the path keeps separate test processes apart. The directory is removed and
// recreated on each call, so a rerun starts empty.
fs::path scratch(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("orvane-cli-" + std::to_string(getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

fs::path write_text(const fs::path& path, std::string_view content) {
  // The temporary stream is flushed and closed at the end of this statement, before the path is
  // returned and read.
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(JsonMap, NoPathIsNoMapAndAnEmptyObjectIsAnEmptyMap) {
  auto none = load_json_map(std::nullopt);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  auto dir = scratch("json-map-empty");
  // Blanks around {} are accepted and give a present, empty map.
  auto empty = load_json_map(write_text(dir / "empty.json", " {} \n"));
  ASSERT_TRUE(empty);
  ASSERT_TRUE(empty->has_value());
  EXPECT_TRUE((*empty)->empty());
}

TEST(JsonMap, RepeatedKeyKeepsItsLastValue) {
  auto dir = scratch("json-map-repeat");
  // "AI" appears twice, and the later value "a i" is the one kept.
  auto map = load_json_map(write_text(dir / "m.json", R"({"AI": "ây ai", "Hà Nội": "hà nội", "AI": "a i"})"));
  ASSERT_TRUE(map);
  EXPECT_EQ((**map).at("AI"), "a i");
  EXPECT_EQ((**map).at("Hà Nội"), "hà nội");
}

TEST(JsonMap, FailuresCarryTheirContextOverTheCause) {
  auto dir = scratch("json-map-errors");
  struct Case {
    fs::path path;
    std::string context;
    std::string cause;
  };
  // Each case expects the context as the error's message and exactly one cause. Unreadable and
  // non-UTF-8 files get the "đọc" context. Text that is not the right JSON gets the "parse JSON"
  // context.
  const Case cases[] = {
      {dir / "missing.json", "đọc " + (dir / "missing.json").string(), "No such file or directory"},
      {write_text(dir / "latin1.json", "{\"a\": \"\xe0\"}"), "đọc " + (dir / "latin1.json").string(),
       "stream did not contain valid UTF-8"},
      {write_text(dir / "array.json", "[\"a\"]"), "parse JSON " + (dir / "array.json").string(),
       "invalid type: sequence, expected a map at line 1 column 0"},
      {write_text(dir / "number.json", "{\"a\": 1}"), "parse JSON " + (dir / "number.json").string(),
       "invalid type: integer `1`, expected a string at line 1 column 7"},
      {write_text(dir / "trailing.json", "{} x"), "parse JSON " + (dir / "trailing.json").string(),
       "trailing characters at line 1 column 4"},
  };
  for (const auto& c : cases) {
    auto map = load_json_map(c.path);
    ASSERT_FALSE(map) << c.path;
    EXPECT_EQ(map.error().message, c.context);
    ASSERT_EQ(map.error().causes.size(), 1u) << c.path;
    EXPECT_EQ(map.error().causes[0], c.cause);
  }
}

TEST(StreamCollection, GathersUnitsAndSamplesInOrderAndNeverStops) {
  StreamCollection collection;
  text::TimedUnit first{"xin", 0, 100};
  text::TimedUnit second{"chào", 100, 200};
  EXPECT_EQ(collect_stream_event(collection, engine::StreamUnits{{first}}), engine::StreamControl::go_on);
  EXPECT_EQ(collect_stream_event(collection, engine::StreamAudio{{0.1f, 0.2f}, 24000}),
            engine::StreamControl::go_on);
  EXPECT_EQ(collect_stream_event(collection, engine::StreamUnits{{second}}), engine::StreamControl::go_on);
  EXPECT_EQ(collect_stream_event(collection, engine::StreamAudio{{0.3f}, 24000}), engine::StreamControl::go_on);
  // Units and audio arrived interleaved, and each kind is kept in its own vector in arrival order.
  EXPECT_EQ(collection.units, (std::vector<text::TimedUnit>{first, second}));
  EXPECT_EQ(collection.samples, (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

TEST(SynthesisFiles, WritesTheWavAndEachRequestedFileOrNoneOfThem) {
  auto dir = scratch("subtitles");
  // Two timed units, 0 to 300 ms and 300 to 700 ms, at 24000 Hz with 700 ms in all.
  auto document = text::build_karaoke_document({{"xin", 0, 300}, {"chào", 300, 700, text::TimedUnitKind::syllable, ".",
                                                 true, true}},
                                               24000, 700, text::karaoke_line_chars);
  const std::vector<std::uint8_t> wav{'R', 'I', 'F', 'F'};
  // vtt is left out, so the WAV and three subtitle files are expected, and a.vtt must not appear.
  ASSERT_TRUE(write_synthesis_files(dir / "a.wav", wav, {dir / "a.srt", std::nullopt, dir / "a.k.vtt", dir / "a.json"},
                                    subtitle_texts(document)));
  EXPECT_EQ(read_text(dir / "a.wav"), "RIFF");
  EXPECT_EQ(read_text(dir / "a.srt"), text::render_srt(document));
  EXPECT_EQ(read_text(dir / "a.k.vtt"), text::render_vtt_karaoke(document));
  EXPECT_FALSE(fs::exists(dir / "a.vtt"));
  std::string json = read_text(dir / "a.json");
  // The karaoke file is the pretty JSON, and its first 17 bytes are the opening brace and the
  // version field.
  EXPECT_EQ(json.substr(0, 17), "{\n  \"version\": 1,");
  EXPECT_EQ(json.back(), '}');  // no final line feed

  // b.wav holds "old" so the test can show that a failed set leaves it unchanged.
  write_text(dir / "b.wav", "old");
  // This path's directory does not exist, so this one output fails.
  const auto missing = dir / "no-dir" / "b.vtt";
  auto failed = write_synthesis_files(dir / "b.wav", wav, {dir / "b.srt", missing, dir / "b.k.vtt", std::nullopt},
                                      subtitle_texts(document));
  ASSERT_FALSE(failed);
  // The error names the failing file in the form "ghi {path}: {cause}".
  EXPECT_EQ(failed.error().text(), "ghi " + missing.string() + ": No such file or directory");
  // Nothing in the set is written: b.wav keeps "old", and the other subtitle files are never
  // created.
  EXPECT_EQ(read_text(dir / "b.wav"), "old");
  EXPECT_FALSE(fs::exists(dir / "b.srt"));
  EXPECT_FALSE(fs::exists(dir / "b.k.vtt"));
}

}  // namespace
}  // namespace orvane::cli
