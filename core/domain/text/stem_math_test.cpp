#include "core/domain/text/stem_math.hpp"

#include <string>

#include <gtest/gtest.h>

#include "core/common/test_support.hpp"

namespace orvane::text {
namespace {

const NumberReader north = stem_number_reader(Dialect::north);

struct Case {
  const char* text;
  const char* reading;
};

TEST(ReadLatexMath, Examples) {
  const Case cases[] = {
      {"x^2", "ích mũ hai"},
      {"x_1", "ích chỉ số một"},
      {"f(x)", "ép mở ngoặc ích đóng ngoặc"},
      {"\\frac{1}{2}", "phân số một trên hai"},
      {"\\frac{\\frac{1}{2}}{3}", "phân số phân số một trên hai trên ba"},
      {"\\frac{\\frac{a}{b}}{\\frac{c}{d}}", "phân số phân số a trên bê trên phân số xê trên dê"},
      {"\\sqrt[3]{8}", "căn bậc ba của tám"},
      {"\\sqrt{x}", "căn bậc hai của ích"},
      {"a \\leq b", "a nhỏ hơn hoặc bằng bê"},
      {"\\alpha + \\beta", "an pha cộng bê ta"},
      {"\\Delta x + \\Omega", "đen ta ích cộng ô mê ga"},
      {"x^{y^{2}}", "ích^ mở ngoặc nhọn i dài mũ hai đóng ngoặc nhọn"},
      {"\\foo", "\\foo"},
      {"\\\\alpha", "an pha"},
      {"\\text{khi } x \\neq 0", "khi ích khác không"},
      {"\\mathbf{v} \\cdot \\mathbf{w}", "vê nhân vê kép"},
      {"a\\,b\\;c\\!d", "a bê cd"},
      {"a <= b -> c != d", "a nhỏ hơn hoặc bằng bê suy ra xê khác dê"},
      {"50%", "năm mươi phần trăm"},
      {"[L]", "mở ngoặc vuông e lờ đóng ngoặc vuông"},
      {"  \t ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(read_latex_math(c.text, north), c.reading) << c.text;
}

TEST(ReadLatexMath, NumbersFollowTheReadersDialect) {
  EXPECT_EQ(read_latex_math("24", north), "hai mươi tư");
  EXPECT_EQ(read_latex_math("24", stem_number_reader(Dialect::central)), "hai mươi tư");
  EXPECT_EQ(read_latex_math("24", stem_number_reader(Dialect::south)), "hai mươi bốn");
}

TEST(ReadLatexMath, MendedJoins) {
  const Case cases[] = {
      // A decimal is one number, not two around a false sentence end.
      {"3.14", "ba phẩy một bốn"},
      {"3,14", "ba phẩy một bốn"},
      {"{1,2,3}", "mở ngoặc nhọn một,hai,ba đóng ngoặc nhọn"},
      // Numbers of any length.
      {"99999999999999999999",
       "chín mươi chín tỷ chín trăm chín mươi chín triệu chín trăm chín mươi chín nghìn chín trăm chín mươi "
       "chín tỷ chín trăm chín mươi chín triệu chín trăm chín mươi chín nghìn chín trăm chín mươi chín"},
      // A command ends where its letters end.
      {"\\left( x \\right)", "mở ngoặc ích đóng ngoặc"},
      {"a \\cdots b", "a \\cdots bê"},
      {"\\neg p", "\\neg pê"},
      {"\\inf S", "\\inf ét"},
      {"\\notin A", "không thuộc a"},
      {"\\subseteq B", "là tập con hoặc bằng của bê"},
      // Command readings, powers, indices, fractions and roots stand apart from their neighbours.
      {"a\\times b", "a nhân bê"},
      {"2\\pi", "hai pi"},
      {"x_1x_2", "ích chỉ số một ích chỉ số hai"},
      {"a^2b^2", "a mũ hai bê mũ hai"},
      {"\\frac{1}{2}x", "phân số một trên hai ích"},
      {"2\\sqrt{2}", "hai căn bậc hai của hai"},
      // A coefficient before a lone letter, but not before a one-letter unit.
      {"2x", "hai ích"},
      {"2x + 3y = 7", "hai ích cộng ba i dài bằng bảy"},
      {"3cm", "3cm"},
      {"5m", "5m"},
      {"2xy", "2xy"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_latex_math(c.text, north), c.reading) << c.text;
}

TEST(ReadStem, TriggerAndWhiteSpace) {
  EXPECT_EQ(read_stem("xin  chào\tbạn ", north), "xin  chào\tbạn ");
  EXPECT_EQ(read_stem("có  3   quả", north), "có 3 quả");
  EXPECT_EQ(read_stem("a  %  b", north), "a % b");
}

TEST(ReadStem, Examples) {
  const Case cases[] = {
      {"Cho $x^2 + 1$ và $$\\frac{a}{b}$$.", "Cho ích mũ hai cộng một và phân số a trên bê."},
      {"\\(\\alpha\\) và \\[\\beta\\]", "an pha và bê ta"},
      {"Ta có \\frac{1}{2} và \\sqrt[3]{8}", "Ta có phân số một trên hai và căn bậc ba của tám"},
      {"\\frac{\\frac{1}{2}}{3}", "\\frac{phân số một trên hai}{3}"},
      {"\\ce{NaCl} và NaCl 1", "na tri cờ lo và NaCl 1"},
      {"\\ce{H2O + CO2}", "hi đờ rô hai ô xi + các bon ô xi hai"},
      {"\\chem{Xy2}", "Xy hai"},
      {"S = πr² và ΔT", "S = pi e rờ mũ hai và đen ta T"},
      {"ion Fe3+ và O2- trong H2SO4", "ion sắt ba dương và ô xi hai âm trong hi đờ rô hai lưu huỳnh ô xi bốn"},
      {"Ca(OH)2 là bazơ", "can xi mở ngoặc ô xi hi đờ rô đóng ngoặc hai là bazơ"},
      {"giấy A4, C2 và MP3", "giấy A4, C2 và MP3"},
      {"$3cm$", "ba xen ti mét"},
      {"$3.14$", "ba phẩy một bốn"},
      {"$24$", "hai mươi tư"},
      // Money is no mathematics: "$" before a digit closes no pair.
      {"giá $5 và $10", "giá $5 và $10"},
      {"$x$ và $5", "ích và $5"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_stem(c.text, north), c.reading) << c.text;
}

TEST(StemTriggers, HoldTheSlashOfUnitRatios) {
  EXPECT_EQ(STEM_TRIGGERS.size(), 16u);
  EXPECT_NE(STEM_TRIGGERS.find(U'/'), std::u32string_view::npos);
  EXPECT_NE(STEM_TRIGGERS.find(U'×'), std::u32string_view::npos);
}

// Inputs on which a search from every position would rescan the rest of the text: each
// family of patterns leaves them as they were, in time linear in their length.
TEST(ReadStem, PathologicalInputsStayAsWritten) {
  struct Input {
    std::string_view before;
    std::string_view piece;  // repeated
    std::string_view after;
    std::string_view read_after;  // the reading of `after`; the rest stays as written
    std::size_t times;            // at the smaller size
  };
  const Input inputs[] = {
      // Math delimiters: the closing \) on another line (the line break becomes a blank).
      {"", "\\(a", "\n\\)", " \\)", 10'000},
      // Math delimiters: money closes no pair.
      {"$", "a", "$1", "$1", 50'000},
      // Formulas: a capital word without its digit.
      {"%", "A(", "", "", 10'000},
      // Measures: a product and a range that never reach a unit.
      {"", "1x", "", "", 10'000},
      {"", "1-", "km", "km", 10'000},
      // Fractions and roots never closed.
      {"\\sqrt[", "\\frac{a", "", "", 5'000},
  };
  for (const auto& input : inputs) {
    const auto growth = testing::growth_from_n_to_4n(
        [&](std::size_t times) {
          const std::string repeated = testing::repeated(input.piece, times);
          const std::string text = std::string(input.before) + repeated + std::string(input.after);
          const std::string reading = read_stem(text, north);
          EXPECT_TRUE(reading == std::string(input.before) + repeated + std::string(input.read_after))
              << text.substr(0, 12) << " became " << reading.substr(0, 80);
        },
        input.times);
    EXPECT_TRUE(growth.linear()) << input.before << input.piece << ": " << growth;
  }
}

TEST(ReadLatexMath, DeepFractionsStayAsWritten) {
  std::string nested = "1";
  for (int i = 0; i < 200; ++i) nested = "\\frac{" + nested + "}{2}";
  const std::string reading = read_latex_math(nested, north);
  EXPECT_TRUE(reading.starts_with("\\frac mở ngoặc nhọn")) << reading.substr(0, 40);
}

// Linear in the digits, though the reading of a million of them is 12 MB of words that every
// later pass walks through.
TEST(ReadStem, AMillionDigitsInMathematics) {
  const auto growth = testing::growth_from_n_to_4n(
      [](std::size_t slices) {
        const std::string reading = read_stem("$" + std::string(9 * slices, '7') + "$", north);
        EXPECT_TRUE(reading.starts_with("bảy trăm bảy mươi bảy triệu bảy trăm bảy mươi bảy nghìn"))
            << reading.substr(0, 80);
      },
      27'778);
  EXPECT_TRUE(growth.linear()) << growth;
}

}  // namespace
}  // namespace orvane::text
