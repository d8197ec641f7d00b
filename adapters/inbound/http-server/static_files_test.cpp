/*
 * Checks that static_relative_path maps a request path to a relative path under the web directory,
 * dropping empty and dot segments and percent-decoding, and returns no value for any path that
 * climbs out through '..', whether written plainly or encoded, or that holds a backslash or one of
 * the refused encoded bytes; also checks that static_content_type picks a type by extension in any
 * letter case.
 */
#include "adapters/inbound/http-server/static_files.hpp"

#include <gtest/gtest.h>

namespace orvane::http {
namespace {

TEST(StaticFiles, RequestPathsStayInsideTheWebDirectory) {
  struct Case {
    const char* request;
    std::optional<const char*> relative;
  };
  const Case cases[] = {
      {"/", ""},
      {"/index.html", "index.html"},
      {"/app/main.js", "app/main.js"},
      {"/a//./b", "a/b"},
      {"/%61pp/x%20y", "app/x y"},
      {"/100%", "100%"},
      {"/../secret", std::nullopt},
      {"/a/../../secret", std::nullopt},
      {"/%2e%2e/secret", std::nullopt},
      {"/%2E%2E%2fsecret", std::nullopt},
      {"/a%2f..%2f..%2fsecret", std::nullopt},
      {"/..%5csecret", std::nullopt},
      {"/a\\b", std::nullopt},
      {"/a%00.html", std::nullopt},
      {"/%ff.html", std::nullopt},
  };
  for (const auto& c : cases) {
    auto relative = static_relative_path(c.request);
    // ASSERT rather than EXPECT, so a case whose presence differs stops before the value is read.
    ASSERT_EQ(relative.has_value(), c.relative.has_value()) << c.request;
    if (relative) {
      EXPECT_EQ(relative->string(), *c.relative) << c.request;
    }
  }
}

TEST(StaticFiles, ContentTypeFollowsTheExtension) {
  EXPECT_EQ(static_content_type("index.html"), "text/html");
  EXPECT_EQ(static_content_type("APP.JS"), "text/javascript");
  EXPECT_EQ(static_content_type("voice.onnx"), "application/octet-stream");
}

}  // namespace
}  // namespace orvane::http
