#include "core/domain/text/clean.hpp"

#include <gtest/gtest.h>

namespace orvane::text {
namespace {

TEST(CleanText, CanonicalForm) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"  xin\t\tchào\n", "xin chào"},
      {" \t\n\u00A0\u3000 ", ""},
      {"", ""},
      {"\u201CA\u201D \u2018b\u2019", "\"A\" 'b'"},
      {"Chờ\u2026 xem", "Chờ... xem"},
      {"a\u0300 e\u0323\u0302", "à ệ"},
      {"một\u2003hai\u2028ba\u0085bốn", "một hai ba bốn"},
      // A zero-width space parts words as a blank does; other invisible characters go.
      {"a\u200Bb", "a b"},
      {"H.\u200B Đức H.\u00AD Đức co\u00ADop a\u2060b\uFEFF \u200Dc", "H. Đức H. Đức coop ab c"},
  };
  for (const auto& [text, cleaned] : cases) EXPECT_EQ(clean_text(text), cleaned) << text;
}

TEST(CleanText, FoldsCompatibilityCharactersNoReadingReads) {
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"ﬁle ﬂag", "file flag"},
      {"①② ⑴", "1 2 (1)"},  // set apart: two numbers, not twelve
      {"２０２４ ＡＢ ｚ 𝟏𝐀", "2024 AB z 1A"},
      {"10 µm", "10 μm"},  // the micro sign is the Greek mu
      {"37℃ 5 ㎞", "37°C 5 km"},
      {"ʰ ᴬ ª", "h A a"},
      {"ế ｅ̂", "ế ê"},  // a folded letter composes with its mark
      // Kept for the readings: number forms, and marks nobody says.
      {"x² H₂O ½ Ⅻ ⅻ iPhone™ ℠", "x² H2O ½ Ⅻ ⅻ iPhone™ ℠"},
      // The subscripts of a word that begins with a capital are the counts of a formula.
      {"CO₂ C₆H₁₂O₆ (NH₄)₂SO₄ x₁ aₙ Nội₂", "CO2 C6H12O6 (NH4)2SO4 x₁ aₙ Nội₂"},
      {"Tiếng Việt “có dấu” – đủ…", "Tiếng Việt \"có dấu\" – đủ..."},
  };
  for (const auto& [text, cleaned] : cases) EXPECT_EQ(clean_text(text), cleaned) << text;
}

TEST(CleanText, LetterRange) {
  for (const char32_t letter : {U'A', U'z', U'À', U'đ', U'ỹ', U'×', U'\u0300'}) EXPECT_TRUE(is_letter(letter));
  for (const char32_t other : {U'0', U' ', U'@', U'\u00BF', U'\u1EFA'}) EXPECT_FALSE(is_letter(other));
}

}  // namespace
}  // namespace orvane::text
