/*
 * Tests the OpenAPI builder in two ways. The first test works on the raw text: two calls must
 * match byte for byte, and it checks top-level key order, indentation and selected literal
 * fragments. The second test parses the text with nlohmann::json and checks counts of paths,
 * responses and schemas, plus the exact form of chosen entries.
 */
#include "core/application/app/openapi.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace orvane::app {
namespace {

TEST(OpenApi, TheSameTextOnEveryCallWithSortedKeysAndNoFinalLineBreak) {
  auto first = build_openapi_document();
  auto second = build_openapi_document();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  // The first 18 characters show that components opens the document at a two-space indent; the
  // back() check shows that nothing, not even a newline, follows the closing brace.
  EXPECT_EQ(first->substr(0, 18), "{\n  \"components\": ");
  EXPECT_EQ(first->back(), '}');
  // Top level in byte order, two blanks per level.
  std::size_t at = 0;
  // Each search starts at the previous hit, so the keys must appear in this order; openapi is
  // matched together with its value on the same line.
  for (const char* key : {"\n  \"components\"", "\n  \"info\"", "\n  \"openapi\": \"3.1.0\"", "\n  \"paths\"",
                          "\n  \"servers\""}) {
    auto found = first->find(key, at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }
  // These fragments check number formatting (1.0 kept as a double, 5000 and 20 as integers),
  // non-ASCII text written unescaped, and that a $ref object closes on the line right after its
  // value.
  for (const char* snippet : {
           "\"default\": 1.0,", "\"maximum\": 5000,", "\"default\": 20,", "\"description\": \"key = cách đọc\"",
           "\"url\": \"http://127.0.0.1:8000\"", "\"$ref\": \"#/components/schemas/TtsRequest\"\n",
       })
    EXPECT_NE(first->find(snippet), std::string::npos) << snippet;
}

TEST(OpenApi, TreeHoldsThePathsResponsesAndSchemasAsDescribed) {
  auto document = nlohmann::json::parse(*build_openapi_document());
  // Eight paths and seven schemas, matching what paths() and schemas() add.
  EXPECT_EQ(document["paths"].size(), 8u);
  EXPECT_EQ(document["components"]["schemas"].size(), 7u);
  const auto& tts = document["paths"]["/api/tts"]["post"];
  EXPECT_EQ(tts["responses"].size(), 4u);
  EXPECT_EQ(tts["responses"]["429"], (nlohmann::json{{"description", "Rate limited"}}));
  EXPECT_EQ(tts["requestBody"]["required"], true);
  // In the 200 answer "application/json" comes before "audio/wav" (byte order).
  EXPECT_EQ(tts["responses"]["200"]["content"].begin().key(), "application/json");
  EXPECT_EQ(document["paths"]["/api/openapi.json"]["get"]["responses"]["200"],
            (nlohmann::json{{"description", "OpenAPI JSON"}}));

  const auto& search = document["paths"]["/api/models/search"]["get"]["parameters"];
  ASSERT_EQ(search.size(), 2u);
  EXPECT_EQ(search[0]["name"], "q");
  // Optional parameters must lack the key entirely, not hold false.
  EXPECT_FALSE(search[0].contains("required"));
  EXPECT_FALSE(search[1].contains("required"));
  const auto& download = document["paths"]["/api/models/download"]["get"]["parameters"];
  EXPECT_EQ(download[1]["name"], "path");
  EXPECT_EQ(download[1]["required"], true);

  const auto& schemas = document["components"]["schemas"];
  EXPECT_EQ(schemas["TtsResponse"]["properties"]["karaoke"],
            (nlohmann::json{{"$ref", "#/components/schemas/Karaoke"}}));
  // All fourteen request properties, with text as the only required one.
  EXPECT_EQ(schemas["TtsRequest"]["properties"].size(), 14u);
  EXPECT_EQ(schemas["TtsRequest"]["required"], (nlohmann::json{"text"}));
  EXPECT_EQ(schemas["TtsResponse"]["required"], (nlohmann::json{"sample_rate", "duration_ms", "audio_base64"}));
  EXPECT_FALSE(schemas["Health"].contains("required"));
  EXPECT_EQ(schemas["StreamEvent"]["properties"]["type"]["enum"],
            (nlohmann::json{"units", "audio", "done", "error"}));
  EXPECT_EQ(document["servers"], (nlohmann::json::array({{{"url", "http://127.0.0.1:8000"}, {"description", "local"}}})));
}

}  // namespace
}  // namespace orvane::app
