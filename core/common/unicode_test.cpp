/*
 * Checks the unicode functions against fixed results: replacement of ill-formed UTF-8,
 * conversions, the normalisation forms, property lookups, display widths and full case mapping.
 * The property and width results rely on the Unicode data that ICU supplies.
 */
#include "core/common/unicode.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace orvane::unicode {
namespace {

// Each broken input must fail the check, repair to the expected number of U+FFFD, and still give
// valid UTF-8 after nfc and to_lower.
TEST(Unicode, Utf8CheckAndRepair) {
  EXPECT_TRUE(is_valid_utf8("Tiếng Việt 😀"));
  // The replacement counts follow decode_sequence: a byte that starts nothing is one replacement
  // on its own, while a sequence cut off by the end collapses into one.
  const std::vector<std::pair<std::string_view, std::string_view>> broken = {
      {"a\xff" "b", "a\uFFFD" "b"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},               // overlong
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},     // surrogate
      {"\xE1\xBA", "\uFFFD"},                     // cut short: one replacement
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const auto& [bytes, repaired] : broken) {
    EXPECT_FALSE(is_valid_utf8(bytes));
    EXPECT_EQ(repair_utf8(bytes), repaired);
    EXPECT_TRUE(is_valid_utf8(nfc(bytes)));
    EXPECT_TRUE(is_valid_utf8(to_lower(bytes)));
  }
  // The stray byte counts as one scalar value between a and b.
  EXPECT_EQ(char_count("a\xff" "b"), 3u);
}

TEST(Unicode, Conversions) {
  const std::string text = "Đà Nẵng 😀";
  // Nine values: Đ, à, space, N, ẵ, n, g, space and the emoji.
  EXPECT_EQ(char_count(text), 9u);
  EXPECT_EQ(to_u32(text), U"Đà Nẵng 😀");
  EXPECT_EQ(to_utf8(to_u32(text)), text);
  std::size_t pos = 0;
  EXPECT_EQ(next_code_point(text, pos), U'Đ');
  // Đ takes two bytes, so pos moves to 2.
  EXPECT_EQ(pos, 2u);
}

TEST(Unicode, Normalization) {
  EXPECT_EQ(nfc("a\u0300"), "à");
  EXPECT_EQ(nfd("à"), "a\u0300");
  EXPECT_EQ(nfc("e\u0323\u0302"), "ệ");  // combining marks reordered and composed
  // Only compatibility forms fold; the precomposed ệ is kept.
  EXPECT_EQ(nfkc("ﬁ ① ＡＢ µ ½ Ⅻ ệ"), "fi 1 AB μ 1⁄2 XII ệ");
  for (const char32_t folded : {U'ﬁ', U'①', U'Ａ', U'µ', U'½', U'Ⅻ', U'²', U'₂', U'™'}) {
    EXPECT_TRUE(has_compatibility_decomposition(folded)) << static_cast<std::uint32_t>(folded);
  }
  for (const char32_t kept : {U'a', U'ệ', U'Ω', U'\u2126', U'α', U'–'}) {
    EXPECT_FALSE(has_compatibility_decomposition(kept)) << static_cast<std::uint32_t>(kept);
  }
}

TEST(Unicode, Properties) {
  EXPECT_TRUE(is_white_space(U'\u00A0'));
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_FALSE(is_white_space(U'\u200B'));
  EXPECT_TRUE(is_alphabetic(U'ệ'));
  EXPECT_FALSE(is_alphabetic(U'5'));
  EXPECT_TRUE(is_uppercase(U'Đ'));
  EXPECT_EQ(numeric_value(U'Ⅻ'), 12.0);
  EXPECT_EQ(numeric_value(U'ↈ'), 100000.0);
  EXPECT_EQ(numeric_value(U'½'), 0.5);
  EXPECT_EQ(numeric_value(U'a'), std::nullopt);
  EXPECT_TRUE(is_lowercase(U'đ'));
  EXPECT_TRUE(is_decimal_digit(U'\u0663'));
  EXPECT_TRUE(is_letter_number(U'Ⅻ'));
  EXPECT_TRUE(is_other_number(U'½'));
  EXPECT_TRUE(is_numeric(U'²'));
  EXPECT_FALSE(is_numeric(U'一'));  // has a numeric value, but is a letter
  EXPECT_TRUE(is_alphanumeric(U'一'));
  EXPECT_EQ(combining_class(U'\u0300'), 230u);
  EXPECT_EQ(combining_class(U'\u0323'), 220u);
  EXPECT_EQ(combining_class(U'a'), 0u);
}

TEST(Unicode, DisplayWidth) {
  // The cases cover each branch: marks, format, control and Hangul vowels give 0; the soft hyphen
  // and ambiguous-width signs give 1; wide and fullwidth give 2.
  const std::pair<char32_t, unsigned> cases[] = {
      {U'a', 1},      {U'ộ', 1},      {U'\u0300', 0}, {U'\u0323', 0}, {U'\u200B', 0}, {U'\t', 0},
      {U'一', 2},     {U'\uFF21', 2}, {U'ⓘ', 1},      {U'×', 1},      {U'─', 1},      {U'\u00AD', 1},
      {U'\u1160', 0}, {U'가', 2},
  };
  for (const auto& [cp, width] : cases) EXPECT_EQ(display_width(cp), width) << static_cast<unsigned>(cp);
}

TEST(Unicode, FullCaseMapping) {
  // The root locale lowers İ to i plus a combining dot above.
  EXPECT_EQ(to_lower("ĐẶNG İ"), "đặng i\u0307");
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  EXPECT_EQ(to_lower("ΟΔΟΣ"), "οδο\u03C2");  // final sigma
  EXPECT_EQ(to_lower(U'İ'), U"i\u0307");
  EXPECT_EQ(to_upper(U'ß'), U"SS");
  // Non-ASCII letters are left unchanged.
  EXPECT_EQ(ascii_lower("ÀBC"), "Àbc");
  EXPECT_EQ(ascii_upper("àbc"), "àBC");
}

}  // namespace
}  // namespace orvane::unicode
