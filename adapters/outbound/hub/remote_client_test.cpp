/*
 * Tests the remote TTS client against a fake HTTP server on loopback. They cover the exact JSON
 * bodies, the handling of addresses and tokens, the error text of each failing step, the WAV check
 * on answers, redirects, and strict Base64 decoding of karaoke audio. Each test starts its own
 * FakeHttpServer, whose handler picks a reply from the request target, so one server serves many
 * cases by path; assertions then read the last recorded request. Expected errors are compared as
 * whole strings, so a change to any prefix or library message shows up here.
 */
#include "adapters/outbound/hub/remote_client.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "adapters/outbound/hub/test_support.hpp"
#include "core/common/digest.hpp"

namespace orvane::hub {
namespace {

using namespace testing;

// Turns a result into one comparable string, "ok" on success and the error text otherwise, so
// success and failure cases can sit in one table.
template <class T>
std::string failure(const Result<T>& result) {
  return result ? "ok" : result.error().text();
}

TEST(RemoteClient, WritesTheRequestBodyInFieldOrder) {
  // Compares the whole pretty text byte for byte: the key order, the two-space indent, floats
  // printed as 1.0 and 1.5, and null for every absent optional.
  EXPECT_EQ(encode_tts_request_json(HttpTtsRequest::with_defaults()),
            "{\n"
            "  \"text\": \"\",\n"
            "  \"speed\": 1.0,\n"
            "  \"alpha\": 1.5,\n"
            "  \"max_chars\": 300,\n"
            "  \"fixed_pauses\": false,\n"
            "  \"peak_normalize\": false,\n"
            "  \"dialect\": \"north\",\n"
            "  \"resolve_oov\": false,\n"
            "  \"overrides\": null,\n"
            "  \"dictionary\": null,\n"
            "  \"custom_reading\": null\n"
            "}");
  auto request = HttpTtsRequest::with_defaults();
  request.text = "a\"b\\c\b\t\n\f\r\x01\x7f ơ";
  request.speed = 0.8f;
  // A NaN speed or alpha is written as null, as the expected body shows.
  request.alpha = std::nanf("");
  request.overrides = json::TextMap{{"k", "v"}, {"x", "y"}};
  // An empty dictionary and an empty map are present values, written as "" and {}, not as null.
  request.dictionary = "";
  request.custom_reading = json::TextMap{};
  request.resolve_oov = true;
  EXPECT_EQ(encode_karaoke_request_json(request),
            "{\n"
            "  \"text\": \"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\x7f ơ\",\n"
            "  \"speed\": 0.8,\n"
            "  \"alpha\": null,\n"
            "  \"max_chars\": 300,\n"
            "  \"fixed_pauses\": false,\n"
            "  \"peak_normalize\": false,\n"
            "  \"dialect\": \"north\",\n"
            "  \"resolve_oov\": true,\n"
            "  \"overrides\": {\n"
            "    \"k\": \"v\",\n"
            "    \"x\": \"y\"\n"
            "  },\n"
            "  \"dictionary\": \"\",\n"
            "  \"custom_reading\": {},\n"
            "  \"karaoke\": true\n"
            "}");
}

TEST(RemoteClient, PostsToTheServersTtsRouteWithItsToken) {
  const std::string wav_file = wav_of_size(50);
  FakeHttpServer server([&](const FakeRequest&) { return reply_with(200, wav_file); });
  // Covers a bare base, a base with extra trailing slashes that are trimmed, and a base with a
  // path, which is kept, so the target becomes /base/api/tts.
  const std::pair<std::string, std::string> addresses[] = {
      {server.base(), "/api/tts"}, {server.base() + "///", "/api/tts"}, {server.base() + "/base/", "/base/api/tts"}};
  for (const auto& [address, target] : addresses) {
    auto wav = RemoteTtsClient::create(address, std::nullopt).synthesize_wav(HttpTtsRequest::with_defaults());
    ASSERT_TRUE(wav) << wav.error().text();
    EXPECT_EQ(text_of(*wav), wav_file);
    const FakeRequest received = server.requests().back();
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.target, target);
    EXPECT_EQ(received.header("Content-Type"), "application/json");
    EXPECT_EQ(received.header("Authorization"), std::nullopt);
    EXPECT_EQ(received.body, encode_tts_request_json(HttpTtsRequest::with_defaults()));
  }
  // An empty token still sends "Bearer ", and the spaces around " spaced " are sent as given.
  for (const std::string token : {"", "s3cret", " spaced "}) {
    ASSERT_TRUE(RemoteTtsClient::create(server.base(), token).synthesize_wav(HttpTtsRequest::with_defaults()));
    EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer " + token);
  }
}

// Nothing is sent that could change the request, and no error repeats the address.
TEST(RemoteClient, RefusesUnsafeAddressesAndTokensBeforeSending) {
  FakeHttpServer server([](const FakeRequest&) { return reply_with(200); });
  const std::string authority = "user:pa55@127.0.0.1:" + std::to_string(server.port());
  // Each case must fail in the sending step: a CR/LF in the token, a newline in the path, a
  // non-http scheme, and an address made only of slashes, which trims to empty.
  const std::pair<RemoteTtsClient, std::string> cases[] = {
      {RemoteTtsClient::create(server.base(), "s3cret\r\nX-Injected: 1"),
       "POST /api/tts: bad header: the value of Authorization holds a control character"},
      {RemoteTtsClient::create("http://" + authority + "/a\nb", std::nullopt),
       "POST /api/tts: bad uri: the address holds a blank or a control character"},
      {RemoteTtsClient::create("ftp://" + authority, std::nullopt),
       "POST /api/tts: bad uri: only http and https addresses are supported"},
      {RemoteTtsClient::create("///", std::nullopt), "POST /api/tts: bad uri: Bad scheme"},
  };
  for (const auto& [client, expected] : cases) {
    EXPECT_EQ(failure(client.synthesize_wav(HttpTtsRequest::with_defaults())), expected);
    // The karaoke message is the plain one with its prefix swapped, which shows that both calls
    // share one sending path.
    EXPECT_EQ(failure(client.synthesize_karaoke(HttpTtsRequest::with_defaults())),
              "POST /api/tts karaoke: " + expected.substr(std::string("POST /api/tts: ").size()));
  }
  // None of the refused cases reached the server.
  EXPECT_TRUE(server.requests().empty());
}

TEST(RemoteClient, ReportsStatusesAndCapsUnderTheCallsPrefix) {
  FakeHttpServer server([](const FakeRequest& request) {
    // The first path segment is a number. Values 400 to 599 become that status; values below 44
    // become that many 'w' bytes, too short for a header; anything else becomes a WAV of exactly
    // that size. For example, "/413/api/tts" answers 413.
    const auto size = std::stoul(request.target.substr(1, request.target.find('/', 1) - 1));  // "/{n}/api/tts"
    if (size >= 400 && size < 600) return reply_with(static_cast<int>(size), "Bearer token không hợp lệ");
    return reply_with(200, size < 44 ? std::string(size, 'w') : wav_of_size(size));
  });
  auto wav_from = [&](std::string path) {
    return RemoteTtsClient::create(server.base() + path, std::nullopt).synthesize_wav(HttpTtsRequest::with_defaults());
  };
  EXPECT_EQ(failure(wav_from("/401")), "POST /api/tts: http status: 401");
  EXPECT_EQ(failure(wav_from("/413")), "POST /api/tts: http status: 413");
  EXPECT_EQ(failure(wav_from("/422")), "POST /api/tts: http status: 422");
  // The cap sits at 10485760 bytes. One byte under is read whole, while exactly that many fails
  // during reading, under the "read" prefix rather than "POST".
  EXPECT_EQ(wav_from("/10485759").value().size(), 10485759u);
  EXPECT_EQ(failure(wav_from("/10485760")),
            "read /api/tts: the response body is larger than request limit: 10485760");

  auto karaoke_from = [&](std::string path) {
    return RemoteTtsClient::create(server.base() + path, std::nullopt)
        .synthesize_karaoke(HttpTtsRequest::with_defaults());
  };
  EXPECT_EQ(failure(karaoke_from("/401")), "POST /api/tts karaoke: http status: 401");
  // /0 gives an empty 200 body and /5000 gives a WAV; both fail as JSON, which shows that the
  // karaoke call does no WAV check.
  EXPECT_EQ(failure(karaoke_from("/0")), "parse /api/tts karaoke: json: EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(failure(karaoke_from("/5000")), "parse /api/tts karaoke: json: expected value at line 1 column 1");
  EXPECT_EQ(server.requests().back().body, encode_karaoke_request_json(HttpTtsRequest::with_defaults()));
}

// A 200 answer is audio only when it is a WAV file the program reads: what came instead is
// named by its content type and first bytes, and a redirected call is still a POST.
TEST(RemoteClient, TakesOnlyAWavFileAsTheAnswer) {
  const std::string wav_file = wav_of_size(60);
  FakeHttpServer server([&](const FakeRequest& request) {
    if (request.target == "/empty/api/tts") return reply_with(200);
    if (request.target == "/page/api/tts")
      return reply_with(200, "<!DOCTYPE html>\n<html>502 Bad Gateway</html>", {{"Content-Type", "text/html"}});
    if (request.target == "/cut/api/tts") return reply_with(200, wav_file.substr(0, 50));
    if (request.target == "/list") return reply_with(200, "[]", {{"Content-Type", "application/json"}});
    if (request.target == "/moved/api/tts") return redirect_to("/list", 302);
    // Any other /api/tts target is a redirect whose status is the three characters after the first
    // slash. For example, "/307/api/tts" redirects to /wav with status 307.
    if (request.target.ends_with("/api/tts")) return redirect_to("/wav", std::stoi(request.target.substr(1, 3)));
    return reply_with(200, wav_file);
  });
  auto wav_from = [&](std::string path) {
    return RemoteTtsClient::create(server.base() + path, std::nullopt).synthesize_wav(HttpTtsRequest::with_defaults());
  };
  const std::pair<std::string, std::string> refused[] = {
      {"/empty", "(no RIFF/WAVE header): không có byte nào"},
      {"/page", R"((no RIFF/WAVE header): Content-Type "text/html", 16 byte đầu "<!DOCTYPE html>\n")"},
      {"/cut", R"((the data chunk of 16 bytes runs past the end (6 bytes left)): 16 byte đầu "RIFF4\0\0\0WAVEfmt ")"},
      {"/moved", R"((no RIFF/WAVE header): Content-Type "application/json", 2 byte đầu "[]")"},
  };
  for (const auto& [path, what] : refused)
    EXPECT_EQ(failure(wav_from(path)), "read /api/tts: câu trả lời không phải WAV " + what) << path;
  // Every redirect status, 303 included, must be followed as a POST with the same body.
  for (const std::string status : {"301", "302", "303", "307", "308"}) {
    EXPECT_EQ(text_of(wav_from("/" + status).value()), wav_file) << status;
    const FakeRequest followed = server.requests().back();
    EXPECT_EQ(followed.target, "/wav");
    EXPECT_EQ(followed.method, "POST") << status;
    EXPECT_EQ(followed.body, encode_tts_request_json(HttpTtsRequest::with_defaults())) << status;
  }
}

TEST(RemoteClient, DecodesTheAudioStrictly) {
  const std::string wav_file = wav_of_size(48);
  const std::pair<std::string, std::string> cases[] = {
      {base64_encode(obnd::testing::bytes_of(wav_file)), "ok"},
      {"UklGRg==", R"(decode audio_base64: câu trả lời không phải WAV (no RIFF/WAVE header): 4 byte đầu "RIFF")"},
      {"", "decode audio_base64: câu trả lời không phải WAV (no RIFF/WAVE header): không có byte nào"},
      {"UklGRg", "decode audio_base64: Invalid padding"},
      {"UklG\nRg==", "decode audio_base64: Invalid symbol 10, offset 4."},
      {"Ukl GRg==", "decode audio_base64: Invalid symbol 32, offset 3."},
      {"UklGRh==", "decode audio_base64: Invalid last symbol 104, offset 5."},
      {"U", "decode audio_base64: Invalid input length: 1"},
  };
  for (const auto& [text, expected] : cases) {
    HttpTtsResponse answer;
    answer.audio_base64 = text;
    EXPECT_EQ(failure(decode_audio_base64(answer)), expected) << text;
  }
  HttpTtsResponse answer;
  answer.audio_base64 = base64_encode(obnd::testing::bytes_of(wav_file));
  // Beyond passing the check, the decoded bytes must equal the original file exactly.
  EXPECT_EQ(text_of(decode_audio_base64(answer).value()), wav_file);
}

}  // namespace
}  // namespace orvane::hub
