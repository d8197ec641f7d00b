#include "core/domain/text/normalizer.hpp"

#include <gtest/gtest.h>

namespace orvane::text {
namespace {

struct Case {
  std::string_view input;
  std::string_view expected;
  Dialect dialect = Dialect::north;
};

class NormalizeTextTest : public ::testing::Test {
 protected:
  std::string normalize(std::string_view text, Dialect dialect = Dialect::north) {
    const TextFrontend& frontend = frontend_for(dialect);
    return normalize_text(text, dialect, &frontend);
  }

  void expect_all(std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(normalize(c.input, c.dialect), c.expected) << c.input;
  }

 private:
  const TextFrontend& frontend_for(Dialect dialect) {
    static const TextFrontend north = TextFrontend::create(Dialect::north);
    static const TextFrontend central = TextFrontend::create(Dialect::central);
    static const TextFrontend south = TextFrontend::create(Dialect::south);
    switch (dialect) {
      case Dialect::central: return central;
      case Dialect::south: return south;
      default: return north;
    }
  }
};

TEST_F(NormalizeTextTest, EndToEndReadings) {
  expect_all({
      {"Hẹn lúc 7h30 ngày 12/05/2024.",
       "Hẹn lúc bảy giờ ba mươi phút ngày mười hai tháng năm năm hai nghìn không trăm hai mươi tư."},
      {"7h05", "bảy giờ năm phút"},
      {"7h05", "bảy giờ năm phút", Dialect::central},
      {"21h07", "hai mươi mốt giờ bảy phút", Dialect::south},
      {"25h", "hai mươi lăm giờ"},
      {"8:05", "tám giờ năm phút"},
      {"9:05", "chín giờ năm phút", Dialect::south},
      {"ngày 5-6-2024", "ngày năm tháng sáu năm hai nghìn không trăm hai mươi tư"},
      {"5-6-2024", "ngày năm tháng sáu năm hai nghìn không trăm hai mươi tư"},
      {"31/2/2024", "ngày ba mươi mốt tháng hai năm hai nghìn không trăm hai mươi tư"},
      {"12.05.2024", "ngày mười hai tháng năm năm hai nghìn không trăm hai mươi tư"},
      {"Gọi +84912345678", "Gọi không chín một hai ba bốn năm sáu bảy tám"},
      {"0912345678", "không chín một hai ba bốn năm sáu bảy tám"},
      {"0912 345 678", "không chín một hai ba bốn năm sáu bảy tám"},
      {"Giá 50.000 VND", "Giá năm mươi nghìn đồng"},
      {"50000d", "năm mươi nghìn đồng"},
      {"1.000.000đ", "một triệu đồng"},
      {"$5", "năm đô la"},
      {"20$", "hai mươi đô la"},
      {"3.141", "ba nghìn một trăm bốn mươi mốt"},
      {"3,14", "ba phẩy một bốn"},
      {"1,000", "một phẩy không không không"},
      {"2/3 %", "hai phần ba phần trăm"},
      {"1/2%", "một phần hai phần trăm"},
      {"3/4", "ba phần tư"},
      {"12/2024", "mười hai phần hai nghìn không trăm hai mươi tư"},
      {"12,5%", "mười hai phẩy năm phần trăm"},
      {"100%", "một trăm phần trăm"},
      {"5-10%", "năm đến mười phần trăm"},
      {"1.5 - 2.5", "một phẩy năm đến hai phẩy năm"},
      {"Giá từ 5-10.", "Giá từ năm đến mười."},
      {"Tăng 2,5-3%. Giảm 2-3. Xong", "Tăng hai phẩy năm đến ba phần trăm. Giảm hai đến ba. Xong"},
      {"Mục 2-3.5", "Mục hai đến ba phẩy năm"},
      {"50% > 30%", "năm mươi phần trăm lớn hơn ba mươi phần trăm"},
      {"2 + 3 = 5", "hai cộng ba bằng năm"},
      {"1920x1080", "một nghìn chín trăm hai mươi nhân một nghìn không trăm tám mươi"},
      {"32/13/2024", "ba mươi hai/mười ba/hai nghìn không trăm hai mươi tư"},  // the last step reads the 32
      {"-3-5", "âm ba-năm"},
      {"-5", "âm năm"},
      {"0912", "không chín một hai"},
      {"05/ngày", "năm một ngày"},  // a count per day, never five days
      {"Năm 2024.", "Năm hai nghìn không trăm hai mươi tư."},
      {"4G", "bốn giê"},
      {"5 G", "năm G"},
      {"x ≥ 5", "x lớn hơn hoặc bằng năm"},
  });
}

TEST_F(NormalizeTextTest, MatchesTheRulesRefuseStayForLaterRules) {
  expect_all({
      // No clock time: both numbers are read, the colon stays.
      {"25:70", "hai mươi lăm:bảy mươi"},
      // Letters glued to the number: the token pass reads both where they stand.
      {"500d", "năm trăm dê"},
      {"15h45x", "mười lăm hát bốn mươi lăm ích"},
      {"COVID-19", "cô vít-mười chín"},
      // A decimal glued to letters no unit reads keeps its mark, with a comma as with a dot.
      {"1,5HP", "một phẩy năm hát pê"},
      {"1.5HP", "một phẩy năm hát pê"},
      {"1,5 HP", "một phẩy năm HP"},
      {"12,35X", "mười hai phẩy ba năm ích"},
      {"v1,5", "vê một phẩy năm"},
      {"1,2,3", "một phẩy hai,ba"},
  });
}

// The last step reads every ASCII digit that the rules before it leave: as a number, or digit
// by digit with a leading zero or more than 15 digits; and no reading is glued to a letter.
TEST_F(NormalizeTextTest, NoDigitIsLeftUnreadNorGluedToALetter) {
  expect_all({
      {"Điểm .8 thôi", "Điểm .tám thôi"},
      {"Mã .05 và ..1234567890123456",
       "Mã .không năm và ..một hai ba bốn năm sáu bảy tám chín không một hai ba bốn năm sáu"},
      {"Điểm .24 thôi", "Điểm .hai mươi bốn thôi", Dialect::south},
      {"9/5Bình", "chín phần năm Bình"},
      {"US$5", "US năm đô la"},
  });
}

TEST_F(NormalizeTextTest, ADayAndMonthOrAMonthAndYearAfterTheirWordIsADate) {
  expect_all({
      {"ngày 15/8", "ngày mười lăm tháng tám"},
      {"Lễ Ngày 2/9.", "Lễ Ngày hai tháng chín."},
      {"uống ngày 2-3 lần", "uống ngày hai đến ba lần"},
      {"tháng 11/2024", "tháng mười một năm hai nghìn không trăm hai mươi tư"},
      {"Tháng 3.2023,", "Tháng ba năm hai nghìn không trăm hai mươi ba,"},
      // Out of range, or without the word: a fraction as before.
      {"ngày 32/8", "ngày ba mươi hai phần tám"},
      {"tháng 13/2024", "tháng mười ba phần hai nghìn không trăm hai mươi tư"},
      {"15/8", "mười lăm phần tám"},
      {"ngày 15/8/2024", "ngày mười lăm tháng tám năm hai nghìn không trăm hai mươi tư"},
  });
}

TEST_F(NormalizeTextTest, DigitsGluedToLettersAreReadInPlaceApartFromTheLetters) {
  expect_all({
      {"16GB", "mười sáu gi ga bai"},
      {"QL1A", "quốc lộ một A"},
      {"U23", "U hai mươi ba"},
      {"PM2.5.", "pê em hai phẩy năm."},
      {"500k", "năm trăm nghìn"},
      {"iPhone15 và Win10", "ai phôn mười lăm và uyn mười"},
      {"xe A01 của xyz9", "xe A không một của ích i dét chín"},
      {"v1.2.3", "vê một chấm hai chấm ba"},
      // Not a formula: R is no element.
      {"RON95", "rôn chín mươi lăm"},
  });
}

TEST_F(NormalizeTextTest, SignsWithoutDigits) {
  expect_all({
      {"a == b", "a == b"},
      {"a != b", "a != b"},
      {"a = b", "a bằng b"},
      {"x & y", "x và y"},
      {"a<b", "a nhỏ hơn b"},
      // "≥" is no trigger: without a digit the rule chain is skipped and the sign stays.
      {"x ≥ y", "x ≥ y"},
  });
}

TEST_F(NormalizeTextTest, DecimalsEndingASentenceAreRead) {
  expect_all({
      {"Tỷ lệ là 3,5.", "Tỷ lệ là ba phẩy năm."},
      {"xấp xỉ 3,14159.", "xấp xỉ ba phẩy một bốn một năm chín."},
      {"3,5. Sau đó", "ba phẩy năm. Sau đó"},
      // A full stop followed by more digits is no sentence end: "3,5" is not read as one.
      {"3,5.6", "ba,năm phẩy sáu"},
  });
}

TEST_F(NormalizeTextTest, NegativeDecimalsKeepTheirSign) {
  expect_all({
      {"-2,5 độ", "âm hai phẩy năm độ"},
      {"nhiệt độ -0,5.", "nhiệt độ âm không phẩy năm."},
      // A hyphen between two numbers is a range, read before.
      {"1-2,5", "một đến hai phẩy năm"},
  });
}

TEST_F(NormalizeTextTest, DashBetweenClockTimesIsASpan) {
  expect_all({
      {"8h-10h", "tám giờ đến mười giờ"},
      {"8:00-10:00", "tám giờ đến mười giờ"},
      {"8-10h", "tám đến mười giờ"},
      {"từ 7h30 - 9h15.", "từ bảy giờ ba mươi phút đến chín giờ mười lăm phút."},
      {"8h - 10", "tám giờ đến mười"},
      {"13:30–14:05", "mười ba giờ ba mươi phút đến mười bốn giờ năm phút", Dialect::south},
      // A colon time out of range is no clock time: the span is not read as one.
      {"8:00-25:00", "tám giờ-hai mươi lăm:không không"},
      // Dates and number ranges are untouched.
      {"5-6-2024", "ngày năm tháng sáu năm hai nghìn không trăm hai mươi tư"},
      {"5-10", "năm đến mười"},
  });
}

// The full stop that closes a title, a city or a name's initial is no sentence end: it is
// dropped before the words that go on, and stays where the sentence truly ends.
TEST_F(NormalizeTextTest, TheStopOfAnAbbreviationOrAnInitialEndsNoSentence) {
  expect_all({
      {"Tại TP. Đà Nẵng, trời mưa.", "Tại thành phố Đà Nẵng, trời mưa."},
      {"PGS. TS. Trần Văn C và GS. Trần Văn Thọ cho biết.",
       "phó giáo sư tiến sĩ Trần Văn C và giáo sư Trần Văn Thọ cho biết."},
      {"Cầu thủ H. Đức ghi bàn.", "Cầu thủ H Đức ghi bàn."},
      {"H. Đức lập cú đúp.", "H Đức lập cú đúp."},
      {"Ông Trần Q. Huy, ông N. V. Thanh và chị L. cho biết.", "Ông Trần Q Huy, ông N V Thanh và chị L cho biết."},
      {"Anh Nguyễn Văn T. (30 tuổi) bị thương.", "Anh Nguyễn Văn T (ba mươi tuổi) bị thương."},
      {"(Th.S. Lê B), \"BS. Lan\" và Tp.Vinh.", "(thạc sĩ Lê B), \"bác sĩ Lan\" và thành phố Vinh."},
      {"TP. Vinh, Nghệ An", "thành phố Vinh, Nghệ An"},
      {"GS. Trần Văn Thọ", "giáo sư Trần Văn Thọ"},
      {"A. b", "A b"},
      // Kept: a stop that ends the text or a sentence, after a middle name or a word that is
      // no name, before a list's heading, and a letter with no person's word before it.
      {"Nhà tôi ở TP.", "Nhà tôi ở thành phố."},
      {"Nhà tôi ở TP. Tôi ở TP. Hồ Chí Minh.", "Nhà tôi ở thành phố. Tôi ở thành phố Hồ Chí Minh."},
      {"Đối tượng là Nguyễn Văn A. Công an đã bắt.", "Đối tượng là Nguyễn Văn A. Công an đã bắt."},
      {"Nhóm máu A. Sau đó anh về.", "Nhóm máu A. Sau đó anh về."},
      {"Theo lời anh H. Sau đó anh về.", "Theo lời anh H. Sau đó anh về."},
      {"A. Đặt vấn đề. B. Kết quả.", "A. Đặt vấn đề. B. Kết quả."},
      {"Anh Nguyễn Văn A. (Ảnh: TTXVN)", "Anh Nguyễn Văn A. (Ảnh: thông tấn xã việt nam)"},
      {"Đường chuyền của Q. Hải", "Đường chuyền của Q. Hải"},
      {"Mục H.12, U.S. Army", "Mục H.mười hai, U.S. Army"},
  });
}

TEST_F(NormalizeTextTest, EmailAddresses) {
  expect_all({
      {"gửi an.binh@gmail.com", "gửi an chấm binh a còng gi meo chấm com"},
      {"gửi xk9z.b2c@mail.vn", "gửi ích ca chín dét chấm bê hai xê a còng meo chấm vn"},
  });
}

TEST_F(NormalizeTextTest, BlankAndEmptyTexts) {
  expect_all({{"", ""}, {" \t\n ", ""}, {"  Xin   chào \n", "Xin chào"}});
}

TEST(NormalizeTextWithoutFrontend, UsesTheGivenDialectAndNoMaps) {
  EXPECT_EQ(normalize_text("24/7", Dialect::south), "hai mươi bốn trên bảy");
  EXPECT_EQ(normalize_text("tp.hcm", Dialect::north), "tp.hcm");
}

TEST(NormalizeTextMaps, EveryFrontEndReadsWithItsOwnMaps) {
  // Phrase keys are looked for through forms remembered per thread; a front end with other
  // readings, or one changed in place, must never see another's.
  TextFrontend first = TextFrontend::create(Dialect::north, TextMap{{"ok", "một"}, {"a.b", "hai"}});
  const TextFrontend second = TextFrontend::create(Dialect::north, TextMap{{"ok", "ba"}});
  EXPECT_EQ(normalize_text("ok a.b", Dialect::north, &first), "một hai");
  EXPECT_EQ(normalize_text("ok a.b", Dialect::north, &second), "ba a.b");
  EXPECT_EQ(normalize_text("ok a.b", Dialect::north, &first), "một hai");
  first.readings["ok"] = "bốn";
  first.readings.erase("a.b");
  EXPECT_EQ(normalize_text("ok a.b", Dialect::north, &first), "bốn a.b");
  first.readings["c d"] = "năm";
  EXPECT_EQ(normalize_text("ok C D", Dialect::north, &first), "bốn năm");
  EXPECT_EQ(normalize_text("ok C D", Dialect::north, &second), "ba C D");
  first.read_roman_numerals = false;
  EXPECT_EQ(normalize_text("XIV", Dialect::north, &first), "XIV");
  EXPECT_EQ(normalize_text("XIV", Dialect::north, &second), "mười bốn");
}

TEST(ReadWordRuns, ReadsLetterRunsOnly) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  EXPECT_EQ(read_word_runs("123 ,.;", frontend), "123 ,.;");
  EXPECT_EQ(read_word_runs("ok, hn!", frontend), "ô kê, hà nội!");
}

TEST(CharacterFilters, KeepDigitsAndLetters) {
  EXPECT_EQ(keep_ascii_digits("+84 (912)-٣45"), "8491245");
}

}  // namespace
}  // namespace orvane::text
