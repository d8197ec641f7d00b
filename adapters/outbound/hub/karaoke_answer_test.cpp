/*
 * Tests how the text-to-speech answer is read. Every key the server writes is required and unknown
 * members are skipped. A timed unit may come as a map, an array or a one-key variant map. Each
 * refusal names its cause. The same record results whether the body is read whole or as it
 * arrives, including a body carrying megabytes of audio.
 */
#include "adapters/outbound/hub/karaoke_answer.hpp"

#include <gtest/gtest.h>

#include "adapters/outbound/hub/test_support.hpp"

namespace orvane::hub {
namespace {

using namespace testing;

const std::string kUnit = R"({"text":"xin","start_ms":0,"end_ms":500,"kind":"syllable"})";

// A valid answer with `unit` as its one unit (in the document and in its one line) and
// `extra` members before the closing brace.
std::string answer(const std::string& unit = kUnit, const std::string& extra = "") {
  return R"({"sample_rate":24000,"duration_ms":1200,"audio_base64":"UklGRg==","karaoke":{"version":1,)"
         R"("sample_rate":24000,"duration_ms":1200,"units":[)" + unit + R"(],"lines":[{"text":"xin","start_ms":0,)"
         R"("end_ms":500,"units":[)" + unit + R"(]}]},"srt":"1\n","vtt":"WEBVTT\n\n","vtt_karaoke":"WEBVTT\n\n")" +
         extra + "}";
}

// The reading's message without its position.
std::string reason(std::string_view body) {
  auto read = json::parse<HttpTtsResponse>(body);
  if (read) return "ok";
  const std::string text = read.error().text();
  // Cutting from " at line " onward lets cases compare causes without depending on column numbers.
  return text.substr(0, text.find(" at line "));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // Only the first occurrence is replaced. An absent `from` makes find return npos, which replace
  // rejects by throwing, so every pattern used below must occur in the answer.
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(KaraokeAnswer, ReadsEveryKeyTheServerWrites) {
  // An unknown trailing member with nested arrays and maps is skipped, not refused.
  auto read = json::parse<HttpTtsResponse>(answer(kUnit, R"(,"warning":[1,{"a":[]}])"));
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->sample_rate, 24000u);
  EXPECT_EQ(read->duration_ms, 1200u);
  EXPECT_EQ(read->audio_base64, "UklGRg==");
  EXPECT_EQ(read->srt, "1\n");
  ASSERT_EQ(read->karaoke.lines.size(), 1u);
  // When the map form omits the last three fields, they take their defaults: no punctuation and
  // both flags false.
  const text::TimedUnit unit{"xin", 0, 500, text::TimedUnitKind::syllable, std::nullopt, false, false};
  EXPECT_EQ(read->karaoke.units, std::vector<text::TimedUnit>{unit});
  EXPECT_EQ(read->karaoke.lines[0].units, std::vector<text::TimedUnit>{unit});

  // Other forms of the same unit.
  for (const std::string same : {R"({"text":"xin","start_ms":0,"end_ms":500,"kind":{"syllable":null}})",
                                 R"(["xin",0,500,"syllable"])", R"(["xin",0,500,"syllable",null,false,false])",
                                 R"({"punctuation":null,"kind":"syllable","end_ms":500,"start_ms":0,"text":"xin"})"}) {
    // The kind given as a one-key map with null, the 4- and 7-element array forms, and reordered
    // keys with an explicit null punctuation must all yield the same unit.
    auto again = json::parse<HttpTtsResponse>(answer(same));
    ASSERT_TRUE(again) << same << ": " << again.error().text();
    EXPECT_EQ(again->karaoke.units[0], unit) << same;
  }
  // An array may stop after any field past the fourth. Here punctuation is given as empty text,
  // which is kept as "" rather than none, and sentence_end is true.
  auto word = json::parse<HttpTtsResponse>(answer(R"(["xin",0,500,{"word":null},"",true])")).value();
  EXPECT_EQ(word.karaoke.units[0].kind, text::TimedUnitKind::word);
  EXPECT_EQ(word.karaoke.units[0].punctuation, "");
  EXPECT_TRUE(word.karaoke.units[0].sentence_end);
}

TEST(KaraokeAnswer, RefusesWhatTheServerWouldNotWrite) {
  const std::string body = answer();
  // With both vtt_karaoke and srt removed, the error names srt, the earlier declared field.
  // 4294967296 is 2^32, one past the u32 range. A 3-element unit fails because fewer than four
  // fields is too short.
  const std::pair<std::string, std::string> cases[] = {
      {replaced(body, R"(,"vtt_karaoke":"WEBVTT\n\n")", ""), "missing field `vtt_karaoke`"},
      {replaced(replaced(body, R"(,"vtt_karaoke":"WEBVTT\n\n")", ""), R"(,"srt":"1\n")", ""), "missing field `srt`"},
      {answer(kUnit, R"(,"srt":"1\n")"), "duplicate field `srt`"},
      {replaced(body, R"("karaoke":{)", R"("karaoke":null,"x":{)"), "invalid type: null, expected struct KaraokeDocument"},
      {replaced(body, R"("sample_rate":24000,"duration_ms":1200,"audio)", R"("sample_rate":4294967296,"duration_ms":1200,"audio)"),
       "invalid value: integer `4294967296`, expected u32"},
      {replaced(body, R"("duration_ms":1200,"audio)", R"("duration_ms":1.5,"audio)"),
       "invalid type: floating point `1.5`, expected u64"},
      {replaced(body, R"("sample_rate":24000,"duration_ms":1200,"audio)", R"("sample_rate":true,"duration_ms":1200,"audio)"),
       "invalid type: boolean `true`, expected u32"},
      {answer(R"({"text":"xin","start_ms":0,"end_ms":500,"kind":{"word":1}})"), "invalid type: integer `1`, expected unit"},
      {answer(R"({"text":"xin","start_ms":0,"end_ms":500,"kind":"Word"})"),
       "unknown variant `Word`, expected `syllable` or `word`"},
      {answer(R"(["xin",0,500])"), "invalid length 3, expected struct TimedUnit with 7 elements"},
      {answer(kUnit + ","), "trailing comma"},
      {body + "\n{}", "trailing characters"},
      {body + "\n \r\t", "ok"},
      {"", "EOF while parsing a value"},
      {"RIFF\x24\x00\x00\x00WAVE", "expected value"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(reason(text), expected) << text;
  // Full texts pin the positions: a first byte that cannot start a value is at column 1, and an
  // empty body is at column 0.
  EXPECT_EQ(json::parse<HttpTtsResponse>("RIFF").error().text(), "expected value at line 1 column 1");
  EXPECT_EQ(json::parse<HttpTtsResponse>("").error().text(), "EOF while parsing a value at line 1 column 0");
}

// Announced at most a third of the cap, an answer is read whole; longer or unannounced it is
// read while it arrives; either way to the same record.
TEST(KaraokeAnswer, ReadsTheSameAnswerWholeOrStreamed) {
  const std::string body = answer();
  // padded is exactly WHOLE_JSON_BODY_LIMIT bytes, with trailing spaces the reader accepts, and is
  // read whole. over is one byte more and is streamed.
  const std::string padded = body + std::string(WHOLE_JSON_BODY_LIMIT - body.size(), ' ');
  const std::string over = padded + " ";
  FakeReply chunked = reply_with(200, body);
  // A chunked reply announces no length, so it is streamed even though it is short.
  chunked.framing = FakeReply::Framing::chunked;
  const HttpTtsResponse expected = json::parse<HttpTtsResponse>(body).value();
  for (const auto& [reply, whole] : {std::pair{reply_with(200, padded), true}, std::pair{reply_with(200, over), false},
                                     std::pair{chunked, false}}) {
    // Each loop pass starts its own server, which answers every request with the current reply.
    FakeHttpServer server([&reply](const FakeRequest&) { return reply; });
    HttpRequest request;
    request.url = server.base();
    auto response = http_send(std::move(request));
    ASSERT_TRUE(response);
    EXPECT_EQ(reads_json_whole(*response), whole);
    auto read = read_tts_response(*response);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, expected);
  }
}

// An answer far above the threshold, its audio near the cap, is read as it arrives: its
// audio text is kept whole and decodes.
TEST(KaraokeAnswer, ReadsALargeAnswerAsItArrives) {
  // 9,000,000 unpadded base64 characters decode to 9,000,000 / 4 × 3 = 6,750,000 bytes, the size
  // checked below.
  const std::string audio(9000000, 'A');
  FakeReply reply = reply_with(200, replaced(answer(), R"("audio_base64":"UklGRg==")", R"("audio_base64":")" + audio + "\""));
  // Chunked framing forces the streamed path for this large body.
  reply.framing = FakeReply::Framing::chunked;
  FakeHttpServer server([&reply](const FakeRequest&) { return reply; });
  HttpRequest request;
  request.url = server.base();
  auto response = http_send(std::move(request));
  ASSERT_TRUE(response);
  auto read = read_tts_response(*response);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->audio_base64, audio);
  EXPECT_EQ(base64_decode(read->audio_base64).value().size(), 6750000u);
}

}  // namespace
}  // namespace orvane::hub
