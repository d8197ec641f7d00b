/*
 * Checks that parse_lexicon yields nothing for blank or comment-only texts. Checks the exact
 * entries, line numbers and warnings for a mix of good and bad rules, and that a final line feed
 * adds no line. Also checks lexicon_to_map on a duplicated key, and the lists and default flags of
 * sample_presets for several client kinds.
 */
#include "core/domain/text/lexicon.hpp"

#include <gtest/gtest.h>

namespace orvane::text {
namespace {

TEST(ParseLexicon, EmptyTextsAndComments) {
  // A '#' line is skipped even when it holds '=', and CRLF-only lines are blank, so none gives an
  // entry or a warning.
  for (std::string_view text : {"", "\n\n", "  # note = x\n\t\n# a=b", "\r\n  \r\n"}) {
    const LexiconParse parse = parse_lexicon(text);
    EXPECT_TRUE(parse.entries.empty()) << text;
    EXPECT_TRUE(parse.warnings.empty()) << text;
  }
}

TEST(ParseLexicon, RulesAndTheirWarnings) {
  const LexiconParse parse = parse_lexicon(
      "a=xin=chào\r\n"
      "  hn =  hà nội  \r\n"
      "không có dấu bằng\r\n"
      "=x\r\n"
      "hn = thủ đô\r\n"
      "x=\r\n"
      "zz = xyzzy\r\n"
      "ok = ok\r\n"
      "dấu = ...");
  ASSERT_EQ(parse.entries.size(), 6u);
  EXPECT_EQ(parse.entries[0].key, "a");
  EXPECT_EQ(parse.entries[0].value, "xin=chào");
  EXPECT_EQ(parse.entries[0].line, 1u);
  EXPECT_EQ(parse.entries[1].key, "hn");
  EXPECT_EQ(parse.entries[1].value, "hà nội");
  EXPECT_EQ(parse.entries[2].line, 5u);
  EXPECT_EQ(parse.entries[3].key, "zz");
  EXPECT_EQ(parse.entries[5].line, 9u);
  EXPECT_EQ(parse.warnings, (std::vector<std::string>{
                                "dòng 3: thiếu dấu =",
                                "dòng 4: key/value rỗng",
                                "dòng 5: key `hn` bị trùng",
                                "dòng 6: key/value rỗng",
                                "dòng 7: `xyzzy` có âm tiết fallback; audio có thể đọc khác",
                                "dòng 9: value `...` không parse được",
                            }));
  const TextMap map = lexicon_to_map(parse);
  EXPECT_EQ(map.at("hn"), "thủ đô");
  EXPECT_EQ(map.at("a"), "xin=chào");
  // Six entries with "hn" twice leave five keys.
  EXPECT_EQ(map.size(), 5u);
}

TEST(ParseLexicon, FinalLineFeedStartsNoLine) {
  const LexiconParse parse = parse_lexicon("a = b\n\nc = d\n");
  ASSERT_EQ(parse.entries.size(), 2u);
  EXPECT_EQ(parse.entries[1].line, 3u);
}

TEST(SamplePresets, ListsByClientKind) {
  auto ids = [](std::string_view kind) {
    std::vector<std::string> out;
    for (const auto& preset : sample_presets(kind)) out.push_back(preset.id);
    return out;
  };
  using Ids = std::vector<std::string>;
  // Case and blanks of the kind are ignored, "Extension" shares the web list, and "linux" or an
  // empty kind falls to the general list.
  EXPECT_EQ(ids(" IOS "), (Ids{"ios", "greeting"}));
  EXPECT_EQ(ids("Extension"), (Ids{"web", "greeting"}));
  EXPECT_EQ(ids("web"), (Ids{"web", "greeting"}));
  EXPECT_EQ(ids("desktop"), (Ids{"desktop", "greeting"}));
  EXPECT_EQ(ids("android"), (Ids{"android", "greeting", "ios"}));
  EXPECT_EQ(ids("linux"), (Ids{"greeting", "android", "ios"}));
  EXPECT_EQ(ids(""), (Ids{"greeting", "android", "ios"}));

  // Only the first preset is default; label and text are copied from the matching PRESETS row.
  const auto tui = sample_presets("tui");
  ASSERT_EQ(tui.size(), 2u);
  EXPECT_TRUE(tui[0].is_default);
  EXPECT_FALSE(tui[1].is_default);
  EXPECT_EQ(tui[0].text, "Xin chào, đây là bản TUI của Orvane.");
  EXPECT_EQ(tui[0].label, "TUI");
  EXPECT_EQ(tui[1].label, "Chào");
  EXPECT_EQ(tui[1].text, "Xin chào các bạn, hôm nay trời đẹp.");
  EXPECT_FALSE(SamplePreset::create("a", "b", "c").is_default);
}

}  // namespace
}  // namespace orvane::text
