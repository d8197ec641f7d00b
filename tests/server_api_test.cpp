// The HTTP server as a client meets it: `orvane server` started on 127.0.0.1, talked to over
// real sockets. Refusals in their order, answers equal to what the local `synth` writes,
// the router's and the layers' answers, static files, limits and slow clients.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/http_client.hpp"
#include "tests/program.hpp"
#include "tests/support/process_memory.hpp"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSentence = "Xin chào Việt Nam. Hôm nay trời đẹp, chúng ta đi chơi nhé.";

std::string chunked(const std::vector<std::string>& pieces) {
  std::string body;
  for (const auto& piece : pieces) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    body += size + piece + "\r\n";
  }
  return body + "0\r\n\r\n";
}

TEST(ServerApi, RefusalsComeInTheirOrderWithTheirTexts) {
  ServerProcess server(joined({"--token", "t0k", "--max-chars", "20", "--api-only"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  const std::string good = "Authorization: Bearer t0k";
  const std::string wrong = "Authorization: Bearer nope";
  struct Case {
    std::vector<std::string> headers;
    std::string body;
    unsigned status;
    std::string text;  // the whole body, or its start when it ends in "…"
  };
  const std::string too_big(65537, ' ');
  const Case cases[] = {
      {{wrong}, "{\"text\": 1}", 415, "Expected request with `Content-Type: application/json`"},
      {{"Content-Type: text/plain", wrong}, "{\"text\": \"a\"}", 415,
       "Expected request with `Content-Type: application/json`"},
      {{"Content-Type: application/json", wrong}, too_big, 413,
       "Failed to buffer the request body: length limit exceeded"},
      {{"Content-Type: application/json", wrong}, "{\"text\": ", 400,
       "Failed to parse the request body as JSON: EOF while parsing a value at line 1 column 9"},
      {{"Content-Type: application/json", wrong}, "{\"speed\": 1}", 422,
       "Failed to deserialize the JSON body into the target type: missing field `text` at line 1 column 12"},
      // A text that is no JSON is 400 even where a value before its fault does not fit.
      {{"Content-Type: application/json", wrong}, "{\"text\": 5} x", 400,
       "Failed to parse the request body as JSON: trailing characters at line 1 column 13"},
      {{"Content-Type: application/json", wrong}, "{\"text\": 5, \"speed\": }", 400,
       "Failed to parse the request body as JSON: expected value at line 1 column 22"},
      {{"Content-Type: application/json", wrong}, "{\"text\": \"xin chào\"}", 401, "Bearer token không hợp lệ"},
      {{"Content-Type: application/json"}, "{\"text\": \"xin chào\"}", 401, "Bearer token không hợp lệ"},
      {{"Content-Type: application/json", good}, "{\"text\": \" \\n\\t \"}", 422, "Nhập câu cần đọc"},
      {{"Content-Type: application/json", good}, "{\"text\": \"một hai ba bốn năm sáu bảy\"}", 422, "Tối đa 20 ký tự"},
      {{"Content-Type: application/json", good}, "{\"text\": \"12 + 3 = 15\"}", 422, "Cần ít nhất một chữ cái"},
  };
  for (const char* route : {"/api/tts"}) {
    for (const auto& c : cases) {
      auto reply = http_exchange(server.port(), "POST", route, c.headers, c.body);
      EXPECT_EQ(reply.status, c.status) << c.body.substr(0, 40);
      EXPECT_EQ(reply.body, c.text);
      EXPECT_EQ(reply.header("content-type"), "text/plain; charset=utf-8");
    }
  }
  // The same limit with chunked transfer: refused once the body passes it.
  HttpConnection connection(server.port());
  connection.send("POST /api/tts HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                  "Transfer-Encoding: chunked\r\n\r\n" +
                  chunked({std::string(40000, ' '), std::string(25537, ' '), "{}"}));
  auto reply = connection.read_reply();
  EXPECT_EQ(reply.status, 413);
  EXPECT_EQ(reply.body, "Failed to buffer the request body: length limit exceeded");
  // The bearer token appears in no answer and no log line.
  EXPECT_EQ(server.output().find("t0k"), std::string::npos);
}

// A client that sends the whole of a body over the limit before it reads still gets the 413:
// the server reads and drops the rest (up to a megabyte) instead of resetting the connection
// under it. One that keeps pushing is cut off after that megabyte, not after gigabytes.
TEST(ServerApi, AClientThatSendsAllOfATooLargeBodyStillReadsTheRefusal) {
  ServerProcess server(joined({"--api-only"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  for (const std::string type : {"application/json", "text/plain"}) {
    HttpConnection connection(server.port());
    ASSERT_TRUE(connection.send(request_text("POST", "/api/tts", {"Content-Type: " + type}, std::string(1000000, ' '))));
    auto reply = connection.read_reply();
    EXPECT_EQ(reply.status, type == "text/plain" ? 415 : 413);
    EXPECT_TRUE(connection.closed_by_server(5s));
  }

  HttpConnection pushing(server.port());
  ASSERT_TRUE(pushing.send("POST /api/tts HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                           "Content-Length: 1073741824\r\n\r\n"));
  EXPECT_EQ(pushing.read_reply().status, 413);
  const std::string piece(1 << 20, ' ');
  std::size_t pushed = 0;
  const auto start = std::chrono::steady_clock::now();
  while (pushed < (1u << 30) && pushing.send(piece)) pushed += piece.size();
  EXPECT_LT(pushed, 64u << 20) << "the server went on reading";
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
}

// RFC 9112 section 6: a request whose body length is in doubt is answered 400 and its
// connection closed, so bytes behind it are never read as a request of their own.
TEST(ServerApi, ARequestWhoseBodyLengthIsInDoubtGetsOne400AndAClose) {
  ServerProcess server(joined({"--api-only"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  const std::string body = "{\"text\": \"chào\"}";
  const std::string length = "Content-Length: " + std::to_string(body.size());
  const std::string smuggled = "GET /api/config HTTP/1.1\r\nHost: x\r\n\r\n";
  const std::vector<std::vector<std::string>> heads = {
      {"Transfer-Encoding: gzip"},
      {"Transfer-Encoding: chunked, gzip"},
      {"Transfer-Encoding: gzip, chunked"},
      {"Transfer-Encoding: gzip", "Transfer-Encoding: chunked"},
      {"Transfer-Encoding: gzip", length},
      {length, "Transfer-Encoding: chunked"},
      {"Transfer-Encoding: chunked", length},
      {length, length},
      {"Content-Length: " + std::to_string(body.size()) + ", " + std::to_string(body.size())},
      {length, "Content-Length: 3"},
  };
  for (const std::string version : {"1.1", "1.0"}) {
    for (const auto& head : heads) {
      std::string request = "POST /api/tts HTTP/" + version + "\r\nHost: x\r\nContent-Type: application/json\r\n";
      for (const auto& line : head) request += line + "\r\n";
      HttpConnection connection(server.port());
      connection.send(request + "\r\n" + body + smuggled);
      const std::string shown = version + " " + head.front() + (head.size() > 1 ? " + " + head.back() : "");
      EXPECT_EQ(connection.read_reply().status, 400) << shown;
      EXPECT_EQ(connection.rest_until_closed(5s), std::string()) << shown;
    }
  }
  // Chunked alone, in HTTP/1.0, is in doubt too.
  HttpConnection old(server.port());
  old.send("POST /api/tts HTTP/1.0\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
           chunked({body}) + smuggled);
  EXPECT_EQ(old.read_reply().status, 400);
  EXPECT_EQ(old.rest_until_closed(5s), std::string());
  // Chunked alone in HTTP/1.1 is the one coding taken.
  HttpConnection fine(server.port());
  fine.send("POST /api/tts HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" +
            chunked({body}) + smuggled);
  EXPECT_EQ(fine.read_reply().status, 200);
  EXPECT_EQ(fine.read_reply().status, 200);
}

// RFC 9112 section 3.2: an HTTP/1.1 request without Host, or a request with two, gets one
// 400 and a close; an HTTP/1.0 request may leave its host out.
TEST(ServerApi, ARequestThatDoesNotNameItsHostOnceGetsOne400AndAClose) {
  ServerProcess server(joined({"--api-only"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  const std::string next = "GET /api/config HTTP/1.1\r\nHost: x\r\n\r\n";
  for (const std::string head : {"GET /api/config HTTP/1.1\r\n\r\n",
                                 "GET /api/config HTTP/1.1\r\nHost: x\r\nHost: y\r\n\r\n",
                                 "GET /api/config HTTP/1.1\r\nHost: x\r\nHost: x\r\n\r\n",
                                 "GET /api/config HTTP/1.0\r\nHost: x\r\nHost: y\r\n\r\n"}) {
    HttpConnection connection(server.port());
    connection.send(head + next);
    EXPECT_EQ(connection.read_reply().status, 400) << head;
    EXPECT_EQ(connection.rest_until_closed(5s), std::string()) << head;
  }
  HttpConnection old(server.port());
  old.send("GET /api/config HTTP/1.0\r\n\r\n");
  EXPECT_EQ(old.read_reply().status, 200);
}

// RFC 9110 section 7.2 and RFC 3986 section 3.2.2: a Host value that is no host (a
// registered name or IPv4 address, or an IP literal in brackets) with optional port digits
// gets the 400 and the close of a missing or doubled Host, whatever the version; an empty one,
// which a client sends for a target without authority, passes.
TEST(ServerApi, AHostThatIsNoHostAndPortGetsOne400AndAClose) {
  ServerProcess server(joined({"--api-only"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  const std::string next = "GET /api/config HTTP/1.1\r\nHost: x\r\n\r\n";
  const auto first_status = [&](const std::string& version, const std::string& host, bool closed) {
    HttpConnection connection(server.port());
    connection.send("GET /api/config HTTP/" + version + "\r\nHost: " + host + "\r\n\r\n" + next);
    const int status = connection.read_reply().status;
    if (closed) {
      EXPECT_EQ(connection.rest_until_closed(5s), std::string()) << host;
    }
    return status;
  };
  for (const std::string host :
       {"a b@c", "user@example.com", "example.com/path", "exa mple.com", "ví-dụ.vn", "a\"b", "ex%zzample", "ex%2",
        "example.com:80:90", "example.com:8o", "::1", "[::1", "[::1]x", "[::1]:8x", "[::g]", "[1:2:3:4:5:6:7:8:9]",
        "[1::2::3]", "[1:2:3:4:5:6:7::8]", "[::1.2.3.256]", "[1.2.3.4::]", "[::1%25eth0]", "[v.x]", "[127.0.0.1]"}) {
    EXPECT_EQ(first_status("1.1", host, true), 400) << host;
    EXPECT_EQ(first_status("1.0", host, true), 400) << host;
  }
  for (const std::string host :
       {"", "localhost", "127.0.0.1:8000", "example.com:", "xn--vd-fka.vn", "a%20b", "host_name.example",
        "!$&'()*+,;=~", "999.1.1.1", "[::]", "[::1]", "[::1]:8000", "[::1]:", "[2001:db8::ff00:42:8329]", "[1:2:3:4:5:6:7:8]",
        "[1:2:3:4:5:6:7::]", "[::ffff:192.0.2.1]", "[1:2:3:4:5:6:1.2.3.4]", "[v1.fe:80]"})
    EXPECT_EQ(first_status("1.1", host, false), 200) << host;
}

// A body that no route reads is not read: the answer comes at once and closes the
// connection, and what the client still pushes is dropped up to a megabyte, not to its end.
TEST(ServerApi, ABodyNoRouteReadsIsCutOffByBytes) {
  auto dir = fresh_directory("server-unread-body");
  write_file(dir / "index.html", "web");
  ServerProcess server(joined({"--web-dir", dir.string(), "--cors"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  const std::string megabyte(1 << 20, ' ');
  char chunk_size[32];
  std::snprintf(chunk_size, sizeof chunk_size, "%zx\r\n", megabyte.size());
  const std::string chunk = chunk_size + megabyte + "\r\n";
  struct Case {
    std::string head;
    int status;
    const std::string& piece;
  };
  const Case cases[] = {
      {"POST /healthz HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n", 405, megabyte},
      {"GET /nowhere.html HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n", 404, megabyte},
      {"OPTIONS /api/tts HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", 405, chunk},
      {"OPTIONS /api/tts HTTP/1.1\r\nHost: x\r\nOrigin: http://elsewhere\r\nAccess-Control-Request-Method: POST\r\n"
       "Transfer-Encoding: chunked\r\n\r\n",
       200, chunk},
  };
  for (const auto& c : cases) {
    HttpConnection pushing(server.port());
    ASSERT_TRUE(pushing.send(c.head));
    const auto reply = pushing.read_reply(false, 5s);
    EXPECT_EQ(reply.status, c.status) << c.head;
    EXPECT_EQ(reply.header("connection"), "close") << c.head;
    std::size_t pushed = 0;
    const auto start = std::chrono::steady_clock::now();
    while (pushed < (1u << 30) && pushing.send(c.piece)) pushed += c.piece.size();
    EXPECT_LT(pushed, 64u << 20) << "the server went on reading " << c.head;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << c.head;
  }
  // A small body is answered the same way; a request without one keeps its connection.
  HttpConnection small(server.port());
  small.send(request_text("GET", "/", {}, "hello") + request_text("GET", "/"));
  EXPECT_EQ(small.read_reply().body, "web");
  EXPECT_EQ(small.rest_until_closed(5s), std::string());
  HttpConnection kept(server.port());
  kept.send(request_text("GET", "/") + request_text("GET", "/"));
  EXPECT_EQ(kept.read_reply().body, "web");
  EXPECT_EQ(kept.read_reply().body, "web");
}

// Only regular files are served: a named pipe in the web directory, or in place of a model
// file, is 404 at once, however many ask (opening one would wait for a writer); a directory in
// place of a model file is 404 with the system's text.
TEST(ServerApi, APipeInsteadOfAFileIs404AtOnce) {
  auto dir = fresh_directory("server-pipe");
  write_file(dir / "web/index.html", "web");
  for (const char* model : {"acoustic.onnx", "vocoder.onnx"}) fs::copy_file(test_models_dir() / model, dir / model);
  ServerProcess server({"--web-dir", (dir / "web").string(), "--acoustic", (dir / "acoustic.onnx").string(),
                        "--vocoder", (dir / "vocoder.onnx").string()});
  ASSERT_TRUE(server.running()) << server.output();
  ASSERT_EQ(::mkfifo((dir / "web/pipe.html").c_str(), 0644), 0);
  fs::remove(dir / "acoustic.onnx");
  ASSERT_EQ(::mkfifo((dir / "acoustic.onnx").c_str(), 0644), 0);
  fs::remove(dir / "vocoder.onnx");
  fs::create_directory(dir / "vocoder.onnx");
  std::vector<std::unique_ptr<HttpConnection>> asking;
  for (int i = 0; i < 5; ++i) {
    asking.push_back(std::make_unique<HttpConnection>(server.port()));
    asking.back()->send(request_text("GET", "/pipe.html"));
  }
  for (auto& connection : asking) {
    const auto reply = connection->read_reply(false, 2s);
    EXPECT_EQ(reply.status, 404);
    EXPECT_EQ(reply.body, "");
  }
  HttpConnection model(server.port());
  model.send(request_text("GET", "/models/acoustic.onnx"));
  const auto reply = model.read_reply(false, 2s);
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.body, "model " + (dir / "acoustic.onnx").string() + ": not a regular file");
  EXPECT_EQ(http_exchange(server.port(), "GET", "/models/vocoder.onnx").body,
            "model " + (dir / "vocoder.onnx").string() + ": Is a directory");
  EXPECT_EQ(http_exchange(server.port(), "GET", "/").body, "web");
}

// The local `synth` of the same text, for comparison.
struct LocalSynthesis {
  std::string wav;
  std::string karaoke, srt, vtt, vtt_karaoke;
};
LocalSynthesis local_synthesis(const std::string& text, const fs::path& dir) {
  auto run = run_program(
      joined(joined(joined({"synth", "--text", text}, all_outputs(dir, "a")), {"--speed", "1.2"}), demo_models()));
  EXPECT_EQ(run.status, 0) << run.err;
  return {read_file(dir / "a.wav"), read_file(dir / "a.json"), read_file(dir / "a.srt"), read_file(dir / "a.vtt"),
          read_file(dir / "a.k.vtt")};
}

TEST(ServerApi, WavAndKaraokeAnswersEqualTheLocalSynthesis) {
  ServerProcess server(joined({"--api-only"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  auto dir = fresh_directory("server-local");
  LocalSynthesis local = local_synthesis(kSentence, dir);
  const std::string request = nlohmann::json{{"text", "  " + kSentence + "\n"}, {"speed", 1.2}, {"resolve_oov", true}}.dump();

  auto wav = post_json(server.port(), "/api/tts", request);
  ASSERT_EQ(wav.status, 200) << wav.body;
  EXPECT_EQ(wav.header("content-type"), "audio/wav");
  EXPECT_EQ(wav.header("cache-control"), "no-store");
  EXPECT_EQ(wav.body, local.wav);
  const double samples = static_cast<double>(local.wav.size() - 44) / 2;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", samples / 24000);
  EXPECT_EQ(wav.header("x-audio-seconds"), seconds);

  auto karaoke_request = nlohmann::json::parse(request);
  karaoke_request["karaoke"] = true;
  auto answer = post_json(server.port(), "/api/tts", karaoke_request.dump());
  ASSERT_EQ(answer.status, 200) << answer.body;
  EXPECT_EQ(answer.header("content-type"), "application/json");
  auto document = nlohmann::ordered_json::parse(answer.body);
  EXPECT_EQ(document.dump(), answer.body) << "compact";
  std::vector<std::string> keys;
  for (const auto& [key, value] : document.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"sample_rate", "duration_ms", "audio_base64", "karaoke", "srt", "vtt",
                                            "vtt_karaoke"}));
  EXPECT_EQ(document["sample_rate"], 24000);
  EXPECT_EQ(document["karaoke"], nlohmann::ordered_json::parse(local.karaoke));
  EXPECT_EQ(document["duration_ms"], document["karaoke"]["duration_ms"]);
  EXPECT_EQ(document["srt"], local.srt);
  EXPECT_EQ(document["vtt"], local.vtt);
  EXPECT_EQ(document["vtt_karaoke"], local.vtt_karaoke);
  EXPECT_EQ(document["audio_base64"].get<std::string>().size(), (local.wav.size() + 2) / 3 * 4);

  // A model without timings: WAV yes, karaoke no.
  ServerProcess untimed({"--api-only", "--acoustic", (test_models_dir() / "no_timings/acoustic.onnx").string(),
                         "--vocoder", (test_models_dir() / "vocoder.onnx").string()});
  ASSERT_TRUE(untimed.running()) << untimed.output();
  EXPECT_EQ(post_json(untimed.port(), "/api/tts", request).status, 200);
  auto refused = post_json(untimed.port(), "/api/tts", karaoke_request.dump());
  EXPECT_EQ(refused.status, 422);
  EXPECT_EQ(refused.body, "model không xuất timing (slot_durations)");
}

TEST(ServerApi, RouterLayersAndOpenRoutes) {
  auto dir = fresh_directory("server-router");
  write_file(dir / "web/index.html", "<p>chào</p>");
  write_file(dir / "web/app/main.js", "console.log(1)");
  write_file(dir / "web/app/index.html", "app");
  write_file(dir / "secret.txt", "secret");
  fs::create_directory_symlink(dir, dir / "web/escape");
  ServerProcess server(joined({"--cors", "--web-dir", (dir / "web").string()}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  const auto port = server.port();

  auto health = http_exchange(port, "GET", "/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.header("content-type"), "application/json");
  auto facts = nlohmann::ordered_json::parse(health.body);
  EXPECT_EQ(health.body.substr(0, 35), "{\"ok\":true,\"sample_rate\":24000,\"arc");
  EXPECT_NE(health.body.find(",\"alpha\":1.5,\"pause\":\"model\"}"), std::string::npos) << health.body;
  EXPECT_EQ(facts["arch"], "v2_slot5");
  EXPECT_EQ(http_exchange(port, "GET", "/api/config").body, "{\"max_chars\":3000,\"rate_limit\":0,\"rate_window\":60.0}");

  auto openapi = http_exchange(port, "GET", "/api/openapi.json");
  EXPECT_EQ(openapi.status, 200);
  EXPECT_EQ(openapi.header("content-type"), "application/json; charset=utf-8");
  EXPECT_EQ(openapi.body, http_exchange(port, "GET", "/api/openapi.json").body);
  EXPECT_EQ(nlohmann::json::parse(openapi.body)["info"]["title"], "Orvane HTTP API");

  // Methods: 405 with Allow, HEAD like GET without a body, CORS on every answer.
  auto post_health = http_exchange(port, "POST", "/healthz", {}, "");
  EXPECT_EQ(post_health.status, 405);
  EXPECT_EQ(post_health.header("allow"), "GET,HEAD");
  EXPECT_EQ(post_health.body, "");
  auto get_tts = http_exchange(port, "GET", "/api/tts");
  EXPECT_EQ(get_tts.status, 405);
  EXPECT_EQ(get_tts.header("allow"), "POST");
  EXPECT_EQ(get_tts.header("access-control-allow-origin"), "*");
  auto head = http_exchange(port, "HEAD", "/api/config");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), "52");
  auto preflight = http_exchange(port, "OPTIONS", "/api/tts",
                                 {"Origin: http://elsewhere", "Access-Control-Request-Method: POST",
                                  "Access-Control-Request-Headers: content-type,authorization"});
  EXPECT_EQ(preflight.status, 200);
  EXPECT_EQ(preflight.header("access-control-allow-origin"), "*");
  EXPECT_EQ(preflight.header("access-control-allow-methods"), "*");
  EXPECT_EQ(preflight.header("access-control-allow-headers"), "*");

  // Model files and their HEAD.
  auto acoustic = http_exchange(port, "GET", "/models/acoustic.onnx");
  EXPECT_EQ(acoustic.status, 200);
  EXPECT_EQ(acoustic.header("content-type"), "application/octet-stream");
  EXPECT_EQ(acoustic.header("cache-control"), "public, max-age=3600");
  EXPECT_EQ(acoustic.body, read_file(test_models_dir() / "acoustic.onnx"));
  auto acoustic_head = http_exchange(port, "HEAD", "/models/acoustic.onnx");
  EXPECT_EQ(acoustic_head.status, 200);
  EXPECT_EQ(acoustic_head.header("content-length"), std::to_string(acoustic.body.size()));

  // Static files: index.html for a directory, the redirect, and nothing outside the directory.
  auto index = http_exchange(port, "GET", "/");
  EXPECT_EQ(index.body, "<p>chào</p>");
  EXPECT_EQ(index.header("content-type"), "text/html");
  EXPECT_EQ(http_exchange(port, "GET", "/app/main.js?v=2").body, "console.log(1)");
  auto redirect = http_exchange(port, "GET", "/app?x=1");
  EXPECT_EQ(redirect.status, 307);
  EXPECT_EQ(redirect.header("location"), "/app/?x=1");
  EXPECT_EQ(http_exchange(port, "GET", "/app/").body, "app");
  for (const char* target : {"/../secret.txt", "/%2e%2e/secret.txt", "/app/%2e%2e%2f%2e%2e%2fsecret.txt",
                             "/..%5csecret.txt", "/..\\secret.txt", "/index.html%00", "/escape/secret.txt",
                             "/missing.html"}) {
    auto refused = http_exchange(port, "GET", target);
    EXPECT_EQ(refused.status, 404) << target;
    EXPECT_EQ(refused.body, "") << target;
  }
  // Static files have no body limit.
  EXPECT_EQ(http_exchange(port, "GET", "/app/main.js", {}, std::string(65537, 'x')).status, 200);
  auto delete_static = http_exchange(port, "DELETE", "/index.html");
  EXPECT_EQ(delete_static.status, 405);
}

TEST(ServerApi, StartUpRulesAndTheirErrors) {
  auto dir = fresh_directory("server-start");
  // The command line's fallbacks: models/*.onnx for missing model paths, "web" as web directory.
  fs::create_directories(dir / "models");
  fs::copy_file(test_models_dir() / "acoustic.onnx", dir / "models/acoustic.onnx");
  fs::copy_file(test_models_dir() / "vocoder.onnx", dir / "models/vocoder.onnx");
  write_file(dir / "web/index.html", "web");
  {
    ServerProcess server({"--token", " \t "}, {.working_directory = dir});
    ASSERT_TRUE(server.running()) << server.output();
    EXPECT_EQ(http_exchange(server.port(), "GET", "/").body, "web");
    EXPECT_EQ(http_exchange(server.port(), "GET", "/models/vocoder.onnx").body,
              read_file(test_models_dir() / "vocoder.onnx"));
    // A blank token leaves the synthesis open.
    EXPECT_EQ(post_json(server.port(), "/api/tts", R"({"text": "chào"})").status, 200);
  }
  {
    // --api-only: no web directory looked at, so a bad one is no error; no file routes.
    ServerProcess server(joined({"--api-only", "--web-dir", (dir / "nowhere").string()}, demo_models()));
    ASSERT_TRUE(server.running()) << server.output();
    for (const char* target : {"/", "/models/acoustic.onnx"}) {
      auto reply = http_exchange(server.port(), "GET", target);
      EXPECT_EQ(reply.status, 404);
      EXPECT_EQ(reply.body, "");
    }
  }
  auto bad_web = run_program(joined({"server", "--port", "0", "--web-dir", (dir / "web/index.html").string()},
                                    demo_models()));
  EXPECT_EQ(bad_web.status, 1);
  EXPECT_EQ(bad_web.err, "Error: web-dir không tồn tại: " + (dir / "web/index.html").string() + "\n");

  ServerProcess holder(joined({"--api-only"}, demo_models()));
  ASSERT_TRUE(holder.running());
  auto taken = run_program(joined({"server", "--api-only", "--port", std::to_string(holder.port())}, demo_models()));
  EXPECT_EQ(taken.status, 1);
  EXPECT_EQ(taken.err, "Error: bind 127.0.0.1:" + std::to_string(holder.port()) + ": Address already in use\n");

  auto missing = run_program({"server", "--port", "0", "--acoustic", (dir / "none.onnx").string()},
                             {.working_directory = fresh_directory("server-empty")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("none.onnx"), std::string::npos) << missing.err;
}

// `orvane server > server.log 2>&1`: the log lines carry no terminal colour codes into the
// file (the runtime's own lines at info, which loading the model gives, stand for every line).
TEST(ServerApi, TheLogWrittenToAFileHoldsNoColourCodes) {
  ServerProcess server(joined({"--api-only"}, demo_models()),
                       {.environment = {{"ORVANE_LOG", "info"}, {"ORT_LOG", "info"}}, .unset = {"NO_COLOR"}});
  ASSERT_TRUE(server.running()) << server.output();
  const std::string log = server.output();
  EXPECT_NE(log.find("] [ort] [info] "), std::string::npos) << log.substr(0, 300);
  EXPECT_EQ(log.find('\x1b'), std::string::npos) << log.substr(0, 300);
}

TEST(ServerApi, MalformedRequestsAreRefusedAndTheServerGoesOn) {
  ServerProcess server(joined({"--api-only"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  for (const std::string& bad : {std::string("GARBAGE\r\n\r\n"), std::string("GET / HTTP/9.9\r\n\r\n"),
                                 "GET / HTTP/1.1\r\nX: " + std::string(70000, 'a') + "\r\n\r\n",
                                 std::string("POST /api/tts HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                             "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n")}) {
    HttpConnection connection(server.port());
    connection.send(bad);
    auto reply = connection.read_reply();
    EXPECT_EQ(reply.status, 400) << bad.substr(0, 30);
    EXPECT_TRUE(connection.closed_by_server(5s));
  }
  EXPECT_EQ(http_exchange(server.port(), "GET", "/api/config").status, 200);
}

// A target that is not a path is no request the routes know: 400, never a fault of the
// server (the static files once took it for a directory).
TEST(ServerApi, ATargetThatIsNoPathIs400) {
  auto dir = fresh_directory("server-target");
  write_file(dir / "index.html", "web");
  ServerProcess server(joined({"--web-dir", dir.string()}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  for (const char* target : {"?x", "x", "*", "http://127.0.0.1/api/config"}) {
    HttpConnection connection(server.port());
    connection.send(std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(connection.read_reply().status, 400) << target;
    EXPECT_TRUE(connection.closed_by_server(5s)) << target;
  }
  EXPECT_EQ(http_exchange(server.port(), "GET", "/?x").body, "web");
}

// With --cors every answer carries the cross-origin headers, the refusals of the layers
// before any route included, so that a page can read why it was refused.
TEST(ServerApi, WithCorsTheRefusalsCarryTheCrossOriginHeadersToo) {
  ServerProcess server(joined({"--api-only", "--cors"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  const std::string json = "Content-Type: application/json";
  struct Case {
    std::string request;
    int status;
  };
  const Case cases[] = {
      {request_text("POST", "/api/tts", {"Content-Type: text/plain"}, "{}"), 415},
      {request_text("POST", "/api/tts", {json}, std::string(65537, ' ')), 413},
      {"POST /api/tts HTTP/1.1\r\nHost: x\r\n" + json + "\r\nTransfer-Encoding: chunked\r\n\r\n" +
           chunked({std::string(40000, ' '), std::string(30000, ' ')}),
       413},
      {"POST /api/tts HTTP/1.1\r\nHost: x\r\n" + json + "\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {request_text("POST", "/api/tts", {json}, "{\"text\": "), 400},
      {"GET ?x HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"GARBAGE\r\n\r\n", 400},
      {request_text("GET", "/nowhere"), 404},
  };
  for (const auto& c : cases) {
    HttpConnection connection(server.port());
    connection.send(c.request);
    auto reply = connection.read_reply();
    EXPECT_EQ(reply.status, c.status) << c.request.substr(0, 40);
    EXPECT_EQ(reply.header("access-control-allow-origin"), "*") << c.request.substr(0, 40);
    EXPECT_EQ(reply.header("access-control-expose-headers"), "*") << c.request.substr(0, 40);
  }
}

// HTTP drops the blanks at either end of a header value, and the bearer check takes visible
// ASCII only: a token that no request could carry is refused before anything is loaded.
TEST(ServerApi, ATokenThatCouldNeverMatchIsRefusedAtStartUp) {
  const std::string blanks =
      "Error: --token không được có khoảng trắng ở đầu hoặc cuối (HTTP bỏ chúng khỏi header Authorization nên "
      "token sẽ không bao giờ khớp)\n";
  const std::string letters =
      "Error: --token chỉ được gồm ký tự ASCII nhìn thấy được và tab (ký tự khác không qua được kiểm tra header "
      "Authorization nên token sẽ không bao giờ khớp)\n";
  const std::pair<std::string, std::string> cases[] = {
      {" s3cret", blanks}, {"s3cret ", blanks}, {"\ts3cret", blanks}, {"mật khẩu", letters}, {"s3\x01cret", letters},
  };
  for (const auto& [token, error] : cases) {
    auto run = run_program({"server", "--port", "0", "--token", token, "--acoustic", "/nowhere.onnx"});
    EXPECT_EQ(run.status, 1) << token;
    EXPECT_EQ(run.err, error) << token;
  }
  // A token with a tab inside is carried and matched.
  ServerProcess server(joined({"--api-only", "--token", "s3\tcret"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  EXPECT_EQ(post_json(server.port(), "/api/tts", R"({"text": "chào"})", {"Authorization: Bearer s3\tcret"}).status,
            200);
}

// A speed or alpha beyond the float range, however far, is clamped like any other out of
// range.
TEST(ServerApi, NumbersBeyondTheFloatRangeAreClamped) {
  ServerProcess server(joined({"--api-only"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  const auto wav = [&](const std::string& numbers) {
    auto reply = post_json(server.port(), "/api/tts", "{\"text\": \"Xin chào Việt Nam\", " + numbers + "}");
    EXPECT_EQ(reply.status, 200) << numbers << ": " << reply.body;
    return reply.body;
  };
  const std::string fastest = wav("\"speed\": 2, \"alpha\": 3");
  const std::string slowest = wav("\"speed\": 0.5, \"alpha\": 0.5");
  for (const std::string numbers : {"\"speed\": 1e39, \"alpha\": 3.5e38", "\"speed\": 1e400, \"alpha\": 1e999"})
    EXPECT_TRUE(wav(numbers) == fastest) << numbers;
  for (const std::string numbers : {"\"speed\": -1e300, \"alpha\": -1e39", "\"speed\": -1e400, \"alpha\": -1E400"})
    EXPECT_TRUE(wav(numbers) == slowest) << numbers;
}

// Files leave from the open file piece by piece: clients that do not read hold no copy of
// the file in the server, and one that reads gets every byte.
TEST(ServerApi, FilesAreSentFromTheOpenFileAsTheClientReads) {
  auto dir = fresh_directory("server-big-file");
  std::string big(40 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  write_file(dir / "big.bin", big);
  ServerProcess server(joined({"--web-dir", dir.string()}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  EXPECT_EQ(http_exchange(server.port(), "GET", "/api/config").status, 200);
  const std::size_t idle = resident_size(server.pid());
  std::vector<std::unique_ptr<HttpConnection>> stalled;
  for (int i = 0; i < 6; ++i) {
    stalled.push_back(std::make_unique<HttpConnection>(server.port()));
    stalled.back()->shrink_receive_buffer(4096);
    stalled.back()->send(request_text("GET", "/big.bin"));
  }
  // Each has its answer's head: the server has taken up all six.
  for (auto& client : stalled) ASSERT_EQ(client->read_reply(true, 60s).status, 200);
  EXPECT_LT(resident_size(server.pid()), idle + (big.size() / 2)) << "six stalled clients of a 40 MiB file";
  auto whole = http_exchange(server.port(), "GET", "/big.bin");
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.header("content-type"), "application/octet-stream");
  EXPECT_TRUE(whole.body == big);
  EXPECT_EQ(http_exchange(server.port(), "HEAD", "/big.bin").header("content-length"), std::to_string(big.size()));
}

TEST(ServerApi, AClientThatSendsItsRequestTooSlowlyIsCutOff) {
  ServerProcess server(joined({"--api-only"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  HttpConnection slow(server.port());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(slow.send("GET /api/config HTTP/1.1\r\nHost: x\r\n"));
  // A byte now and then does not keep the request alive past its bound.
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() - start < 45s) {
    if (!slow.send("X")) break;
    closed = slow.closed_by_server(2s);
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(closed || waited < 45s);
  EXPECT_GE(waited, 29s);
  EXPECT_LT(waited, 40s);
  EXPECT_EQ(http_exchange(server.port(), "GET", "/api/config").status, 200);
}

// Health answers from the model's facts kept from loading: at once while a long synthesis
// holds the engine, not once it ends.
TEST(ServerApi, HealthAnswersWhileASynthesisRuns) {
  ServerProcess server(joined({"--api-only", "--max-chars", "20000"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  std::string text;
  while (text.size() < 8000) text += "Hôm nay trời đẹp, chúng ta đi chơi nhé. ";
  HttpConnection synthesis(server.port());
  synthesis.send(request_text("POST", "/api/tts", {"Content-Type: application/json"},
                              nlohmann::json{{"text", text}, {"max_chars", 5000}}.dump()));
  std::this_thread::sleep_for(300ms);  // the synthesis has the engine
  const auto asked = std::chrono::steady_clock::now();
  const auto health = http_exchange(server.port(), "GET", "/healthz");
  const auto answered = std::chrono::steady_clock::now();
  EXPECT_EQ(health.status, 200);
  EXPECT_NE(health.body.find("\"vocab_hash\""), std::string::npos) << health.body;
  EXPECT_EQ(synthesis.read_reply(false, 300s).status, 200);
  const auto finished = std::chrono::steady_clock::now();
  // Answered while the synthesis ran, sooner than the synthesis ended after it, however slowly a
  // busy machine runs both.
  EXPECT_LT(answered - asked, finished - answered) << "health waited for the synthesis";
  EXPECT_GT(finished - answered, 1s) << "the synthesis was too short to tell";
}

TEST(ServerApi, LightRoutesStayCorrectWhileTwentySynthesesQueue) {
  ServerProcess server(joined({"--api-only"}, demo_models()));
  ASSERT_TRUE(server.running()) << server.output();
  const auto port = server.port();
  const std::string request = nlohmann::json{{"text", kSentence + " " + kSentence}}.dump();
  std::vector<std::future<int>> syntheses;
  for (int i = 0; i < 20; ++i)
    syntheses.push_back(std::async(std::launch::async, [&] { return post_json(port, "/api/tts", request).status; }));
  const std::string config = http_exchange(port, "GET", "/api/config").body;
  std::atomic<int> wrong{0};
  std::atomic<int> done{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 16; ++c) {
    clients.emplace_back([&, c] {
      HttpConnection connection(port);  // kept alive across its requests
      for (int i = 0; i < 60; ++i) {
        const bool health = (i + c) % 10 == 0;
        connection.send(request_text("GET", health ? "/healthz" : "/api/config"));
        auto reply = connection.read_reply(false, 120s);
        if (reply.status != 200 || (!health && reply.body != config) ||
            (health && reply.body.find("\"ok\":true") == std::string::npos))
          ++wrong;
        ++done;
      }
    });
  }
  for (auto& client : clients) client.join();
  for (auto& synthesis : syntheses) EXPECT_EQ(synthesis.get(), 200);
  EXPECT_EQ(done.load(), 16 * 60);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(server.output(), "");
}

}  // namespace
}  // namespace orvane::testing
