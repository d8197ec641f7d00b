/*
 * Tests each part of the synthesis request gate on fixed inputs: decoding the JSON body and its
 * refusals, the content type test, the bearer check, text collapsing and counting, and clamping of
 * engine options. Each test passes literal values straight to one function. It compares the whole
 * result, or only the start of a refusal text, so no server, engine or socket is needed.
 */
#include "adapters/inbound/http-server/tts_request.hpp"

#include <gtest/gtest.h>

#include <string>

namespace orvane::http {
namespace {

// One expected refusal: the body, its status and the start of the answer text; only the start is
// compared, so positions and details after it may change.
struct Refusal {
  std::string body;
  unsigned status;
  std::string prefix;
};

// Bad syntax, trailing text, a number that overflows a double and an array with a thirteenth
// element answer 400. Well-formed JSON of the wrong shape answers 422: a missing or duplicate
// field, null, a negative count, an empty array. 1e39 still parses as a double and is then refused
// by the integer field, while 1e400 already fails while parsing.
TEST(TtsRequest, DecodingRefusesByKindOfFault) {
  const Refusal cases[] = {
      {"{\"text\": \"a\",", 400, "Failed to parse the request body as JSON: EOF while parsing"},
      {"{\"text\": \"a\"} x", 400, "Failed to parse the request body as JSON: trailing characters at line 1 column"},
      {"[\"a\",1,1,300,false,false,\"north\",false,false,null,null,null,1]", 400,
       "Failed to parse the request body as JSON: trailing characters"},
      {"{}", 422, "Failed to deserialize the JSON body into the target type: missing field `text` at line 1 column 2"},
      {"{\"text\": null}", 422, "Failed to deserialize the JSON body into the target type: invalid type: null"},
      {"{\"text\": \"a\", \"text\": \"b\"}", 422,
       "Failed to deserialize the JSON body into the target type: duplicate field `text`"},
      {"{\"text\": \"a\", \"max_chars\": -1}", 422, "Failed to deserialize the JSON body into the target type: invalid"},
      // The integer field keeps its checks where a float field would read an infinity.
      {"{\"text\": \"a\", \"max_chars\": 1e39}", 422,
       "Failed to deserialize the JSON body into the target type: invalid type: floating point"},
      {"{\"text\": \"a\", \"max_chars\": 1e400}", 400,
       "Failed to parse the request body as JSON: number out of range at line 1 column 32"},
      {"[]", 422,
       "Failed to deserialize the JSON body into the target type: invalid length 0, expected struct HttpTtsRequest "
       "with 12 elements"},
      {"{\"text\": \"a\", \"speed\": null}", 422, "Failed to deserialize the JSON body into the target type: invalid type: null"},
  };
  for (const auto& c : cases) {
    auto decoded = decode_tts_request(c.body);
    ASSERT_FALSE(decoded) << c.body;
    EXPECT_EQ(decoded.error().result_int(), c.status) << c.body;
    EXPECT_EQ(decoded.error().body().substr(0, c.prefix.size()), c.prefix) << decoded.error().body();
    EXPECT_EQ(decoded.error()[bhttp::field::content_type], "text/plain; charset=utf-8");
  }
}

// Keys may come in any order, unknown keys with nested values are skipped, an integer reads into a
// float field and null leaves an optional field empty. The array form fills fields by position in
// record order, so three elements set text, speed and alpha and leave the rest at their defaults.
TEST(TtsRequest, ReadsObjectAndArrayFormsWithDefaults) {
  auto object = decode_tts_request(R"({"karaoke": true, "text": "xin chào", "speed": 1, "overrides": null,
                                       "visitor_id": {"skipped": [1, 2]}, "custom_reading": {"a": "b"}})");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->text, "xin chào");
  EXPECT_EQ(object->speed, 1.0f);
  EXPECT_EQ(object->alpha, 1.5f);
  EXPECT_EQ(object->max_chars, 300u);
  EXPECT_EQ(object->dialect, "north");
  EXPECT_FALSE(object->resolve_oov);
  EXPECT_TRUE(object->karaoke);
  EXPECT_FALSE(object->overrides);
  EXPECT_EQ(object->custom_reading->at("a"), "b");

  auto array = decode_tts_request(R"(["chào", 0.7, 2])");
  ASSERT_TRUE(array);
  EXPECT_EQ(array->text, "chào");
  EXPECT_EQ(array->speed, 0.7f);
  EXPECT_EQ(array->alpha, 2.0f);
  EXPECT_EQ(array->dialect, "north");
}

// The type must be application, with subtype json or ending in +json, compared without regard to
// case; parameters after a semicolon do not matter, while text/json, a longer subtype and extra
// letters after the suffix fail.
TEST(TtsRequest, JsonContentTypes) {
  for (const char* accepted : {"application/json", "application/json; charset=utf-8", "Application/JSON",
                               "application/problem+json", "application/vnd.api+json;x=1"})
    EXPECT_TRUE(is_json_content_type(accepted)) << accepted;
  for (const char* refused : {"", "text/plain", "text/json", "application/jsonx", "application/+jsonp", "json"})
    EXPECT_FALSE(is_json_content_type(refused)) << refused;
}

// The scheme word is case sensitive and exactly one blank follows it, so a doubled blank, a
// shorter, longer or differently cased token, or a trailing byte outside ASCII all fail.
TEST(TtsRequest, BearerCheckWantsTheExactHeader) {
  const std::optional<std::string> token = "s3cret Tok";
  struct Case {
    std::optional<std::string> header;
    bool passes;
  };
  const Case cases[] = {
      {"Bearer s3cret Tok", true},
      {std::nullopt, false},
      {"", false},
      {"bearer s3cret Tok", false},
      {"Bearer  s3cret Tok", false},
      {"Bearer s3cret tok", false},
      {"Bearer s3cret To", false},
      {"Bearer s3cret Tokk", false},
      {"Bearer", false},
      {"Bearer s3cret Tok\x80", false},
  };
  for (const auto& c : cases) {
    bhttp::fields headers;
    if (c.header) headers.set(bhttp::field::authorization, *c.header);
    EXPECT_EQ(check_bearer(headers, token), c.passes) << c.header.value_or("(none)");
    // With no server token, any header passes, including none.
    EXPECT_TRUE(check_bearer(headers, std::nullopt));
  }
  bhttp::fields headers;
  // A token may begin with a tab: only the one blank after the scheme separates it.
  headers.set(bhttp::field::authorization, "Bearer \tx");
  EXPECT_TRUE(check_bearer(headers, std::string("\tx")));
}

// White space, including the ideographic space, collapses before counting, and a text of digits
// and symbols alone is refused while one letter such as đ is enough.
TEST(TtsRequest, TextIsCollapsedCountedInCharactersAndNeedsALetter) {
  EXPECT_EQ(validate_text("  Xin \t chào\n\nbạn  ", 3000), "Xin chào bạn");
  EXPECT_EQ(validate_text(" \t\r\n\u3000", 3000).error(), "Nhập câu cần đọc");
  EXPECT_EQ(validate_text("123 + 4 = 127!", 3000).error(), "Cần ít nhất một chữ cái");
  EXPECT_EQ(validate_text("123 đ", 3000), "123 đ");

  std::string vietnamese;
  // Each ệ takes three UTF-8 bytes, so 3000 of them make 9000 bytes and still fit a limit of 3000
  // characters.
  for (int i = 0; i < 3000; ++i) vietnamese += "ệ";
  EXPECT_TRUE(validate_text(vietnamese, 3000));
  EXPECT_EQ(validate_text(vietnamese + "ệ", 3000).error(), "Tối đa 3000 ký tự");
  // Runs of blanks count once.
  std::string spaced;
  // 1500 letters joined by double blanks make 4498 bytes raw but collapse to 2999 characters: 1500
  // letters and 1499 blanks.
  for (int i = 0; i < 1500; ++i) spaced += i == 0 ? "a" : "  a";
  EXPECT_TRUE(validate_text(spaced, 2999));
  EXPECT_FALSE(validate_text(spaced, 2998));
}

// Values clamp to their ends: speed 0.5 to 2, alpha 0.5 to 3, max_chars 50 to 5000. The dialect
// match is case sensitive, so "South" reads as north, and a dictionary line for a word also in
// overrides wins. Fixed pauses raise the gate from 0.5 to 1.01.
TEST(TtsRequest, EngineOptionsClampRangesAndMergeReadings) {
  HttpTtsRequest request;
  request.speed = 5;
  request.alpha = 10;
  request.max_chars = 0;
  request.dialect = "South";
  request.overrides = json::TextMap{{"abc", "một"}, {"xyz", "hai"}};
  request.dictionary = "abc = ba\nkhông có dấu bằng\n";
  auto options = build_engine_options(request);
  EXPECT_EQ(options.speed, 2.0f);
  EXPECT_EQ(options.alpha, 3.0f);
  EXPECT_EQ(options.max_chars, 50u);
  EXPECT_EQ(options.gate, 0.5f);
  EXPECT_EQ(options.frontend.dialect, text::Dialect::north);
  EXPECT_EQ(options.frontend.readings.at("abc"), "ba");
  EXPECT_EQ(options.frontend.readings.at("xyz"), "hai");
  EXPECT_FALSE(options.frontend.resolve_oov);

  request.speed = 0;
  request.alpha = 0.1f;
  request.max_chars = 100000;
  request.fixed_pauses = true;
  request.dialect = "central";
  options = build_engine_options(request);
  EXPECT_EQ(options.speed, 0.5f);
  EXPECT_EQ(options.alpha, 0.5f);
  EXPECT_EQ(options.max_chars, 5000u);
  EXPECT_EQ(options.gate, 1.01f);
  EXPECT_EQ(options.frontend.dialect, text::Dialect::central);
}

}  // namespace
}  // namespace orvane::http
