// POST /api/tts/stream as a client reads it from `orvane server`: the NDJSON lines in their
// order and forms, their audio equal to the blocking synthesis, their units equal to the
// local karaoke, and a client that leaves stopping the synthesis.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <regex>

#include <nlohmann/json.hpp>

#include "tests/http_client.hpp"
#include "tests/program.hpp"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> model_args(const fs::path& acoustic = test_models_dir() / "acoustic.onnx") {
  return {"--api-only", "--acoustic", acoustic.string(), "--vocoder", (test_models_dir() / "vocoder.onnx").string()};
}

std::string base64_decode(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    bits = (bits << 6) | static_cast<std::uint32_t>(alphabet.find(c));
    if ((count += 6) >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

// Every line of a stream, read as it comes; `prepare` sets the connection up once the
// request is sent.
std::vector<std::string> stream_lines(std::uint16_t port, const std::string& body,
                                      const std::function<void(HttpConnection&)>& prepare = {}) {
  HttpConnection connection(port);
  connection.send(request_text("POST", "/api/tts/stream", {"Content-Type: application/json"}, body));
  if (prepare) prepare(connection);
  auto head = connection.read_reply(true);
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-type"), "application/x-ndjson");
  EXPECT_EQ(head.header("cache-control"), "no-store");
  EXPECT_EQ(head.header("transfer-encoding"), "chunked");
  std::vector<std::string> lines;
  for (std::string line; !(line = connection.read_body_line()).empty();) lines.push_back(line);
  return lines;
}

TEST(ServerStream, LinesCarryTheBlockingAudioAndTheLocalUnitsInOrder) {
  ServerProcess server(model_args());
  ASSERT_TRUE(server.running()) << server.output();
  // "tivi" is read as two syllables and timed as one word.
  const std::string text = "Xin chào Việt Nam. Hôm nay trời đẹp, chúng ta xem tivi nhé. Ngày mai trời mưa.";
  const nlohmann::json request{{"text", text}, {"max_chars", 50}, {"resolve_oov", true}, {"karaoke", true}};
  auto lines = stream_lines(server.port(), request.dump());
  ASSERT_GE(lines.size(), 3u);

  std::string pcm;
  nlohmann::json units = nlohmann::json::array();
  std::size_t units_lines = 0;
  bool audio_since_units = true;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    ASSERT_EQ(lines[i].back(), '\n');
    auto event = nlohmann::json::parse(lines[i]);
    if (event["type"] == "units") {
      EXPECT_TRUE(audio_since_units) << "two units lines without audio between them";
      audio_since_units = false;
      ++units_lines;
      for (auto& unit : event["units"]) units.push_back(unit);
    } else {
      ASSERT_EQ(event["type"], "audio");
      EXPECT_EQ(lines[i].find("{\"pcm_base64\":\""), 0u);
      EXPECT_NE(lines[i].find("\",\"sample_rate\":24000,\"type\":\"audio\"}\n"), std::string::npos);
      audio_since_units = true;
      pcm += base64_decode(event["pcm_base64"]);
    }
  }
  EXPECT_GE(units_lines, 2u) << "several chunks";
  const auto done = nlohmann::json::parse(lines.back());
  EXPECT_TRUE(std::regex_match(lines.back(), std::regex("\\{\"cancelled\":false,\"chunks\":[0-9]+,\"sample_rate\":"
                                                       "24000,\"samples\":[0-9]+,\"type\":\"done\"\\}\n")))
      << lines.back();
  EXPECT_EQ(done["type"], "done");
  EXPECT_EQ(done["samples"].get<std::size_t>() * 2, pcm.size());
  EXPECT_EQ(done["sample_rate"], 24000);

  // The blocking synthesis of the same request: the same samples.
  auto wav = post_json(server.port(), "/api/tts",
                       nlohmann::json{{"text", text}, {"max_chars", 50}, {"resolve_oov", true}}.dump());
  ASSERT_EQ(wav.status, 200);
  EXPECT_TRUE(wav.body.substr(44) == pcm) << "stream and blocking audio differ";

  // The local synthesis' karaoke units.
  auto dir = fresh_directory("stream-local");
  auto run = run_program({"synth", "--text", text, "--max-chars", "50", "--output", (dir / "a.wav").string(),
                          "--karaoke", (dir / "a.json").string(), "--acoustic",
                          (test_models_dir() / "acoustic.onnx").string(), "--vocoder",
                          (test_models_dir() / "vocoder.onnx").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(units, nlohmann::json::parse(read_file(dir / "a.json"))["units"]);
  EXPECT_EQ(std::ranges::count_if(units, [](const auto& unit) { return unit["text"] == "tivi"; }), 1);
}

TEST(ServerStream, RefusalLinesAndModelsWithoutTimings) {
  ServerProcess server(model_args());
  ASSERT_TRUE(server.running()) << server.output();
  auto refused = stream_lines(server.port(), R"({"text": "Xin chào", "peak_normalize": true})");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0], "{\"message\":\"peak_normalize chưa hỗ trợ streaming\",\"type\":\"error\"}\n");
  // The checks of the synthesis routes answer before any stream.
  auto empty = post_json(server.port(), "/api/tts/stream", R"({"text": "  "})");
  EXPECT_EQ(empty.status, 422);
  EXPECT_EQ(empty.body, "Nhập câu cần đọc");

  ServerProcess untimed(model_args(test_models_dir() / "no_timings/acoustic.onnx"));
  ASSERT_TRUE(untimed.running()) << untimed.output();
  auto lines = stream_lines(untimed.port(), R"({"text": "Xin chào Việt Nam."})");
  ASSERT_GE(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_EQ(line.find("\"type\":\"units\""), std::string::npos);
  EXPECT_NE(lines.back().find("\"type\":\"done\""), std::string::npos);
}

TEST(ServerStream, AClientThatLeavesStopsTheSynthesisWithinAChunk) {
  ServerProcess server(model_args());
  ASSERT_TRUE(server.running()) << server.output();
  std::string text;
  while (text.size() < 2800) text += "Hôm nay trời đẹp, chúng ta đi chơi nhé. ";
  const std::string body = nlohmann::json{{"text", text}, {"max_chars", 50}}.dump();

  auto start = std::chrono::steady_clock::now();
  auto whole = stream_lines(server.port(), body);
  const auto whole_time = std::chrono::steady_clock::now() - start;
  ASSERT_GT(whole.size(), 40u);

  {
    HttpConnection leaving(server.port());
    leaving.send(request_text("POST", "/api/tts/stream", {"Content-Type: application/json"}, body));
    leaving.read_reply(true);
    std::string line;
    do line = leaving.read_body_line();
    while (line.find("\"type\":\"audio\"") == std::string::npos);
  }
  // The next synthesis waits for the engine lock: the abandoned stream must give it up
  // after its chunk in progress, long before the whole text.
  start = std::chrono::steady_clock::now();
  auto next = post_json(server.port(), "/api/tts", R"({"text": "chào"})");
  EXPECT_EQ(next.status, 200);
  EXPECT_LT(std::chrono::steady_clock::now() - start, whole_time / 3);
  EXPECT_EQ(server.output(), "");
}

std::string sentences(std::size_t characters) {
  std::string text;
  while (text.size() < characters) text += "Hôm nay trời đẹp, chúng ta đi chơi nhé. ";
  return text;
}

// The stream's last line is its done line, and the audio lines carry all its samples.
void expect_complete(const std::vector<std::string>& lines) {
  ASSERT_GE(lines.size(), 2u);
  std::size_t pcm_bytes = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    auto event = nlohmann::json::parse(lines[i]);
    if (event["type"] == "audio") pcm_bytes += base64_decode(event["pcm_base64"]).size();
  }
  auto done = nlohmann::json::parse(lines.back());
  ASSERT_EQ(done["type"], "done") << lines.back();
  EXPECT_EQ(done["cancelled"], false);
  EXPECT_EQ(done["samples"].get<std::size_t>() * 2, pcm_bytes);
}

// A client that reads slowly but steadily keeps its stream to the end: every write that
// makes progress has its own bound.
TEST(ServerStream, ASlowButSteadyReaderGetsTheWholeStream) {
  ServerProcess server(model_args());
  ASSERT_TRUE(server.running()) << server.output();
  const std::string body = nlohmann::json{{"text", sentences(500)}}.dump();
  const auto start = std::chrono::steady_clock::now();
  auto lines = stream_lines(server.port(), body, [](HttpConnection& connection) {
    connection.shrink_receive_buffer(65536);
    connection.throttle(65536, 100ms);
  });
  expect_complete(lines);
  EXPECT_GT(std::chrono::steady_clock::now() - start, 1s) << "the reader was not slow";
}

// With the default bounds and the kernel's own buffer sizes: a client that takes nothing for
// longer than a stream's line bound (30 s), longer than a whole answer's write bound too, and
// then reads again gets every line made before the stream ended, the stall line and the
// body's end, and its connection goes on. Minutes of audio: far more lines than the kernel's
// buffers and the channel hold, so that the synthesis waits for the client.
TEST(ServerStream, AClientThatPausesPastTheBoundGetsTheStallLineWhenItReadsAgain) {
  ServerProcess server(joined(model_args(), {"--max-chars", "20000"}));
  ASSERT_TRUE(server.running()) << server.output();
  HttpConnection pausing(server.port());
  pausing.send(request_text("POST", "/api/tts/stream", {"Content-Type: application/json"},
                            nlohmann::json{{"text", sentences(12000)}}.dump()));
  std::this_thread::sleep_for(40s);
  ASSERT_EQ(pausing.read_reply(true).status, 200);
  std::vector<std::string> lines;
  for (std::string line; !(line = pausing.read_body_line()).empty();) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(),
            "{\"message\":\"Máy chủ đã dừng luồng vì client không nhận dữ liệu nào trong 30 giây\",\"type\":\"error\"}\n");
  std::size_t audio_lines = 0;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const auto event = nlohmann::json::parse(lines[i]);
    ASSERT_TRUE(event["type"] == "units" || event["type"] == "audio") << lines[i].substr(0, 80);
    audio_lines += event["type"] == "audio";
  }
  EXPECT_GT(audio_lines, 4u);
  pausing.send(request_text("GET", "/api/config"));
  EXPECT_EQ(pausing.read_reply().status, 200);
}

// The end of the client's input is no sign that it left: a client that shuts its sending
// side after the request still reads its whole stream.
TEST(ServerStream, AClientThatHalfClosesGetsItsStream) {
  ServerProcess server(model_args());
  ASSERT_TRUE(server.running()) << server.output();
  const std::string body = nlohmann::json{{"text", sentences(400)}, {"max_chars", 100}}.dump();
  expect_complete(stream_lines(server.port(), body, [](HttpConnection& connection) { connection.shutdown_sending(); }));
}

// HTTP/1.0 has no chunked transfer: the body ends when the connection closes, right after
// the stream's last line, whether the client asked to keep the connection or not.
TEST(ServerStream, AnHttp10StreamEndsWithItsConnection) {
  ServerProcess server(model_args());
  ASSERT_TRUE(server.running()) << server.output();
  const std::string body = R"({"text": "Xin chào Việt Nam."})";
  for (const std::string keep : {"Connection: keep-alive\r\n", ""}) {
    HttpConnection connection(server.port());
    connection.send("POST /api/tts/stream HTTP/1.0\r\n" + keep +
                    "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                    body);
    auto head = connection.read_reply(true);
    EXPECT_EQ(head.status, 200);
    EXPECT_FALSE(head.has_header("transfer-encoding"));
    EXPECT_FALSE(head.has_header("content-length"));
    auto rest = connection.rest_until_closed(10s);
    ASSERT_TRUE(rest) << "the body did not end " << keep;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < rest->size();) {
      const std::size_t end = rest->find('\n', at);
      ASSERT_NE(end, std::string::npos);
      lines.push_back(rest->substr(at, end + 1 - at));
      at = end + 1;
    }
    expect_complete(lines);
  }
}

}  // namespace
}  // namespace orvane::testing
