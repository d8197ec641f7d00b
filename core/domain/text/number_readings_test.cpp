// Numbers whose reading depends on their form or on the words around them (versions and
// addresses, equations and ratios, dates without a year, ordinals, scores, phone, code and
// document numbers, ranges), read through the whole front end: the words given to the
// encoder, each a syllable the parser accepts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/common/test_support.hpp"
#include "core/domain/text/frontend.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

struct Reading {
  std::string_view text;
  std::string_view words;  // the tokens' words, marks left out
  Dialect dialect = Dialect::north;
  // Words of the text itself that no reading table knows yet: they stay fallback tokens.
  std::vector<std::string_view> unknown = {};
};

bool holds_ascii_digit(std::string_view text) { return text.find_first_of("0123456789") != std::string_view::npos; }

void expect_readings(std::initializer_list<Reading> readings) {
  for (const Reading& reading : readings) {
    std::string words;
    for (const SyllableToken& token : TextFrontend::create(reading.dialect).process(reading.text)) {
      words += (words.empty() ? "" : " ") + token.text;
      EXPECT_FALSE(holds_ascii_digit(token.text)) << reading.text << ": " << token.text;
      const bool unknown = std::ranges::find(reading.unknown, token.text) != reading.unknown.end();
      EXPECT_EQ(token.origin, unknown ? TokenOrigin::fallback : TokenOrigin::parsed)
          << reading.text << ": " << token.text;
    }
    EXPECT_EQ(words, reading.words) << reading.text;
  }
}

TEST(NumberReadings, DottedGroupsOfVersionsAndAddressesReadTheirDots) {
  expect_readings({
      {"Bản 2.0.4 sửa lỗi.", "Bản hai chấm không chấm bốn sửa lỗi"},
      {"Địa chỉ 10.0.0.1", "Địa chỉ mười chấm không chấm không chấm một"},
      {"IP 172.16.0.105", "ai pi một trăm bảy mươi hai chấm mười sáu chấm không chấm một trăm linh năm"},
      {"IP 172.16.0.105", "ai pi một trăm bảy mươi hai chấm mười sáu chấm không chấm một trăm lẻ năm", Dialect::south},
      // One dot is a version's only after a version word, written apart or glued.
      {"Cập nhật phiên bản 2.1 mới", "Cập nhật phiên bản hai chấm một mới"},
      {"iOS 17.2 có gì mới", "ai ô ét mười bảy chấm hai có gì mới"},
      {"Python 3.12 ra mắt", "pai thon ba chấm mười hai ra mắt"},
      {"Bản v1.2.3", "Bản vê một chấm hai chấm ba"},
      // Thousands groups, decimals and dates keep their readings.
      {"Dân số 2.345.678 người", "Dân số hai triệu ba trăm bốn mươi lăm nghìn sáu trăm bảy mươi tám người"},
      {"Giá 3.5 triệu", "Giá ba phẩy năm triệu"},
      {"Hạn chót 12.05.2024.", "Hạn chót ngày mười hai tháng năm năm hai nghìn không trăm hai mươi tư"},
      {"Bụi PM2.5 tăng", "Bụi pê em hai phẩy năm tăng"},
      // One dot after a version word, before a word of magnitude or money, is an amount's.
      {"Mỗi bản 2.5 triệu", "Mỗi bản hai phẩy năm triệu"},
      {"Mỗi bản 2.5 tỷ đồng", "Mỗi bản hai phẩy năm tỷ đồng"},
      {"Giá bản 1.5 USD", "Giá bản một phẩy năm đô la mỹ"},
      {"Bản 2.5 đ", "Bản hai phẩy năm đồng"},
      {"Bản 3.5% dung lượng", "Bản ba phẩy năm phần trăm dung lượng"},
      {"Phiên bản 2.5 nghìn lượt tải", "Phiên bản hai phẩy năm nghìn lượt tải"},
      // A version glued to its v, or with two dots, stays a version whatever follows.
      {"Bản v2.5 triệu", "Bản vê hai chấm năm triệu"},
      {"Bản 1.2.3 triệu", "Bản một chấm hai chấm ba triệu"},
  });
}

TEST(NumberReadings, SignsInAClauseWithEqualsAreOperators) {
  expect_readings({
      {"Tính 20 : 4 = 5.", "Tính hai mươi chia bốn bằng năm"},
      {"Giải 3x + 2 = 11.", "Giải ba ích cộng hai bằng mười một"},
      {"Ta có 10 - 3 = 7", "Ta có mười trừ ba bằng bảy"},
      {"Giải 3x-1=5", "Giải ba ích trừ một bằng năm"},
      {"Kết quả 5 - 8 = -3", "Kết quả năm trừ tám bằng âm ba"},
      // Without "=" in the clause a dash is a range and a colon a time.
      {"Mỗi nhóm 5 - 10 người", "Mỗi nhóm năm đến mười người"},
      {"Mỗi nhóm 5 - 10 người, tổng = 30", "Mỗi nhóm năm đến mười người tổng bằng ba mươi"},
      {"Họp lúc 8:30", "Họp lúc tám giờ ba mươi phút"},
  });
}

TEST(NumberReadings, ColonsAfterRatioWordsReadTren) {
  expect_readings({
      {"Tỷ lệ 1:2", "Tỷ lệ một trên hai"},
      {"Bản đồ tỉ lệ 1:50.000", "Bản đồ tỉ lệ một trên năm mươi nghìn"},
      {"Pha theo tỷ lệ 1:30", "Pha theo tỷ lệ một trên ba mươi"},
      {"Tỷ lệ tăng, họp lúc 8:30", "Tỷ lệ tăng họp lúc tám giờ ba mươi phút"},
  });
}

TEST(NumberReadings, MonthsAndOrdinalsHaveTheirOwnWords) {
  expect_readings({
      {"ngày 24/4/2025", "ngày hai mươi tư tháng tư năm hai nghìn không trăm hai mươi lăm"},
      {"ngày 24/4/2025", "ngày hai mươi bốn tháng tư năm hai ngàn không trăm hai mươi lăm", Dialect::south},
      {"Khởi công tháng 4 này", "Khởi công tháng tư này"},
      {"Ngày 30 tháng 4 năm 1975", "Ngày ba mươi tháng tư năm một nghìn chín trăm bảy mươi lăm"},
      {"tháng 4/2025", "tháng tư năm hai ngàn không trăm hai mươi lăm", Dialect::central},
      {"Lần thứ 4 vô địch", "Lần thứ tư vô địch"},
      {"Họp vào Thứ 4", "Họp vào Thứ tư"},
      {"Về đích thứ 1", "Về đích thứ nhất"},
      {"Về đích thứ 4", "Về đích thứ tư", Dialect::south},
      {"lần thứ 14", "lần thứ mười bốn"},
      {"thứ 2", "thứ hai"},
      // A duration: «4 ngày» is four days, not April.
      {"Hợp đồng 1 năm 3 tháng 4 ngày", "Hợp đồng một năm ba tháng bốn ngày"},
  });
}

TEST(NumberReadings, DaysAndMonthsWithoutTheYearAreDatesWhereTheWordsSaySo) {
  expect_readings({
      {"Chiều 30/4 trời mưa", "Chiều ba mươi tháng tư trời mưa"},
      {"Lễ 2/9 năm nay", "Lễ hai tháng chín năm nay"},
      {"Thứ 4 (24/4) họp", "Thứ tư hai mươi tư tháng tư họp"},
      {"Chiều 24/4", "Chiều hai mươi bốn tháng tư", Dialect::south},
      {"Giảm giá từ 25/11 đến 2/12", "Giảm giá từ hai mươi lăm tháng mười một đến hai tháng mười hai"},
      {"Áp dụng từ 01/06 đến 30/06", "Áp dụng từ một tháng sáu đến ba mươi tháng sáu"},
      {"Nghỉ từ ngày 3-5/2", "Nghỉ từ ngày ba đến năm tháng hai"},
      {"ngày 2/3 và 4/3", "ngày hai tháng ba và bốn tháng ba"},
      {"từ 1/5 đến 3/5/2025", "từ một tháng năm đến ngày ba tháng năm năm hai nghìn không trăm hai mươi lăm"},
      {"quý 3/2024", "quý ba năm hai nghìn không trăm hai mươi tư"},
      {"Quý IV/2023", "Quý bốn năm hai nghìn không trăm hai mươi ba"},
      {"Doanh thu Q4/2027, Q3.2026, Q1-2025",
       "Doanh thu quý bốn năm hai nghìn không trăm hai mươi bảy quý ba năm hai nghìn không trăm hai mươi sáu quý một năm hai nghìn không trăm hai mươi lăm"},
      // No date word, a day not above the month after «từ», or a word that only holds «ngày»:
      // fractions as before.
      {"Khoảng 3/5 số người đồng ý", "Khoảng ba phần năm số người đồng ý"},
      {"Từ 1/3 đến 1/2 số hộ", "Từ một phần ba đến một phần hai số hộ"},
      {"hằng ngày 2/3 số người", "hằng ngày hai phần ba số người"},
      {"Mỗi ngày 2/3 viên", "Mỗi ngày hai phần ba viên"},
      {"phân số 3/4", "phân số ba phần tư"},
      {"12/2024", "mười hai phần hai nghìn không trăm hai mươi tư"},
      {"24 tháng tuổi", "hai mươi tư tháng tuổi"},
      {"uống ngày 2-3 lần", "uống ngày hai đến ba lần"},
  });
}

TEST(NumberReadings, DashBetweenDatesReadsDen) {
  expect_readings({
      {"Dịp nghỉ lễ 30/4 - 1/5 năm nay", "Dịp nghỉ lễ ba mươi tháng tư đến một tháng năm năm nay"},
      {"Dịp nghỉ lễ 30/4 - 1/5 năm nay", "Dịp nghỉ lễ ba mươi tháng tư đến một tháng năm năm nay", Dialect::south},
      {"Tết Dương lịch từ 30/12-1/1", "Tết Dương lịch từ ba mươi tháng mười hai đến một tháng một"},
      {"Triển lãm từ ngày 15/8 – 20/8", "Triển lãm từ ngày mười lăm tháng tám đến hai mươi tháng tám"},
      {"Sáng 1/5 – chiều 3/5", "Sáng một tháng năm đến chiều ba tháng năm"},
      {"Lễ 30/4 - ngày 1/5", "Lễ ba mươi tháng tư đến ngày một tháng năm"},
      // As after «đến»: a day above its month makes the pair a date, and so does a year.
      {"Hội hoa 20/11 - 25/11", "Hội hoa hai mươi tháng mười một đến hai mươi lăm tháng mười một"},
      {"Đợt 28/1 - 5/2/2025",
       "Đợt hai mươi tám tháng một đến ngày năm tháng hai năm hai nghìn không trăm hai mươi lăm"},
      {"Kỷ niệm 2/9/1945 - 2/9/2024",
       "Kỷ niệm ngày hai tháng chín năm một nghìn chín trăm bốn mươi lăm đến "
       "ngày hai tháng chín năm hai nghìn không trăm hai mươi tư"},
      {"Chiều 24/12 - 25/12 có mưa", "Chiều hai mươi bốn tháng mười hai đến hai mươi lăm tháng mười hai có mưa",
       Dialect::south},
      // Kept: a span of days, fractions with no date word, a date before other numbers.
      {"Nghỉ từ ngày 3-5/2", "Nghỉ từ ngày ba đến năm tháng hai"},
      {"1/3 - 1/2 số hộ", "một phần ba một phần hai số hộ"},
      {"Từ 1/3 - 1/2 số hộ", "Từ một phần ba một phần hai số hộ"},
      {"Chiều 30/4 - 5 người", "Chiều ba mươi tháng tư năm người"},
      {"Chiều 30/4 - 1/13", "Chiều ba mươi tháng tư một phần mười ba"},
  });
}

TEST(NumberReadings, DaysAndMonthsWithADashOrADotAfterADateWord) {
  expect_readings({
      {"Ngày 20-11, học sinh tặng hoa thầy cô.", "Ngày hai mươi tháng mười một học sinh tặng hoa thầy cô"},
      {"Chiều 14-2, trời se lạnh.", "Chiều mười bốn tháng hai trời se lạnh"},
      {"Đêm 24-12, nhà thờ đông người.", "Đêm hai mươi tư tháng mười hai nhà thờ đông người"},
      {"Đêm 24-12, nhà thờ đông người.", "Đêm hai mươi bốn tháng mười hai nhà thờ đông người", Dialect::south},
      {"Lễ 30-4", "Lễ ba mươi tháng tư"},
      {"từ ngày 3-5 đến ngày 7-5", "từ ngày ba tháng năm đến ngày bảy tháng năm"},
      {"từ ngày 3-5 đến 7-5", "từ ngày ba tháng năm đến bảy tháng năm"},
      {"Thứ 2 (20-11) họp", "Thứ hai hai mươi tháng mười một họp"},
      {"Sáng 1.6, các em nhỏ vui chơi.", "Sáng một tháng sáu các em nhỏ vui chơi"},
      {"khởi hành ngày 3.2 và về ngày 7.2", "khởi hành ngày ba tháng hai và về ngày bảy tháng hai"},
      {"Tết 1–1 năm nay", "Tết một tháng một năm nay"},
      // Kept: no date word right before, a counted noun or unit after, a span of days in a
      // month, decimals, and dates with their year.
      {"Trẻ cần ngủ 9-10 tiếng mỗi ngày", "Trẻ cần ngủ chín đến mười tiếng mỗi ngày"},
      {"Sáng nay, 5-6 xe bị hỏng", "Sáng nay năm đến sáu xe bị hỏng"},
      {"Chiều dài 3-4 mét", "Chiều dài ba đến bốn mét"},
      {"Mỗi ngày 2-3 lần", "Mỗi ngày hai đến ba lần"},
      {"Tối 2-3 tiếng", "Tối hai đến ba tiếng"},
      {"ngày 3-5 tháng 2", "ngày ba đến năm tháng hai"},
      {"Nhiệt độ 28-32, trời oi", "Nhiệt độ hai mươi tám đến ba mươi hai trời oi"},
      {"Giá 1.5 triệu", "Giá một phẩy năm triệu"},
      {"tăng 2.4%", "tăng hai phẩy bốn phần trăm"},
      {"Ngày 1.5 triệu lượt", "Ngày một phẩy năm triệu lượt"},
      {"Ngày 20-11-2023", "ngày hai mươi tháng mười một năm hai nghìn không trăm hai mươi ba"},
  });
}

TEST(NumberReadings, MonthsAndMonthsWithTheirYear) {
  expect_readings({
      {"trong tháng 01", "trong tháng một"},
      {"tháng 02", "tháng hai"},
      {"tháng 04", "tháng tư", Dialect::south},
      {"thành lập từ 11/2015", "thành lập từ tháng mười một năm hai nghìn không trăm mười lăm"},
      {"thành lập từ 11/2015", "thành lập từ tháng mười một năm hai ngàn không trăm mười lăm", Dialect::south},
      {"Luật ban hành 3/2020", "Luật ban hành tháng ba năm hai nghìn không trăm hai mươi"},
      {"đến hết 12/2024", "đến hết tháng mười hai năm hai nghìn không trăm hai mươi tư"},
      // Kept: a bare pair, a year out of range, a counted noun after.
      {"12/2024", "mười hai phần hai nghìn không trăm hai mươi tư"},
      {"từ 3/1500", "từ ba phần một nghìn năm trăm"},
      {"trong 1/2000 trường hợp", "trong một phần hai nghìn trường hợp"},
      {"tháng 12", "tháng mười hai"},
  });
}

TEST(NumberReadings, StreetsNamedByADateAndHouseNumbersBeforeAStreet) {
  expect_readings({
      {"đường 2/9", "đường hai tháng chín"},
      {"Đường 30-4", "Đường ba mươi tháng tư"},
      {"Quảng trường 30-4 và cầu 2/9", "Quảng trường ba mươi tháng tư và cầu hai tháng chín"},
      {"Ông sống ở 128/7 Trần Hưng Đạo.", "Ông sống ở một trăm hai mươi tám trên bảy Trần Hưng Đạo"},
      {"Địa chỉ: 45/2 Nguyễn Trãi", "Địa chỉ bốn mươi lăm trên hai Nguyễn Trãi"},
      // Kept: house numbers after their words, fractions elsewhere.
      {"Nhà số 25/3 đường Lê Lợi", "Nhà số hai mươi lăm trên ba đường Lê Lợi"},
      {"nhu cầu 2/3 số hộ", "nhu cầu hai phần ba số hộ"},
      {"ở 1/3 số hộ", "ở một phần ba số hộ"},
  });
}

TEST(NumberReadings, HouseNumbersAndRoundTheClockReadTren) {
  expect_readings({
      {"Mở cửa 24/7", "Mở cửa hai mươi tư trên bảy"},
      {"Mở cửa 24/7", "Mở cửa hai mươi bốn trên bảy", Dialect::south},
      {"Nhà số 25/3 đường Lê Lợi", "Nhà số hai mươi lăm trên ba đường Lê Lợi"},
      {"Ngõ 12/34/5 phố Huế", "Ngõ mười hai trên ba mươi tư trên năm phố Huế"},
      {"Ngõ 1 ngách 12/34", "Ngõ một ngách mười hai trên ba mươi tư"},
      {"Sáng 24/7 khai mạc", "Sáng hai mươi tư tháng bảy khai mạc"},
  });
}

TEST(NumberReadings, DocumentNumbersReadTheirNumbersAndLetters) {
  expect_readings({
      {"Nghị định 15/2020/NĐ-CP", "Nghị định mười lăm trên hai nghìn không trăm hai mươi trên en đê xê pê"},
      {"Nghị định 15/2020/NĐ-CP", "Nghị định mười lăm trên hai ngàn không trăm hai mươi trên en đê xê pê",
       Dialect::central},
      {"Quyết định 123/QĐ-TTg", "Quyết định một trăm hai mươi ba trên quy đê tê tê giê"},
      {"Luật 15/2020/QH14", "Luật mười lăm trên hai nghìn không trăm hai mươi trên quy hát một bốn"},
      // Without a year a code of one part is no document's.
      {"giá 25.000/USD", "giá hai mươi lăm nghìn đô la mỹ"},
  });
}

TEST(NumberReadings, ScoresAfterAScoreWordReadBothNumbers) {
  expect_readings({
      {"Man City thắng 3-1", "Man xi ti thắng ba một"},
      {"Hai đội hòa 0-0", "Hai đội hoà không không"},
      {"Đội nhà thắng với tỷ số 3-0 trong trận đấu", "Đội nhà thắng với tỷ số ba không trong trận đấu"},
      {"Chủ nhà dẫn 2-1 sau hiệp một", "Chủ nhà dẫn hai một sau hiệp một"},
      {"Tỷ số 5:3", "Tỷ số năm ba"},
      {"Chung cuộc 2:4", "Chung cuộc hai bốn", Dialect::south},
      {"Hai đội hòa 1:1 lúc 21:45", "Hai đội hoà một một lúc hai mươi mốt giờ bốn mươi lăm phút"},
      // A counted noun after the pair, another clause, or the word in another sense: a range.
      {"Chỉ thắng 2-3 trận", "Chỉ thắng hai đến ba trận"},
      {"Mỗi nhóm 5-10 người", "Mỗi nhóm năm đến mười người"},
      {"Đội thắng, mỗi nhóm 5-10", "Đội thắng mỗi nhóm năm đến mười"},
      {"Hướng dẫn uống 2-3 lần", "Hướng dẫn uống hai đến ba lần"},
      {"Hòa tan 2-3 thìa đường", "Hoà tan hai đến ba thìa đường"},
      {"Tỷ lệ thắng 3:1", "Tỷ lệ thắng ba trên một"},
  });
}

TEST(NumberReadings, AListOfScoresGoesOnAcrossCommas) {
  expect_readings({
      {"Cô ấy thắng 6-3, 6-2.", "Cô ấy thắng sáu ba sáu hai"},
      {"Cô ấy thắng 6-3, 6-2, 7-5 trong trận chung kết.", "Cô ấy thắng sáu ba sáu hai bảy năm trong trận chung kết"},
      {"Anh thua 4-6, 6-4, 3-6", "Anh thua bốn sáu sáu bốn ba sáu", Dialect::south},
      // Kept: a new sentence, or a counted noun after the pair.
      {"Cô ấy thắng 6-3. 6-2 người đồng ý", "Cô ấy thắng sáu ba sáu đến hai người đồng ý"},
      {"Đội thắng 2-1, 5-10 người bị thương", "Đội thắng hai một năm đến mười người bị thương"},
  });
}

TEST(NumberReadings, SequencesOfNumbersReadOneByOne) {
  expect_readings({
      {"Đội tuyển đá sơ đồ 4-3-3.", "Đội tuyển đá sơ đồ bốn ba ba"},
      {"Vé số 12-34-56", "Vé số mười hai ba mươi tư năm mươi sáu"},
      {"Vé số 12-34-56", "Vé số mười hai ba mươi bốn năm mươi sáu", Dialect::south},
      {"Dãy 05-12-33", "Dãy không năm mười hai ba mươi ba"},
      // Kept: a date with its year, a phone number, a range of two.
      {"5-6-2024", "ngày năm tháng sáu năm hai nghìn không trăm hai mươi tư"},
      {"0912-345-678", "không chín một hai ba bốn năm sáu bảy tám"},
      {"Mỗi nhóm 5-10 người", "Mỗi nhóm năm đến mười người"},
  });
}

TEST(NumberReadings, SectionNumbersReadChamAfterTheirWord) {
  expect_readings({
      {"Chương 2.3 trình bày phương pháp.", "Chương hai chấm ba trình bày phương pháp"},
      {"điều 3.2.1", "điều ba chấm hai chấm một"},
      {"Bảng 2.1 và hình 3.4", "Bảng hai chấm một và hình ba chấm bốn"},
      {"Xem phụ lục 1.2, bước 4.5", "Xem phụ lục một chấm hai bước bốn chấm năm"},
      // Kept: decimals elsewhere or before a percent sign.
      {"Điểm trung bình 8.5", "Điểm trung bình tám phẩy năm"},
      {"Giảm 2.3%", "Giảm hai phẩy ba phần trăm"},
      {"Phần 2.5% dung lượng", "Phần hai phẩy năm phần trăm dung lượng"},
  });
}

TEST(NumberReadings, DistrictsAndWardsWrittenShort) {
  expect_readings({
      {"Phòng khám ở P.12, Q.Tân Bình.", "Phòng khám ở phường mười hai quận Tân Bình"},
      {"Ở P. 5, Q. 10", "Ở phường năm quận mười"},
      {"TX.Sơn Tây, TT.Đông Anh, H.Củ Chi", "thị xã Sơn Tây thị trấn Đông Anh huyện Củ Chi"},
      // Kept: an initial in a name, H. before a number.
      {"Ông Trần Q. Huy", "Ông Trần Q Huy", Dialect::north, {"Q"}},
      {"Mục H.12", "Mục H mười hai", Dialect::north, {"H"}},
  });
}

TEST(NumberReadings, MinutesQuartersAndALetterPlusANumber) {
  expect_readings({
      {"Họp lúc 9:05", "Họp lúc chín giờ năm phút"},
      {"Tàu chạy 21h07", "Tàu chạy hai mươi mốt giờ bảy phút", Dialect::south},
      {"Tàu chạy 7h05", "Tàu chạy bảy giờ năm phút", Dialect::central},
      {"Uống 3/4 cốc, ăn 1/4 cái", "Uống ba phần tư cốc ăn một phần tư cái"},
      {"Thanh toán T+0, nhận tiền T+2", "Thanh toán tê cộng không nhận tiền tê cộng hai"},
      // Kept: minutes from 10, other denominators, a plus between numbers.
      {"Họp lúc 10:45", "Họp lúc mười giờ bốn mươi lăm phút"},
      {"Uống 1/14 lọ", "Uống một phần mười bốn lọ"},
      {"Tính 2 + 3", "Tính hai cộng ba"},
  });
}

TEST(NumberReadings, CodesBeforeLaAndCodesOfLettersAndDigits) {
  expect_readings({
      {"Mã OTP của bạn là 482913", "Mã ô tê pê của bạn là bốn tám hai chín một ba"},
      {"Mã xác nhận của bạn là: 4829.", "Mã xác nhận của bạn là bốn tám hai chín"},
      {"Mật khẩu wifi là 12345678", "Mật khẩu oai phai là một hai ba bốn năm sáu bảy tám"},
      {"Password: 88889999", "pát quớt tám tám tám tám chín chín chín chín"},
      {"Nhập sai mật khẩu 10 lần", "Nhập sai mật khẩu mười lần"},
      {"Mã L1-07 ở đây.", "Mã lờ một không bảy ở đây"},
      {"Phòng B2-05", "Phòng bê hai không năm"},
      // Kept: a number outside 4-8 digits, a number in another clause, a name and its number.
      {"Mã của đơn là 12", "Mã của đơn là mười hai"},
      {"Mã đã gửi, giá là 1500", "Mã đã gửi giá là một nghìn năm trăm"},
      {"Mã VNM có giá là 70000", "Mã VNM có giá là bảy mươi nghìn", Dialect::north, {"VNM"}},
      {"Mã thẻ cào là 5000 đồng", "Mã thẻ cào là năm nghìn đồng"},
      {"COVID-19", "cô vít mười chín"},
  });
}

// A colon between numbers that no rule reads as a time, a ratio, an equation or a score
// leaves no number unread: both are read and the colon stays as a pause.
TEST(NumberReadings, ColonsBetweenOtherNumbersLeaveNoneUnread) {
  expect_readings({
      {"Đáp số 25:70.", "Đáp số hai mươi lăm bảy mươi"},
      {"Mã lỗi 404:12", "Mã lỗi bốn không bốn mười hai"},  // an error's code, digit by digit
      {"Đáp số 104:12", "Đáp số một trăm lẻ bốn mười hai", Dialect::central},
      {"Điều 5: quy định chung", "Điều năm quy định chung"},
      // Kept: times, ratios and equations.
      {"Họp lúc 8:30", "Họp lúc tám giờ ba mươi phút"},
      {"Tỷ lệ 1:2", "Tỷ lệ một trên hai"},
      {"Tính 20 : 4 = 5.", "Tính hai mươi chia bốn bằng năm"},
  });
}

TEST(NumberReadings, PhoneServiceAndCodeNumbersReadDigitByDigit) {
  expect_readings({
      {"Gọi 091 234 5678 ngay", "Gọi không chín một hai ba bốn năm sáu bảy tám ngay"},
      {"Gọi +84 912 345 678", "Gọi không chín một hai ba bốn năm sáu bảy tám"},
      {"0912-345-678", "không chín một hai ba bốn năm sáu bảy tám"},
      {"Số 0912.345.678", "Số không chín một hai ba bốn năm sáu bảy tám"},
      {"Liên hệ (028) 3823 4567", "Liên hệ không hai tám ba tám hai ba bốn năm sáu bảy"},
      {"Hotline 1900 6789", "hót lai một chín không không sáu bảy tám chín"},
      {"Tổng đài 1900.1234", "Tổng đài một chín không không một hai ba bốn"},
      {"Gọi 1800 599 920", "Gọi một tám không không năm chín chín chín hai không"},
      {"Cháy nhà hãy gọi 114", "Cháy nhà hãy gọi một một bốn"},
      {"Mã OTP 123456", "Mã ô tê pê một hai ba bốn năm sáu"},
      {"Mã số thuế 0101234567", "Mã số thuế không một không một hai ba bốn năm sáu bảy"},
      {"STK 1903 4567 8901", "số tài khoản một chín không ba bốn năm sáu bảy tám chín không một"},
      {"Số tài khoản: 1903 4567 8901", "Số tài khoản một chín không ba bốn năm sáu bảy tám chín không một"},
      {"Thẻ 4111-1111-1111-1111", "Thẻ bốn một một một một một một một một một một một một một một một"},
      // Amounts stay amounts; a blank joins thousands groups only.
      {"Có 1 234 567 người", "Có một triệu hai trăm ba mươi tư nghìn năm trăm sáu mươi bảy người"},
      {"Có 1 234 567 người", "Có một triệu hai trăm ba mươi bốn ngàn năm trăm sáu mươi bảy người", Dialect::south},
      {"Tổng đài nhận 1.200 cuộc gọi", "Tổng đài nhận một nghìn hai trăm cuộc gọi"},
      {"Gọi 115 lần", "Gọi một trăm mười lăm lần"},
      {"Nhập mã 6 số", "Nhập mã sáu số"},
      {"Mã 12 ký tự", "Mã mười hai ký tự"},
      {"Số 3719 246", "Số ba nghìn bảy trăm mười chín hai trăm bốn mươi sáu"},
      {"Năm 2023 100 người", "Năm hai nghìn không trăm hai mươi ba một trăm người"},
  });
}

TEST(NumberReadings, RangesBeforeACommaOrBetweenPercentages) {
  expect_readings({
      {"Nhiệt độ 28-32, trời oi", "Nhiệt độ hai mươi tám đến ba mươi hai trời oi"},
      {"Lãi suất 5% - 7%", "Lãi suất năm phần trăm đến bảy phần trăm"},
      {"Độ ẩm 75-85%, gió nhẹ", "Độ ẩm bảy mươi lăm đến tám mươi lăm phần trăm gió nhẹ"},
      {"Lãi 4,5% - 6%.", "Lãi bốn phẩy năm phần trăm đến sáu phần trăm", Dialect::central},
      // A comma between digits is a decimal mark.
      {"Từ 1-2,5 lít", "Từ một đến hai phẩy năm lít"},
  });
}

// The readers read ASCII digits only; digits of other scripts where a date, a score or a
// code is looked for stay as written and never break a rule.
TEST(NumberReadings, DigitsOfOtherScriptsStayAsWritten) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"Chiều ٣٠/٤ và ngày 3/٤", "٣٠"},
      {"thắng ٣-١", "٣"},
      {"Gọi ٠٩١ ٢٣٤ ٥٦٧٨", "٠٩١"},
      {"Bản ٢.٠.٤", "٢"},
      {"số ٢٥/٣", "٢٥"},
  };
  for (const auto& [text, kept] : cases) {
    const auto tokens = frontend.process(text);
    EXPECT_TRUE(std::ranges::any_of(tokens, [&](const SyllableToken& token) { return token.text == kept; })) << text;
  }
}

// Long runs of what the rules above look for read in linear time: four times the run takes
// about four times as long. (The reading alone: the tokens of four times the text would
// outgrow the processor's caches, and take longer for that.)
TEST(NumberReadings, LongRunsReadInLinearTime) {
  struct Run {
    std::string_view before;
    std::string_view piece;  // repeated
    std::string_view after;
    std::size_t times;  // at the smaller size
  };
  const Run runs[] = {
      {"", "1.", "1", 4'000},
      {"ngày ", "1/1 và ", "2/2", 1'500},
      {"ngày ", "1/1 - ", "2/2", 1'500},
      {"", "1/", "2/3", 4'000},
      {"số ", "1A/", "2B", 2'500},
      {"", "thắng hướng dẫn ", "3-1", 1'500},
      {"Tỷ lệ ", "1:", "2", 4'000},
      {"Tỷ số ", "1:", "2", 4'000},
      {"", "πr²x²", "", 2'500},
      {"", "x - 1 + ", "= 0", 1'500},
      {"Mã ", "1 ", "", 8'000},
      {"", "0912 ", "", 3'000},
      {"", "(028) ", "", 2'500},
  };
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  for (const Run& run : runs) {
    const auto growth = testing::growth_from_n_to_4n(
        [&](std::size_t times) {
          const std::string text = std::string(run.before) + testing::repeated(run.piece, times) + std::string(run.after);
          EXPECT_FALSE(frontend.read(text).empty()) << run.before << run.piece;
        },
        run.times);
    EXPECT_TRUE(growth.linear()) << run.before << run.piece << ": " << growth;
  }
}

}  // namespace
}  // namespace orvane::text
