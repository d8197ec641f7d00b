// Characters beside digits that no parser reads as they stand (superscripts, subscripts, the
// micro sign, vulgar fractions, Roman numeral characters, other compatibility characters),
// read through the whole front end as a user's synthesis reads them, out-of-vocabulary
// reading on: each reaches the encoder as words, never as a fallback token. Each table also
// holds the look-alikes that keep their reading.

#include "core/domain/text/number_forms.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "core/common/unicode.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/reading_test_support.hpp"

namespace orvane::text {
namespace {

using testing::expect_readings;

TEST(NumberFormReadings, SuperscriptsArePowersWhereMathematicsHasThem) {
  expect_readings({
      {"(a + b)² = a² + 2ab + b²", "mở ngoặc a cộng bê đóng ngoặc mũ hai bằng a mũ hai cộng hai a bê cộng bê mũ hai"},
      {"(x+1)²", "mở ngoặc ích cộng một đóng ngoặc mũ hai"},
      {"2⁵", "hai mũ năm"},
      {"10⁻³", "mười mũ trừ ba"},
      {"Diện tích a², thể tích a³", "diện tích a mũ hai thể tích a mũ ba"},
      {"Nghiệm x⁻¹ và xⁿ⁺¹", "nghiệm ích mũ trừ một và ích mũ en cộng một"},
      {"Khoảng 6,02·10²³ hạt", "khoảng sáu phẩy không hai nhân mười mũ hai mươi ba hạt"},
      {"Tần số 10⁹ Hz", "tần số mười mũ chín héc"},
      {"Hệ số 10²⁴", "hệ số mười mũ hai mươi tư"},
      {"Hệ số 10²⁴", "hệ số mười mũ hai mươi bốn", Dialect::south},
      {"Chỉ số α₁ và β²", "chỉ số an pha chỉ số một và bê ta mũ hai"},
      {"Hệ số κ, τ và χ²", "hệ số ca pa tô và khi mũ hai"},
      // A unit's power.
      {"Gia tốc 9,8 m/s²", "gia tốc chín phẩy tám mét trên giây bình phương"},
      {"Mật độ 3 kg/m³, 4 m⁴ và s⁻¹", "mật độ ba ki lô gam trên mét lập phương bốn mét mũ bốn và giây mũ trừ một"},
      // Elsewhere, a superscript is its digits: a note after a word.
      {"Hà Nội²", "hà nội hai"},
      {"Hà Nội² và Huế³, chú thích¹⁰", "hà nội hai và huế ba chú thích mười"},
      {"10²x", "mười hai ích"},
      // Kept: the readings powers had before.
      {"σ² là phương sai", "xích ma mũ hai là phương sai"},
      {"E = mc², 10³ = 1000", "e bằng em xê mũ hai mười mũ ba bằng một nghìn"},
      {"Căn hộ 75 m² giá 3,2 tỷ", "căn hộ bảy mươi lăm mét bình phương giá ba phẩy hai tỷ"},
      {"Giá mỗi m² đất, 1 km²", "giá mỗi mét bình phương đất một ki lô mét bình phương"},
  });
}

TEST(NumberFormReadings, SubscriptsAreIndicesOrTheCountsOfAFormula) {
  expect_readings({
      {"H₂O", "hi đờ rô hai ô xi"},
      {"x₁ + x₂", "ích chỉ số một cộng ích chỉ số hai"},
      {"Dãy a₁, a₂, …, aₙ", "dãy a chỉ số một a chỉ số hai a chỉ số en"},
      {"Giá trị x₁₂ và y₀", "giá trị ích chỉ số mười hai và i dài chỉ số không"},
      {"x₂₄", "ích chỉ số hai mươi bốn", Dialect::south},
      // A formula reads as it reads written with digits: CO2 is in the phrase table.
      {"CO₂", "xê ô hai"},
      {"Khí CO2 và H2O", "khí xê ô hai và hi đờ rô hai ô xi"},
      {"Đường C₆H₁₂O₆, khí O₂", "đường các bon sáu hi đờ rô mười hai ô xi sáu khí ô xi hai"},
      {"Bụi PM₂.₅ và PM2.5", "bụi pê em hai phẩy năm và pê em hai phẩy năm"},
      // A charge in superscripts.
      {"Ion Fe³⁺, SO₄²⁻, Na⁺, Cl⁻ và NH₄⁺",
       "i on sắt ba dương lưu huỳnh ô xi bốn hai âm na tri dương cờ lo âm và ni tơ hi đờ rô bốn dương"},
  });
}

TEST(NumberFormReadings, MicroSignFractionsAndRomanNumerals) {
  expect_readings({
      {"10 µm", "mười mi cờ rô mét"},
      {"10 μm", "mười mi cờ rô mét"},  // the Greek mu
      {"Hạt 5 µg, 3 µs", "hạt năm mi cờ rô gam ba mi cờ rô giây"},
      {"Hệ số µ bằng 0,5", "hệ số miu bằng không phẩy năm"},
      {"½", "một phần hai"},
      {"¾", "ba phần tư"},
      {"½ giờ, ⅓ số người, ¼ chặng, ⅛", "một phần hai giờ một phần ba số người một phần tư chặng một phần tám"},
      {"Chia 3½ cái bánh", "chia ba và một phần hai cái bánh"},
      {"Đúng 1001½", "đúng một nghìn không trăm linh một và một phần hai"},
      {"Đúng 1001½", "đúng một ngàn không trăm lẻ một và một phần hai", Dialect::south},
      // Before a unit, the fraction is read with the measurement, as «1/2 kg» is.
      {"Nặng ½ kg, cao 1¾ m", "nặng một phần hai ki lô gam cao một và ba phần bốn mét"},
      {"Ⅻ", "mười hai"},
      {"Thế kỷ ⅩⅩⅠ, chương Ⅳ, năm ⅯⅯⅩⅩⅣ", "thế kỷ hai mươi mốt chương bốn năm hai nghìn không trăm hai mươi tư"},
      {"Chương ⅩⅩⅣ", "chương hai mươi bốn", Dialect::south},
      {"Tập ⅱ và ⅡⅡ", "tập hai và hai hai"},  // no numeral as a whole: each its own
      // Kept: Roman numerals in letters, fractions with a slash.
      {"Thế kỷ XXI, Chương IV", "thế kỷ hai mươi mốt chương bốn"},
      {"Nhóm máu A, size X, vitamin C", "nhóm máu a sai ích vi ta min xê"},
      {"Tỉ số 1/2 và 3/4", "tỉ số một phần hai và ba phần tư"},
  });
}

TEST(NumberFormReadings, CompatibilityCharactersReadAsTheirPlainForms) {
  expect_readings({
      {"Bước ①, bước ②, mục ⑳", "bước một bước hai mục hai mươi"},
      {"①②", "một hai"},
      {"Năm ２０２４ tôi học ＡＢＣ", "năm hai nghìn không trăm hai mươi tư tôi học a bê xê"},
      {"Trang 𝟏𝟐, ﬁle và ﬂag", "trang mười hai phai và phờ lác"},
      {"Nhiệt độ 37℃, 98℉, đường dài 5 ㎞", "nhiệt độ ba mươi bảy độ xê chín mươi tám độ ép đường dài năm ki lô mét"},
      // Kept: a mark nobody says.
      {"iPhone™ mới", "ai phôn mới"},
  });
}

TEST(NumberForms, EveryCharacterOfAFormIsOneOfItsRanges) {
  for (const char32_t superscript : {U'⁰', U'¹', U'²', U'³', U'⁹', U'⁺', U'⁻', U'⁽', U'ⁿ', U'ⁱ'}) {
    EXPECT_EQ(number_form(superscript), NumberForm::superscript);
  }
  for (const char32_t subscript : {U'₀', U'₉', U'₋', U'₎', U'ₐ', U'ₜ'}) EXPECT_EQ(number_form(subscript), NumberForm::subscript);
  for (const char32_t fraction : {U'¼', U'½', U'¾', U'⅐', U'⅟', U'↉'}) {
    EXPECT_EQ(number_form(fraction), NumberForm::vulgar_fraction);
  }
  for (const char32_t roman : {U'Ⅰ', U'Ⅻ', U'ⅿ', U'ↂ', U'ↈ'}) EXPECT_EQ(number_form(roman), NumberForm::roman_numeral);
  for (const char32_t other : {U'2', U'a', U'°', U'µ', U'Ↄ', U'ↄ', U'①', U'\u2072', U'\u208F'}) {
    EXPECT_EQ(number_form(other), NumberForm::none) << static_cast<std::uint32_t>(other);
  }
  EXPECT_TRUE(holds_number_form("Hà Nội²"));
  EXPECT_FALSE(holds_number_form("“Hà Nội” – 2°"));
  EXPECT_EQ(find_number_form("x² và ½", 0, NumberForm::vulgar_fraction), std::string_view("x² và ").size());
  EXPECT_EQ(fold_script("⁻³"), "-3");
  EXPECT_EQ(fold_script("ⁿ⁺¹"), "n+1");
  EXPECT_EQ(vulgar_fraction_parts("¾").numerator, "3");
  EXPECT_EQ(vulgar_fraction_parts("¾").denominator, "4");
  EXPECT_EQ(vulgar_fraction_parts("⅟").denominator, "");
}

TEST(NumberForms, RomanNumeralCharacters) {
  const std::vector<std::pair<std::string_view, std::optional<std::uint32_t>>> cases = {
      {"Ⅻ", 12}, {"ⅻ", 12}, {"Ⅹ", 10}, {"Ⅿ", 1000}, {"ↂ", 10000}, {"ↈ", 100000}, {"ⅩⅡ", 12},
      {"ⅭⅮ", 400},  // two characters are no abbreviation, as CD in letters would be
      {"ⅯⅯⅩⅩⅣ", 2024}, {"ⅡⅡ", std::nullopt}, {"ⅤⅩ", std::nullopt}};
  for (const auto& [characters, value] : cases) EXPECT_EQ(read_roman_numeral_characters(characters), value) << characters;
}

}  // namespace
}  // namespace orvane::text
