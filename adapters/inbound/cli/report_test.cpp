#include "adapters/inbound/cli/report.hpp"

#include <gtest/gtest.h>

namespace orvane::cli {
namespace {

TEST(ErrorReport, LaysOutNoneOneAndSeveralCauses) {
  struct Case {
    Error error;
    std::string expected;
  };
  const Case cases[] = {
      {{"nạp acoustic a.onnx: hỏng", {}}, "Error: nạp acoustic a.onnx: hỏng\n"},
      {{"đọc x.json", {"No such file or directory (os error 2)"}},
       "Error: đọc x.json\n\nCaused by:\n    No such file or directory (os error 2)\n"},
      {{"a", {"b", "c\nd"}}, "Error: a\n\nCaused by:\n    0: b\n    1: c\n       d\n"},
      {{"a", {"x\ny"}}, "Error: a\n\nCaused by:\n    x\n    y\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_error_report(c.error), c.expected);
}

// Paths and keys may hold bytes that are not text: the console shows them as U+FFFD.
TEST(ConsoleText, ShowsNulAndBytesThatAreNotUtf8AsReplacementCharacters) {
  EXPECT_EQ(printable_text("đọc a.json\n"), "đọc a.json\n");
  EXPECT_EQ(printable_text(std::string("a\0b\xff.json\xe1\xbb", 11)), "a\uFFFDb\uFFFD.json\uFFFD");
}

// A name from a hub or a file cannot drive the terminal: every control character but tab and
// line feed shows as an escape.
TEST(ConsoleText, ShowsControlCharactersAsEscapes) {
  const std::pair<std::string, std::string> cases[] = {
      {"owner/\x1b]0;title\x07voice\tx\n", "owner/\\u{1b}]0;title\\u{7}voice\tx\n"},
      {"a\rb\x7f\x01", "a\\u{d}b\\u{7f}\\u{1}"},
      {"\u009b2J \u0085 \u00a0ơ", "\\u{9b}2J \\u{85} \u00a0ơ"},  // C1 controls; a no-break space stays
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(printable_text(text), shown);
}

}  // namespace
}  // namespace orvane::cli
