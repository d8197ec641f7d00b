// `synth --server` as a user runs it, against the real `orvane server` on 127.0.0.1: the files
// it writes are the ones the local `synth` writes, and every refusal of the server reaches
// the user.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include <chrono>

#include "core/domain/audio/wav.hpp"
#include "tests/http_client.hpp"
#include "tests/program.hpp"
#include "tests/support/fake_http_server.hpp"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// `orvane server` on the demo models (or the acoustic model given), API only.
class TtsServer {
 public:
  explicit TtsServer(std::vector<std::string> options, const fs::path& acoustic = test_models_dir() / "acoustic.onnx")
      : process_(joined({"--api-only", "--acoustic", acoustic.string(), "--vocoder",
                         (test_models_dir() / "vocoder.onnx").string()},
                        options)) {
    if (!process_.running()) throw std::runtime_error("server did not start: " + process_.output());
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(process_.port()); }
  std::string output() const { return process_.output(); }

 private:
  ServerProcess process_;
};

const std::string kSentence = "Xin chào Việt Nam. Hôm nay trời đẹp.";

// The program as a client of the server: straight to 127.0.0.1, whatever proxy is set.
ProgramRun run_client(const std::vector<std::string>& args) {
  ProgramOptions options;
  options.unset = {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"};
  return run_program(args, options);
}

void expect_same_files(const fs::path& dir) {
  for (const std::string extension : {".wav", ".srt", ".vtt", ".k.vtt", ".json"}) {
    EXPECT_EQ(read_file(dir / ("remote" + extension)), read_file(dir / ("local" + extension))) << extension;
  }
}

// Every reading option travels: the files are byte for byte those of the local `synth`.
TEST(SynthServer, WritesTheFilesTheLocalSynthWrites) {
  TtsServer server({"--token", "s3cret"});
  auto dir = fresh_directory("synth-server");
  write_file(dir / "overrides.json", R"({"HN": "hà nội"})");
  write_file(dir / "custom.json", R"({"trời": "giời"})");
  const std::vector<std::string> options = {
      "--text", "  Xin chào\tViệt Nam.\n HN có 104 người, trời đẹp.  ", "--speed", "1.2", "--alpha", "2",
      "--dialect", "south", "--max-chars", "60", "--fixed-pauses", "--peak-normalize", "--overrides",
      (dir / "overrides.json").string(), "--custom-reading", (dir / "custom.json").string()};
  auto local = run_program(joined(joined(joined({"synth"}, options), all_outputs(dir, "local")), demo_models()));
  ASSERT_EQ(local.status, 0) << local.err;
  // No local model is needed: the model options point nowhere.
  auto remote = run_client(joined(joined({"synth", "--server", server.url(), "--token", "s3cret", "--acoustic",
                                           "missing.onnx", "--obnd", "missing.obnd"},
                                          options),
                                   all_outputs(dir, "remote")));
  ASSERT_EQ(remote.status, 0) << remote.err;
  expect_same_files(dir);
  const auto document = nlohmann::json::parse(read_file(dir / "local.json"));
  EXPECT_EQ(remote.err, "server " + server.url() + ": wrote " + (dir / "remote.wav").string() + " (" +
                            document["duration_ms"].dump() + " ms, " + std::to_string(document["units"].size()) +
                            " units, " + std::to_string(document["lines"].size()) + " lines)\n");

  // Without subtitle files the WAV alone is asked for; the address is reported as given.
  auto plain = run_client(joined({"synth", "--server", server.url() + "/", "--token", "s3cret", "--output",
                                  (dir / "plain.wav").string()},
                                 options));
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "server " + server.url() + "/: wrote " + (dir / "plain.wav").string() + "\n");
  EXPECT_EQ(read_file(dir / "plain.wav"), read_file(dir / "local.wav"));
  EXPECT_EQ(server.output(), "");
}

// An answer too long to be read whole (about 5.6 MB of Base64) is read while it arrives, with
// the same files as the result.
TEST(SynthServer, ALongKaraokeAnswerGivesTheLocalFilesToo) {
  TtsServer server({});
  auto dir = fresh_directory("synth-server-long");
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Xin chào Việt Nam, hôm nay trời đẹp. ";
  auto local = run_program(joined(joined({"synth", "--text", text}, all_outputs(dir, "local")), demo_models()));
  ASSERT_EQ(local.status, 0) << local.err;
  auto remote = run_client(joined({"synth", "--server", server.url(), "--text", text}, all_outputs(dir, "remote")));
  ASSERT_EQ(remote.status, 0) << remote.err;
  ASSERT_GT(fs::file_size(dir / "remote.wav"), 3'495'253u * 3 / 4);
  expect_same_files(dir);
}

// Where the server reads a request otherwise than the local command line, the remote files
// are those of the local `synth` with the server's reading: speed, alpha and chunk size
// clamped to their ranges, and an unknown dialect read as north instead of refused.
TEST(SynthServer, TheServerClampsAndReadsAnUnknownDialectAsNorth) {
  TtsServer server({});
  auto dir = fresh_directory("synth-server-clamped");
  const std::string text = "Xin chào Việt Nam. Hôm nay có 104 người, trời đẹp lắm.";
  auto local = run_program(joined(joined({"synth", "--text", text, "--speed", "2", "--alpha", "3", "--max-chars", "50",
                                          "--dialect", "north"},
                                         all_outputs(dir, "local")),
                                  demo_models()));
  ASSERT_EQ(local.status, 0) << local.err;
  auto remote = run_client(joined({"synth", "--server", server.url(), "--text", text, "--speed", "3", "--alpha", "10",
                                   "--max-chars", "10", "--dialect", "west"},
                                  all_outputs(dir, "remote")));
  ASSERT_EQ(remote.status, 0) << remote.err;
  expect_same_files(dir);
}

// The text of every cue of an SRT or WebVTT file: the line after each timing line.
std::vector<std::string> cue_texts(const std::string& subtitles) {
  std::vector<std::string> texts;
  std::istringstream lines(subtitles);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" --> ") == std::string::npos) continue;
    std::getline(lines, line);
    texts.push_back(line);
  }
  return texts;
}

// A word read as several syllables is one unit, with the word as its text and the marks
// written after it, in every file and in the server's answer alike; what the user wrote twice
// stays twice, and table readings, numbers and syllables keep a unit each.
TEST(SynthServer, AWordReadAsSeveralSyllablesIsOneUnitLocallyAndFromTheServer) {
  TtsServer server({});
  auto dir = fresh_directory("synth-server-words");
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"Mã XYZ đây", {"Mã XYZ đây"}},                          // an acronym spelled
      {"Xem tivi mới", {"Xem tivi mới"}},                      // a loanword cut into syllables
      {"Chào computer, bạn.", {"Chào computer,", "bạn."}},     // marks after the word
      {"XYZ XYZ", {"XYZ XYZ"}},                                // written twice
      {"Cổng USB số 12", {"Cổng diu ét bi số mười hai"}},      // a table reading and a number
  };
  for (const auto& [text, lines] : cases) {
    const std::vector<std::string> options = {"--text", text};
    auto local = run_program(joined(joined(joined({"synth"}, options), all_outputs(dir, "local")), demo_models()));
    ASSERT_EQ(local.status, 0) << local.err;
    auto remote = run_client(joined(joined({"synth", "--server", server.url()}, options), all_outputs(dir, "remote")));
    ASSERT_EQ(remote.status, 0) << remote.err;
    expect_same_files(dir);

    EXPECT_EQ(cue_texts(read_file(dir / "local.srt")), lines) << text;
    EXPECT_EQ(cue_texts(read_file(dir / "local.vtt")), lines) << text;
    std::vector<std::string> karaoke_lines;
    std::size_t timestamps = 0;
    for (const std::string& cue : cue_texts(read_file(dir / "local.k.vtt"))) {
      timestamps += static_cast<std::size_t>(std::count(cue.begin(), cue.end(), '<'));
      karaoke_lines.push_back(std::regex_replace(cue, std::regex("<[0-9:.]+>"), ""));
    }
    EXPECT_EQ(karaoke_lines, lines) << text;
    std::string words;
    for (const auto& line : lines) words += (words.empty() ? "" : " ") + line;
    std::string units;
    const auto document = nlohmann::json::parse(read_file(dir / "local.json"));
    for (const auto& unit : document["units"]) {
      units += (units.empty() ? "" : " ") + unit["text"].get<std::string>() + unit.value("punctuation", "");
      EXPECT_LT(unit["start_ms"], unit["end_ms"]) << text;
    }
    EXPECT_EQ(units, words);
    EXPECT_EQ(timestamps, document["units"].size()) << text;
  }
}

TEST(SynthServer, EveryRefusalReachesTheUser) {
  TtsServer server({"--token", "s3cret", "--max-chars", "100"});
  TtsServer untimed({}, test_models_dir() / "no_timings/acoustic.onnx");
  auto dir = fresh_directory("synth-server-refusals");
  const std::string wav = (dir / "out.wav").string();
  const std::string srt = (dir / "out.srt").string();
  const std::string url = server.url();
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{url, "--text", kSentence}, "Error: POST /api/tts: http status: 401\n"},
      {{url, "--text", kSentence, "--token", "S3cret"}, "Error: POST /api/tts: http status: 401\n"},
      {{url, "--text", kSentence, "--srt", srt}, "Error: POST /api/tts karaoke: http status: 401\n"},
      {{url, "--text", std::string(120000, 'a'), "--token", "s3cret"}, "Error: POST /api/tts: http status: 413\n"},
      {{url, "--text", std::string(120000, 'a'), "--srt", srt}, "Error: POST /api/tts karaoke: http status: 413\n"},
      {{url, "--text", " \t ", "--token", "s3cret", "--srt", srt}, "Error: POST /api/tts karaoke: http status: 422\n"},
      {{url, "--text", std::string(101, 'a'), "--token", "s3cret"}, "Error: POST /api/tts: http status: 422\n"},
      {{url, "--text", "12 + 3 = 15", "--token", "s3cret"}, "Error: POST /api/tts: http status: 422\n"},
      {{untimed.url(), "--text", kSentence, "--srt", srt}, "Error: POST /api/tts karaoke: http status: 422\n"},
      {{url, "--text", kSentence, "--token", "s3cret\nX-Injected: 1"},
       "Error: POST /api/tts: bad header: the value of Authorization holds a control character\n"},
  };
  for (const auto& [args, expected] : cases) {
    auto run = run_client(joined({"synth", "--output", wav, "--server"}, args));
    EXPECT_EQ(run.status, 1) << args[2].substr(0, 20);
    EXPECT_EQ(run.err, expected) << args[2].substr(0, 20);
  }
  EXPECT_TRUE(fs::is_empty(dir));
  EXPECT_EQ(server.output(), "");
}

// An answer past the client's 10 MiB cap, as the karaoke answer of a text near the server's
// own limit can be, ends with what the user can do about it; nothing is written.
TEST(SynthServer, AnAnswerPastTheCapSaysWhatToDo) {
  const std::string audio(11u << 20, 'A');
  FakeHttpServer server([&](const FakeRequest& request) {
    if (request.body.find("\"karaoke\": true") == std::string::npos) return reply_with(200, audio);
    return reply_with(200, R"({"sample_rate":24000,"duration_ms":1,"audio_base64":")" + audio + "\"}");
  });
  auto dir = fresh_directory("synth-server-over-cap");
  const std::string over_cap = "the response body is larger than request limit: 10485760";
  auto plain = run_client({"synth", "--server", server.base(), "--text", "xin chào", "--output",
                           (dir / "out.wav").string()});
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.err, "Error: câu trả lời của server vượt giới hạn 10 MiB của client: hãy gửi văn bản ngắn hơn\n\n"
                       "Caused by:\n    read /api/tts: " + over_cap + "\n");
  auto karaoke = run_client({"synth", "--server", server.base(), "--text", "xin chào", "--output",
                             (dir / "out.wav").string(), "--vtt", (dir / "out.vtt").string()});
  EXPECT_EQ(karaoke.status, 1);
  EXPECT_EQ(karaoke.err,
            "Error: câu trả lời karaoke của server vượt giới hạn 10 MiB của client: hãy gửi văn bản ngắn hơn, hoặc bỏ "
            "--srt, --vtt, --vtt-karaoke và --karaoke để chỉ nhận WAV\n\nCaused by:\n    parse /api/tts karaoke: json: " +
                over_cap + " at line 1 column 10485760\n");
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

// Only a WAV answer is written, and an earlier file stays as it was otherwise; a redirect
// keeps the POST. A password in the address is never shown, yet still goes to the server.
TEST(SynthServer, WritesOnlyAWavAnswerAndNeverShowsThePassword) {
  const std::vector<std::uint8_t> silence = audio::encode_wav_pcm16({}, 24000).value();
  const std::string wav(silence.begin(), silence.end());
  FakeHttpServer server([&](const FakeRequest& request) {
    if (request.target == "/empty/api/tts") return reply_with(200);
    if (request.target == "/page/api/tts")
      return reply_with(200, "<html><body>Bad gateway</body></html>", {{"Content-Type", "text/html; charset=utf-8"}});
    if (request.target == "/moved/api/tts") return redirect_to("/list");
    if (request.target == "/list") return reply_with(200, "[]", {{"Content-Type", "application/json"}});
    if (request.target == "/wav-moved/api/tts") return redirect_to("/wav");
    return reply_with(200, wav, {{"Content-Type", "audio/wav"}});
  });
  auto dir = fresh_directory("synth-server-not-wav");
  const fs::path out = dir / "out.wav";
  write_file(out, "earlier");
  const std::string not_wav = "Error: read /api/tts: câu trả lời không phải WAV (no RIFF/WAVE header): ";
  const std::pair<std::string, std::string> refused[] = {
      {"/empty", not_wav + "không có byte nào\n"},
      {"/page", not_wav + R"(Content-Type "text/html; charset=utf-8", 16 byte đầu "<html><body>Bad ")" + "\n"},
      {"/moved", not_wav + R"(Content-Type "application/json", 2 byte đầu "[]")" + "\n"},
  };
  for (const auto& [path, expected] : refused) {
    auto run = run_client({"synth", "--server", server.base() + path, "--text", "xin chào", "--output", out.string()});
    EXPECT_EQ(run.status, 1) << path;
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(read_file(out), "earlier") << path;
  }
  EXPECT_EQ(server.requests().back().method, "POST");

  const std::string authority = "127.0.0.1:" + std::to_string(server.port());
  auto run = run_client({"synth", "--server", "http://user:secret@" + authority + "/wav-moved", "--text", "xin chào",
                         "--output", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "server http://user:***@" + authority + "/wav-moved: wrote " + out.string() + "\n");
  EXPECT_EQ(read_file(out), wav);
  const auto requests = server.requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[requests.size() - 2].header("Authorization"), "Basic dXNlcjpzZWNyZXQ=");  // user:secret
  EXPECT_EQ(requests.back().target, "/wav");
  EXPECT_EQ(requests.back().method, "POST");
  EXPECT_EQ(requests.back().body, requests[requests.size() - 2].body);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A server that begins its answer and then falls silent ends the call at the bound (two
// seconds in the test program), a second late at most; nothing is written. A redirect whose
// body never comes and an interim answer have begun the answer as much as a status of 200.
TEST(SynthServer, AnAnswerThatStallsEndsAtTheBound) {
  FakeHttpServer server([](const FakeRequest& request) {
    if (request.target == "/redirect/api/tts") return redirect_then_silence("/moved/api/tts");
    if (request.target == "/interim/api/tts") return FakeReply{.silent = true, .interim = 102};
    if (request.target == "/moved/api/tts") return FakeReply{.silent = true};
    return stalled_after(100, 200, std::string(1000, 'w'));
  });
  auto dir = fresh_directory("synth-server-stall");
  ProgramOptions options;
  options.program = ORVANE_TEST_HUB_PROGRAM;
  options.environment = {{"ORVANE_TEST_WAIT_SECONDS", "2"}};
  options.unset = {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"};
  const std::string stalled = "không nhận được dữ liệu từ 127.0.0.1:" + std::to_string(server.port()) + " trong 2 s\n";
  const std::pair<std::string, std::string> cases[] = {
      {"", "Error: read /api/tts: " + stalled},
      {"/redirect", "Error: POST /api/tts: " + stalled},
      {"/interim", "Error: POST /api/tts: " + stalled},
  };
  for (const auto& [path, expected] : cases) {
    const auto start = std::chrono::steady_clock::now();
    auto run = run_program({"synth", "--server", server.base() + path, "--text", "xin chào", "--output",
                            (dir / "out.wav").string()},
                           options);
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_EQ(run.status, 1) << path;
    EXPECT_EQ(run.err, expected);
    // The second late is counted from the request's arrival: starting the program on a busy
    // machine is no part of it.
    EXPECT_GE(ended - start, std::chrono::seconds(2)) << path;
    const auto requests = server.requests();
    ASSERT_FALSE(requests.empty()) << path;
    EXPECT_LT(ended - requests.back().received, std::chrono::seconds(3)) << path;
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

// A server that sends its head a byte every 150 ms is cut once the head has taken longer
// than its bound (two seconds in the test program) since its status line, and the message
// says so; nothing is written.
TEST(SynthServer, AHeadThatDribblesEndsAtTheBoundForTheHead) {
  FakeReply dribbled = reply_with(200, "never read");
  dribbled.head_pace = std::chrono::milliseconds(150);
  FakeHttpServer server([&](const FakeRequest&) { return dribbled; });
  auto dir = fresh_directory("synth-server-head");
  ProgramOptions options;
  options.program = ORVANE_TEST_HUB_PROGRAM;
  options.environment = {{"ORVANE_TEST_WAIT_SECONDS", "2"}};
  options.unset = {"ALL_PROXY", "all_proxy", "HTTPS_PROXY", "https_proxy", "HTTP_PROXY", "http_proxy"};
  const std::string cut =
      "không nhận đủ phần đầu (header) của câu trả lời từ 127.0.0.1:" + std::to_string(server.port()) + " trong 2 s\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "Error: POST /api/tts: " + cut},
      {{"--srt", (dir / "out.srt").string()}, "Error: POST /api/tts karaoke: " + cut},
  };
  for (const auto& [more, expected] : cases) {
    const auto start = std::chrono::steady_clock::now();
    auto run = run_program(
        joined({"synth", "--server", server.base(), "--text", "xin chào", "--output", (dir / "out.wav").string()}, more),
        options);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, expected);
    EXPECT_GE(took, std::chrono::milliseconds(4500));
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace orvane::testing
