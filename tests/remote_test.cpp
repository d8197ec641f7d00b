// `synth --server` as a user runs it, against a synthesis server on 127.0.0.1: the files it
// writes are the ones the local `synth` writes, and every refusal of the server reaches the
// user.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/common/digest.hpp"
#include "tests/program.hpp"
#include "tests/support/fake_http_server.hpp"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> demo_models() {
  return {"--acoustic", (test_models_dir() / "acoustic.onnx").string(), "--vocoder",
          (test_models_dir() / "vocoder.onnx").string()};
}

std::string collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (!blank) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The synthesis server of these tests: a fake that answers POST /api/tts as the server does
// (body limit, bearer token, text check, then WAV or the karaoke answer), making its answers
// with the local `synth` on the demo models. The real `orvane server` can stand in its place:
// the tests use only url() and the token it was started with.
class TtsServer {
 public:
  explicit TtsServer(std::optional<std::string> token) : token_(std::move(token)) {}
  std::string url() const { return server_.base(); }

 private:
  FakeReply answer(const FakeRequest& request) {
    if (request.body.size() > 65536)
      return reply_with(413, "Failed to buffer the request body: length limit exceeded");
    const auto body = nlohmann::json::parse(request.body);
    if (token_ && request.header("Authorization") != "Bearer " + *token_)
      return reply_with(401, "Bearer token không hợp lệ");
    const std::string text = collapsed(body["text"].get<std::string>());
    if (text.empty()) return reply_with(422, "Nhập câu cần đọc");

    const fs::path dir = fresh_directory("tts-server-" + std::to_string(++count_));
    std::vector<std::string> args = {"synth", "--text", text, "--output", (dir / "a.wav").string(), "--srt",
                                     (dir / "a.srt").string(), "--vtt", (dir / "a.vtt").string(), "--vtt-karaoke",
                                     (dir / "a.k.vtt").string(), "--karaoke", (dir / "a.json").string(),
                                     "--speed", body["speed"].dump(), "--alpha", body["alpha"].dump(),
                                     "--max-chars", body["max_chars"].dump(), "--dialect",
                                     body["dialect"].get<std::string>()};
    if (body["fixed_pauses"].get<bool>()) args.push_back("--fixed-pauses");
    if (body["peak_normalize"].get<bool>()) args.push_back("--peak-normalize");
    const auto models = demo_models();
    args.insert(args.end(), models.begin(), models.end());
    auto synth = run_program(args);
    if (synth.status != 0) return reply_with(500, synth.err);
    const std::string wav = read_file(dir / "a.wav");
    if (!body.value("karaoke", false)) return reply_with(200, wav, {{"Content-Type", "audio/wav"}});
    const auto karaoke = nlohmann::ordered_json::parse(read_file(dir / "a.json"));
    nlohmann::ordered_json answer;
    answer["sample_rate"] = karaoke["sample_rate"];
    answer["duration_ms"] = karaoke["duration_ms"];
    answer["audio_base64"] = base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size()));
    answer["karaoke"] = karaoke;
    answer["srt"] = read_file(dir / "a.srt");
    answer["vtt"] = read_file(dir / "a.vtt");
    answer["vtt_karaoke"] = read_file(dir / "a.k.vtt");
    return reply_with(200, answer.dump(), {{"Content-Type", "application/json"}});
  }

  std::optional<std::string> token_;
  std::atomic<int> count_{0};
  FakeHttpServer server_{[this](const FakeRequest& request) { return answer(request); }};
};

const std::string kSentence = "Xin chào Việt Nam. Hôm nay trời đẹp.";

// The program as a client of the server: straight to 127.0.0.1, whatever proxy is set.
ProgramRun run_client(const std::vector<std::string>& args) {
  ProgramOptions options;
  options.unset = {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"};
  return run_program(args, options);
}

std::vector<std::string> outputs(const fs::path& dir, const std::string& stem) {
  return {"--output",      (dir / (stem + ".wav")).string(),   "--srt",     (dir / (stem + ".srt")).string(),
          "--vtt",         (dir / (stem + ".vtt")).string(),   "--vtt-karaoke", (dir / (stem + ".k.vtt")).string(),
          "--karaoke",     (dir / (stem + ".json")).string()};
}

std::vector<std::string> joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(SynthServer, WritesTheFilesTheLocalSynthWrites) {
  TtsServer server("s3cret");
  auto dir = fresh_directory("synth-server");
  const std::vector<std::string> options = {"--text", kSentence, "--speed", "1.2", "--dialect", "south"};
  auto local = run_program(joined(joined(joined({"synth"}, options), outputs(dir, "local")), demo_models()));
  ASSERT_EQ(local.status, 0) << local.err;
  // No local model is needed: the model options point nowhere.
  auto remote = run_client(joined(joined({"synth", "--server", server.url(), "--token", "s3cret", "--acoustic",
                                           "missing.onnx", "--obnd", "missing.obnd"},
                                          options),
                                   outputs(dir, "remote")));
  ASSERT_EQ(remote.status, 0) << remote.err;
  for (const std::string extension : {".wav", ".srt", ".vtt", ".k.vtt", ".json"}) {
    EXPECT_EQ(read_file(dir / ("remote" + extension)), read_file(dir / ("local" + extension))) << extension;
  }
  const auto document = nlohmann::json::parse(read_file(dir / "local.json"));
  EXPECT_EQ(remote.err, "server " + server.url() + ": wrote " + (dir / "remote.wav").string() + " (" +
                            document["duration_ms"].dump() + " ms, " + std::to_string(document["units"].size()) +
                            " units, " + std::to_string(document["lines"].size()) + " lines)\n");

  // Without subtitle files the WAV alone is asked for; the address is reported as given.
  auto plain = run_client({"synth", "--server", server.url() + "/", "--token", "s3cret", "--text", kSentence,
                            "--speed", "1.2", "--dialect", "south", "--output", (dir / "plain.wav").string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "server " + server.url() + "/: wrote " + (dir / "plain.wav").string() + "\n");
  EXPECT_EQ(read_file(dir / "plain.wav"), read_file(dir / "local.wav"));
}

TEST(SynthServer, EveryRefusalReachesTheUser) {
  TtsServer server("s3cret");
  auto dir = fresh_directory("synth-server-refusals");
  const std::string wav = (dir / "out.wav").string();
  const std::string srt = (dir / "out.srt").string();
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--text", kSentence}, "Error: POST /api/tts: http status: 401\n"},
      {{"--text", kSentence, "--token", "S3cret"}, "Error: POST /api/tts: http status: 401\n"},
      {{"--text", std::string(70000, 'a'), "--token", "s3cret"}, "Error: POST /api/tts: http status: 413\n"},
      {{"--text", " \t ", "--token", "s3cret", "--srt", srt}, "Error: POST /api/tts karaoke: http status: 422\n"},
      {{"--text", kSentence, "--token", "s3cret\nX-Injected: 1"},
       "Error: POST /api/tts: bad header: the value of Authorization holds a control character\n"},
  };
  for (const auto& [args, expected] : cases) {
    auto run = run_client(joined({"synth", "--server", server.url(), "--output", wav}, args));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, expected);
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

// A server that answers with what it should not: nothing is written, and a password in the
// address never shows in the report.
TEST(SynthServer, RefusesABrokenAnswerAndKeepsTheAddressPrivate) {
  FakeHttpServer liar([](const FakeRequest&) {
    return reply_with(200, R"({"sample_rate":24000,"duration_ms":1,"audio_base64":"UklGRg","karaoke":{"version":1,)"
                           R"("sample_rate":24000,"duration_ms":1,"units":[],"lines":[]},"srt":"","vtt":"","vtt_karaoke":""})");
  });
  auto dir = fresh_directory("synth-server-liar");
  auto run = run_client({"synth", "--server", liar.base(), "--text", "xin chào", "--output",
                          (dir / "out.wav").string(), "--karaoke", (dir / "out.json").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error: decode audio_base64: Invalid padding\n");
  EXPECT_TRUE(fs::is_empty(dir));

  std::uint16_t closed_port = 0;
  { closed_port = FakeHttpServer([](const FakeRequest&) { return FakeReply{}; }).port(); }
  const std::string addresses[] = {"http://user:pa55@127.0.0.1:" + std::to_string(closed_port),
                                   "gopher://user:pa55@127.0.0.1/"};
  for (const auto& address : addresses) {
    auto refused = run_client({"synth", "--server", address, "--text", "xin chào", "--output",
                                (dir / "out.wav").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.find("pa55"), std::string::npos) << refused.err;
    EXPECT_TRUE(refused.err.starts_with("Error: POST /api/tts: ")) << refused.err;
  }
}

}  // namespace
}  // namespace orvane::testing
