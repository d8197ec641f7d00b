// The subtitles as a player reads them: the WebVTT files `synth` writes and the server's
// WebVTT texts are read back by an independent reader (webvtt-parser under Node.js, which
// scripts/install.sh brings; without them these tests fail), and every cue must show the
// text of its karaoke line, whatever marks the reading kept. SRT, which has no escapes, must
// hold no "-->" in a cue's text.

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/http_client.hpp"
#include "tests/program.hpp"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Marks that a player must show as they are: an arrow that looks like a timing line, a tag,
// an ampersand, comparisons, and marks that open the words after them.
const std::string kMarkedText =
    "Lộ trình: Hà Nội --> Huế. Chữ <i>nghiêng</i> & chữ thường, A&B, x<y và y>z. Chị hỏi (khẽ): «Ai \"đó\"?»";

struct ReadCue {
  std::uint64_t start = 0, end = 0;
  std::string text;
  std::vector<std::string> tags;
  std::vector<std::uint64_t> timestamps;
};

struct ReadFile {
  std::vector<std::string> errors;
  std::vector<ReadCue> cues;
};

// The WebVTT files as tests/webvtt_read.js reads them, in the order given.
std::vector<ReadFile> read_webvtt(const std::vector<fs::path>& files) {
  const fs::path node = ORVANE_NODE;
  const fs::path modules = fs::path(ORVANE_SOURCE_DIR) / "third_party" / "node_modules";
  if (!fs::exists(node) || !fs::exists(modules / "webvtt-parser"))
    throw std::runtime_error("Node.js (" + node.string() + ") or " + (modules / "webvtt-parser").string() +
                             " is missing: run scripts/install.sh");
  ProgramOptions options;
  options.program = node;
  options.environment = {{"NODE_PATH", modules.string()}};
  std::vector<std::string> args{(fs::path(ORVANE_SOURCE_DIR) / "tests" / "webvtt_read.js").string()};
  for (const auto& file : files) args.push_back(file.string());
  const ProgramRun run = run_program(args, options);
  if (run.status != 0) throw std::runtime_error("webvtt_read.js: " + run.err);
  std::vector<ReadFile> read;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    const auto object = nlohmann::json::parse(line);
    ReadFile file{object["errors"].get<std::vector<std::string>>(), {}};
    for (const auto& cue : object["cues"])
      file.cues.push_back({cue["start"], cue["end"], cue["text"], cue["tags"], cue["timestamps"]});
    read.push_back(std::move(file));
  }
  if (read.size() != files.size()) throw std::runtime_error("webvtt_read.js read too few files: " + run.out);
  return read;
}

// The karaoke lines that make cues: with a duration and a text.
std::vector<nlohmann::json> cue_lines(const nlohmann::json& karaoke) {
  std::vector<nlohmann::json> lines;
  for (const auto& line : karaoke["lines"])
    if (line["start_ms"] < line["end_ms"] && !line["text"].get<std::string>().empty()) lines.push_back(line);
  return lines;
}

// A player reads every cue of the WebVTT text whole: the line's times and text, no tag, and
// in the karaoke text one timestamp per unit. The reader's one complaint allowed is that a
// cue's first timestamp is its start, which the karaoke form has always written and which
// players read.
void expect_read_as_written(const ReadFile& plain, const ReadFile& karaoke, const nlohmann::json& document,
                            const std::string& where) {
  const auto lines = cue_lines(document);
  EXPECT_EQ(plain.errors, std::vector<std::string>{}) << where;
  for (const auto& error : karaoke.errors)
    EXPECT_TRUE(error.ends_with(" Timestamp must be between start timestamp and end timestamp.")) << where << error;
  ASSERT_EQ(plain.cues.size(), lines.size()) << where;
  ASSERT_EQ(karaoke.cues.size(), lines.size()) << where;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    std::vector<std::uint64_t> starts;
    for (const auto& unit : line["units"]) starts.push_back(unit["start_ms"]);
    for (const ReadCue* cue : {&plain.cues[i], &karaoke.cues[i]}) {
      EXPECT_EQ(cue->start, line["start_ms"]) << where;
      EXPECT_EQ(cue->end, line["end_ms"]) << where;
      EXPECT_EQ(cue->text, line["text"]) << where;
      EXPECT_EQ(cue->tags, std::vector<std::string>{}) << where << ": " << cue->text;
    }
    EXPECT_EQ(plain.cues[i].timestamps, std::vector<std::uint64_t>{}) << where;
    EXPECT_EQ(karaoke.cues[i].timestamps, starts) << where;
  }
}

// SRT read as its readers do, by blocks: a number, a timing line, the text; no text line
// holds "-->", and the text is the line's with every "-->" written as "→".
void expect_srt_cues(const std::string& srt, const nlohmann::json& document) {
  const auto lines = cue_lines(document);
  std::istringstream in(srt);
  std::string number, timing, text, blank;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_TRUE(std::getline(in, number) && std::getline(in, timing) && std::getline(in, text) &&
                std::getline(in, blank));
    EXPECT_EQ(number, std::to_string(i + 1));
    EXPECT_NE(timing.find(" --> "), std::string::npos);
    EXPECT_EQ(blank, "");
    EXPECT_EQ(text.find("-->"), std::string::npos) << text;
    std::string expected = lines[i]["text"];
    for (std::size_t at; (at = expected.find("-->")) != std::string::npos;) expected.replace(at, 3, "→");
    EXPECT_EQ(text, expected);
  }
  EXPECT_FALSE(std::getline(in, blank)) << "more cues than lines";
}

// The reading keeps the marks this test is about (of the tags, "</" and "i>"), those that open
// a word before it; without them it would prove nothing.
void expect_marks_kept(const nlohmann::json& document) {
  std::string all;
  for (const auto& line : document["lines"]) all += line["text"].get<std::string>() + "\n";
  for (const std::string mark : {"-->", "</", "i>", "&", "(khẽ):\n", "\n«Ai \"đó\"?»"})
    EXPECT_NE(all.find(mark), std::string::npos) << mark << " is not in the lines:\n" << all;
}

TEST(Subtitles, PlayersReadTheFilesOfSynthAsWritten) {
  auto dir = fresh_directory("subtitles-synth");
  auto run = run_program(joined(joined({"synth", "--text", kMarkedText}, all_outputs(dir, "a")), demo_models()));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto document = nlohmann::json::parse(read_file(dir / "a.json"));
  expect_marks_kept(document);
  const auto read = read_webvtt({dir / "a.vtt", dir / "a.k.vtt"});
  expect_read_as_written(read[0], read[1], document, "synth");
  expect_srt_cues(read_file(dir / "a.srt"), document);
}

TEST(Subtitles, PlayersReadTheServersKaraokeAnswerAsWritten) {
  ServerProcess server(joined({"--api-only"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  const auto answer =
      post_json(server.port(), "/api/tts", nlohmann::json{{"text", kMarkedText}, {"karaoke", true}}.dump());
  ASSERT_EQ(answer.status, 200) << answer.body;
  const auto document = nlohmann::json::parse(answer.body);
  expect_marks_kept(document["karaoke"]);
  auto dir = fresh_directory("subtitles-server");
  write_file(dir / "answer.vtt", document["vtt"].get<std::string>());
  write_file(dir / "answer.k.vtt", document["vtt_karaoke"].get<std::string>());
  const auto read = read_webvtt({dir / "answer.vtt", dir / "answer.k.vtt"});
  expect_read_as_written(read[0], read[1], document["karaoke"], "server");
  expect_srt_cues(document["srt"], document["karaoke"]);
}

}  // namespace
}  // namespace orvane::testing
