/*
 * Checks debug_quote against a table of inputs and their expected quoted forms, then debug_list
 * and debug_optional on small cases, with each failure printing the expected text.
 */
#include "core/common/debug_format.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

TEST(DebugFormat, QuotesTextLikeTheDebugFormOfStrings) {
  // The NUL case is built with an explicit length of four, because a plain literal would stop at
  // the NUL. An ill-formed byte shows as upper-case \x hex, while escaped code points use
  // lower-case hex in braces.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", R"("plain")"},
      {R"(C:\models\a "b")", R"("C:\\models\\a \"b\"")"},
      {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
      {std::string("nul\0", 4), R"("nul\0")"},
      {"esc\x1b del\x7f", R"("esc\u{1b} del\u{7f}")"},
      {"tiếng Việt ' /", R"("tiếng Việt ' /")"},
      // A combining mark, a no-break space, a soft hyphen and a zero-width joiner are escaped.
      {"e\xcc\x81 a\xc2\xa0" "b\xc2\xad" "c\xe2\x80\x8d", R"("e\u{301} a\u{a0}b\u{ad}c\u{200d}")"},
      {"bad\xff", R"("bad\xFF")"},
      {"", R"("")"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(debug_quote(text), expected) << expected;
}

TEST(DebugFormat, ListsAndOptionalTexts) {
  const std::vector<std::string> names{"features", "x\"y"};
  EXPECT_EQ(debug_list(names), R"(["features", "x\"y"])");
  // An empty list gives "[]" because the separator is written only before items after the first.
  EXPECT_EQ(debug_list(std::vector<std::string>{}), "[]");
  EXPECT_EQ(debug_optional(std::string("v2")), R"(Some("v2"))");
  EXPECT_EQ(debug_optional(std::nullopt), "None");
}

}  // namespace
}  // namespace orvane
