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

}  // namespace
}  // namespace orvane::cli
