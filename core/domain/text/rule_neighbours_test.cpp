// The nearest variants of what each family of rules reads (dates, times, emergency numbers,
// initials, codes, ranges with units, slashes after units, money signs) read as the cases
// they stand beside: with and without a comma, one and two digits, lists joined by commas and
// by "và", in brackets, at a sentence's start and end. Read through the whole front end,
// out-of-vocabulary reading on; each row's counterpart that must keep its reading follows it.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/domain/text/reading_test_support.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

using testing::expect_readings;

TEST(RuleNeighbours, ADayAndMonthAfterAWordThatNamesTheDayIsADateWithOrWithoutAComma) {
  expect_readings({
      {"Tối mai 5/11 có bắn pháo hoa", "tối mai năm tháng mười một có bắn pháo hoa"},
      {"Tối mai, 5/11 có bắn pháo hoa", "tối mai năm tháng mười một có bắn pháo hoa"},
      {"Tối mai, 5/11, có bắn pháo hoa", "tối mai năm tháng mười một có bắn pháo hoa"},
      {"Hôm nay 05/11 trời rét", "hôm nay năm tháng mười một trời rét"},
      {"Hôm qua, 5-11 trời mưa to", "hôm qua năm tháng mười một trời mưa to"},
      {"Ngày mai 5.11 có mưa", "ngày mai năm tháng mười một có mưa"},
      {"Sáng nay 15/11 có sương mù", "sáng nay mười lăm tháng mười một có sương mù"},
      {"Tuần sau, 3/2 khai giảng", "tuần sau ba tháng hai khai giảng"},
      {"Tuần tới 24/4 có lễ", "tuần tới hai mươi bốn tháng tư có lễ", Dialect::south},
      {"Thứ Hai, 2/12 có họp", "thứ hai hai tháng mười hai có họp"},
      {"Chủ nhật, 1-6 trời nắng", "chủ nhật một tháng sáu trời nắng"},
      {"Họp vào sáng thứ Sáu, 8/11.", "họp vào sáng thứ sáu tám tháng mười một"},
      // A share, a range or a count after the pair keeps its reading.
      {"Hôm qua, 2/3 học sinh nghỉ học", "hôm qua hai phần ba học sinh nghỉ học"},
      {"Sáng nay, 2/3 số hộ mất điện", "sáng nay hai phần ba số hộ mất điện"},
      {"Sáng nay, 3-4 hộ bị ngập", "sáng nay ba đến bốn hộ bị ngập"},
      {"Hôm nay 5-6 xe bị hỏng", "hôm nay năm đến sáu xe bị hỏng"},
      {"Hôm nay, 1.5 triệu người xem", "hôm nay một phẩy năm triệu người xem"},
      {"Tháng sau 3/4 số vốn được giải ngân", "tháng sau ba phần tư số vốn được giải ngân"},
  });
}

TEST(RuleNeighbours, SpansListsAndStreetsOfDaysAndMonths) {
  expect_readings({
      {"Nghỉ từ 2-14/9", "nghỉ từ hai đến mười bốn tháng chín"},
      {"Nghỉ từ 12-14/9", "nghỉ từ mười hai đến mười bốn tháng chín"},
      {"Nghỉ từ 1/1 đến hết 4/1.", "nghỉ từ một tháng một đến hết bốn tháng một"},
      {"Áp dụng từ 1/12 đến hết 31/12", "áp dụng từ một tháng mười hai đến hết ba mươi mốt tháng mười hai"},
      {"Thi vào các ngày 8, 9/7", "thi vào các ngày tám chín tháng bảy"},
      {"Thi vào các ngày 8 và 9/7", "thi vào các ngày tám và chín tháng bảy"},
      {"Nghỉ các ngày 7, 8, 9/7.", "nghỉ các ngày bảy tám chín tháng bảy"},
      {"Thi vào ngày 8, 9-7", "thi vào ngày tám chín tháng bảy"},
      {"Đi phố 3/2 rồi rẽ", "đi phố ba tháng hai rồi rẽ"},
      {"Tắc đường ở đại lộ 30/4", "tắc đường ở đại lộ ba mươi tháng tư"},
      {"Đại lộ 30/4, phố 3/2 và đường 2/9", "đại lộ ba mươi tháng tư phố ba tháng hai và đường hai tháng chín"},
      {"Lễ 05.11, 3/2 năm nay được nghỉ", "lễ năm tháng mười một ba tháng hai năm nay được nghỉ"},
      {"Lễ 15/11, 5-11 năm nay", "lễ mười lăm tháng mười một năm tháng mười một năm nay"},
      {"Dịp 2.9, 1/5 và Tết", "dịp hai tháng chín một tháng năm và tết"},
      // Falling days, or a count after the list, keep their readings.
      {"Ngày 9, 8/7 người", "ngày chín tám phần bảy người"},
      {"Ngày 20-11, 5/6 số hộ; hôm nay 20/11, 2-3 người đến",
       "ngày hai mươi tháng mười một năm phần sáu số hộ hôm nay hai mươi tháng mười một hai đến ba người đến"},
      {"xã 2/3 số hộ", "xã hai phần ba số hộ"},
      {"Từ 1/3 đến hết 1/2 số hộ", "từ một phần ba đến hết một phần hai số hộ"},
  });
}

TEST(RuleNeighbours, SpansOfHoursWithGAndTimesAfterTheirWords) {
  expect_readings({
      {"Từ 8g đến 10g sáng", "từ tám giờ đến mười giờ sáng"},
      {"Họp 8g-10g tối mai.", "họp tám giờ đến mười giờ tối mai"},
      {"Mở cửa từ 8g tới 17g", "mở cửa từ tám giờ tới mười bảy giờ"},
      {"Trực 7g30-11g", "trực bảy giờ ba mươi phút đến mười một giờ"},
      {"Mở cửa từ 8:30 tới 17g", "mở cửa từ tám giờ ba mươi phút tới mười bảy giờ"},
      {"Ca trực (8g30 - 8:30) đã đổi", "ca trực tám giờ ba mươi phút đến tám giờ ba mươi phút đã đổi"},
      {"Làm từ 8g đến 17:30", "làm từ tám giờ đến mười bảy giờ ba mươi phút"},
      {"Đến 8g tối nhé", "đến tám giờ tối nhé"},
      {"Hẹn lúc 8g tối", "hẹn lúc tám giờ tối"},
      // Weights keep their grams.
      {"Cân từ 5g đến 10g muối", "cân từ năm gam đến mười gam muối"},
      {"thêm 8g-10g đường", "thêm tám gam đến mười gam đường"},
  });
}

TEST(RuleNeighbours, MinutesWrittenWithPBesideAWordOfWaitingOrTime) {
  expect_readings({
      {"Chờ 5p nhé.", "chờ năm phút nhé"},
      {"Ok em, 5p nữa anh tới.", "ô kê em năm phút nữa anh tới"},
      {"Còn 2p thôi", "còn hai phút thôi"},
      {"Nghỉ 5-10p rồi học tiếp", "nghỉ năm đến mười phút rồi học tiếp"},
      {"Sau 15p, nhóm quay lại.", "sau mười lăm phút nhóm quay lại"},
      {"Xong trong vòng 10p", "xong trong vòng mười phút"},
      {"Lúc 7h5p", "lúc bảy giờ năm phút"},
      // A verb of the kitchen earlier in the clause.
      {"Thời gian chuẩn bị 20p, nấu 45p", "thời gian chuẩn bị hai mươi phút nấu bốn mươi lăm phút"},
      {"Nấu chè 15p là được, hấp thêm 5p", "nấu chè mười lăm phút là được hấp thêm năm phút"},
      // A prime after minutes, said once after phút; a number after it or a quote before the
      // number makes it no minutes.
      {"Ngâm 15', nghỉ 30' rồi nướng", "ngâm mười lăm phút nghỉ ba mươi phút rồi nướng"},
      {"Ghi bàn phút 90', phút 45'+2", "ghi bàn phút chín mươi phút bốn mươi lăm cộng hai"},
      {"Cao 5'8, nói '15' thôi", "cao năm tám nói mười lăm thôi"},
      // A video's lines, a shell, a letter of algebra keep their p.
      {"Video 720p và 1080p", "vi đi ô bảy trăm hai mươi pê và một nghìn không trăm tám mươi pê"},
      {"Điền vào phân lớp 2p", "điền vào phân lớp hai pê"},
      {"x = 5p + 2", "ích bằng năm pê cộng hai"},
      {"Vì p lẻ nên 2p là số chẵn", "vì pê lẻ nên hai pê là số chẵn"},
  });
}

TEST(RuleNeighbours, EmergencyNumbersAfterTheirServiceOrLineAndRoundTheClock) {
  expect_readings({
      {"Đường dây nóng 111 miễn phí", "đường dây nóng một một một miễn phí"},
      {"Báo cháy: 114", "báo cháy một một bốn"},
      {"Cứu hỏa 114, công an 113, cấp cứu 115.", "cứu hoả một một bốn công an một một ba cấp cứu một một năm"},
      {"Số khẩn cấp 112 dùng được khi không có sóng", "số khẩn cấp một một hai dùng được khi không có sóng"},
      {"Tổng đài bảo vệ trẻ em 111 hoạt động 24/7.",
       "tổng đài bảo vệ trẻ em một một một hoạt động hai mươi tư trên bảy"},
      {"Trực cấp cứu 24/24", "trực cấp cứu hai mươi tư trên hai mươi tư"},
      {"Mở cửa 24/24 giờ", "mở cửa hai mươi bốn trên hai mươi bốn giờ", Dialect::south},
      // A rank out of a total reads trên too; a share after it stays a fraction.
      {"Đội xếp thứ 3/10 đội tham dự, cô đạt hạng 2/30", "đội xếp thứ ba trên mười đội tham dự cô đạt hạng hai trên ba mươi"},
      {"Hạng 1/2 số vé, đứng thứ 12/3", "hạng một phần hai số vé đứng thứ mười hai phần ba"},
      // Counts after a service word, and numbers after no service word, stay amounts.
      {"Cấp cứu 115 bệnh nhân", "cấp cứu một trăm mười lăm bệnh nhân"},
      {"Công an 113 người", "công an một trăm mười ba người"},
      {"Có 114 người tham gia", "có một trăm mười bốn người tham gia"},
  });
}

TEST(RuleNeighbours, EveryInitialOfAListIsOneAndInvisibleCharactersMakeNoSentenceEnd) {
  expect_readings({
      {"Nhà văn T. Hoài và N. Tuân", "nhà văn tê hoài và en tuân"},
      {"các cầu thủ V. Thanh, Q. Hải", "các cầu thủ vê thanh quy hải"},
      {"Cầu thủ V. Thanh, Q. Hải và T. Tùng lên tuyển.", "cầu thủ vê thanh quy hải và tê tùng lên tuyển"},
      {"Nhà thơ X. Diệu, H. Cận", "nhà thơ ích diệu hát cận"},
  });
  for (const std::string_view text : {"cầu thủ H.\u200B Đức ghi bàn", "cầu thủ H.\u00AD Đức ghi bàn",
                                      "cầu thủ V. Thanh, Q.\u2060 Hải ghi bàn", "TP.\u00ADHồ Chí Minh mưa"}) {
    const std::vector<SyllableToken> tokens = testing::reading_frontend(Dialect::north).process(text);
    for (const SyllableToken& token : tokens) {
      EXPECT_FALSE(token.sentence_end) << text << ": " << token.text;
      EXPECT_EQ(token.punctuation.value_or("").find_first_not_of(","), std::string::npos) << text << ": " << token.text;
    }
  }
  // A stop before a word that opens a sentence stays a sentence end.
  const std::vector<SyllableToken> tokens =
      testing::reading_frontend(Dialect::north).process("cầu thủ V. Thanh. Sau đó, Q. Hải ghi bàn");
  ASSERT_GE(tokens.size(), 4u);
  EXPECT_TRUE(tokens[3].sentence_end) << tokens[3].text;
}

TEST(RuleNeighbours, BuildingBlockLotAndCarriageCodesKeepTheirLettersAndReadTheirDigits) {
  expect_readings({
      {"Căn hộ ở tòa B3.12", "căn hộ ở toà bê ba mười hai"},
      {"Tòa nhà B3.12, tầng 5", "toà nhà bê ba mười hai tầng năm"},
      {"Bán lô A2-05 giá tốt", "bán lô a hai không năm giá tốt"},
      {"Lô B12 đã bán.", "lô bê mười hai đã bán"},
      {"Tàu SE3 đến ga lúc 4g50.", "tàu ét e ba đến ga lúc bốn giờ năm mươi phút"},
      {"Khu B2 có 3 tòa", "khu bê hai có ba toà"},
      {"căn hộ A1.05", "căn hộ a một không năm"},
      {"Hành khách lên toa 7", "hành khách lên toa bảy"},
      // Without a word of a building before it, a decimal keeps its reading.
      {"Bụi PM2.5 tăng", "bụi pê em hai phẩy năm tăng"},
  });
}

TEST(RuleNeighbours, FlightNumbersReadTheirAirlinesLettersAndTheirDigitsOneByOne) {
  expect_readings({
      {"Chuyến bay VN215 hạ cánh lúc 14h.", "chuyến bay vê en hai một năm hạ cánh lúc mười bốn giờ"},
      {"Hãng hủy chuyến VJ133 do bão", "hãng huỷ chuyến vê giây một ba ba do bão"},
      {"Chuyến bay số hiệu QH1521 bị chậm", "chuyến bay số hiệu quy hát một năm hai một bị chậm"},
      {"chuyến bay số hiệu VN 215", "chuyến bay số hiệu vê en hai một năm"},
      {"Các chuyến bay VN215, VN217 và VJ133 bị hủy.",
       "các chuyến bay vê en hai một năm vê en hai một bảy và vê giây một ba ba bị huỷ"},
      {"Khách đi chuyến bay (VN0215)", "khách đi chuyến bay vê en không hai một năm"},
      {"Khách đi chuyến VN215", "khách đi chuyến vê en hai một năm"},
      // Counts and durations beside the word of a flight keep their numbers.
      {"Có 3 chuyến bay bị hủy", "có ba chuyến bay bị huỷ"},
      {"Xem chuyến 2 của loạt phim", "xem chuyến hai của loạt phim"},
      {"Chuyến bay 2 tiếng, chuyến bay số 3", "chuyến bay hai tiếng chuyến bay số ba"},
      {"Chuyến bay VN12345", "chuyến bay vê en mười hai nghìn ba trăm bốn mươi lăm"},
  });
}

TEST(RuleNeighbours, WeekdaysWrittenShortInRangesListsAndAfterTheirWords) {
  expect_readings({
      {"Phòng khám làm việc T2-T6, nghỉ T7 và CN.",
       "phòng khám làm việc thứ hai đến thứ sáu nghỉ thứ bảy và chủ nhật"},
      {"Mở cửa T2 - CN", "mở cửa thứ hai đến chủ nhật"},
      {"Học T2, T4, T6 hằng tuần", "học thứ hai thứ tư thứ sáu hằng tuần"},
      {"Lớp học vào T3 và T5, từ T2 tới T7", "lớp học vào thứ ba và thứ năm từ thứ hai tới thứ bảy"},
      {"Làm việc T2-6 (sáng T7)", "làm việc thứ hai đến thứ sáu sáng thứ bảy"},
      {"Mỗi T2 họp, nghỉ CN", "mỗi thứ hai họp nghỉ chủ nhật"},
      {"Lịch: T2-T6 từ 8h đến 17h, T7 làm buổi sáng.",
       "lịch thứ hai đến thứ sáu từ tám giờ đến mười bảy giờ thứ bảy làm buổi sáng"},
      {"Mở cửa thứ 2 - thứ 6, Thứ 7 - Chủ nhật", "mở cửa thứ hai đến thứ sáu thứ bảy đến chủ nhật"},
      // Alone elsewhere, or after a floor, a terminal, a model or a building, a code keeps its letters.
      {"Lên tầng T2, mẫu T2 mới", "lên tầng tê hai mẫu tê hai mới"},
      {"T2 phone mới ra", "tê hai phôn mới ra"},
      {"Đón ở nhà ga T2, tòa T2-T3", "đón ở nhà ga tê hai toà tê hai tê ba"},
      {"Thứ 2 lên tầng T2", "thứ hai lên tầng tê hai"},
      {"Ngành CN thông tin", "ngành xê en thông tin"},
  });
}

TEST(RuleNeighbours, RangesBetweenValuesWithUnitsCurrenciesOrSigns) {
  expect_readings({
      {"Nhiệt độ 18°C-25°C", "nhiệt độ mười tám độ xê đến hai mươi lăm độ xê"},
      {"Nhiệt độ 18°C - 25°C.", "nhiệt độ mười tám độ xê đến hai mươi lăm độ xê"},
      {"Nhiệt độ 18-25°C", "nhiệt độ mười tám đến hai mươi lăm độ xê"},
      {"giá 30.000đ-45.000đ", "giá ba mươi nghìn đồng đến bốn mươi lăm nghìn đồng"},
      {"giá 30.000-45.000đ", "giá ba mươi ngàn đến bốn mươi lăm ngàn đồng", Dialect::south},
      {"Giá 100.000 VNĐ - 200.000 VNĐ", "giá một trăm nghìn đồng đến hai trăm nghìn đồng"},
      {"từ 7h30-9h", "từ bảy giờ ba mươi phút đến chín giờ"},
      {"Cá 1,5kg-2kg một con", "cá một phẩy năm ki lô gam đến hai ki lô gam một con"},
      {"Chạy 5km-10km mỗi ngày", "chạy năm ki lô mét đến mười ki lô mét mỗi ngày"},
      {"Vé $5-$10", "vé năm đô la đến mười đô la"},
      {"Nguồn 220V-240V, sạc 18W-65W", "nguồn hai trăm hai mươi vôn đến hai trăm bốn mươi vôn sạc mười tám oát đến "
       "sáu mươi lăm oát"},
      {"Pin 3000mAh-5000mAh, RAM 8GB-16GB", "pin ba nghìn mi li am pe giờ đến năm nghìn mi li am pe giờ ram tám gi ga "
       "bai đến mười sáu gi ga bai"},
      // Two units of different things are a list: «5V-3A» is five volts and three amperes.
      {"Dòng ra 5V-3A", "dòng ra năm vôn ba am pe"},
      {"Vé 5$-10$", "vé năm đô la đến mười đô la"},
      {"Giá 20$ và 30$", "giá hai mươi đô la và ba mươi đô la"},
      {"Nhiệt độ -5°C - -1°C", "nhiệt độ âm năm độ xê đến âm một độ xê"},
      {"Dao động -5 - -1", "dao động âm năm đến âm một"},
      {"Nhóm OPEC+ họp", "nhóm ô pếch cộng họp"},
      {"Phim 18+.", "phim mười tám cộng"},
      // A plus between blanks joins its sides; a bullet that opens a line says nothing.
      {"Lương 8tr + hoa hồng, camera 200MP + 12MP", "lương tám triệu cộng hoa hồng ca me ra hai trăm em pê cộng mười "
       "hai em pê"},
      {"Quyền lợi:\n+ Lương cao", "quyền lợi lương cao"},
      // A plus after a count before its noun is at least that many; a rating keeps its plus.
      {"Yêu cầu 3+ năm kinh nghiệm", "yêu cầu trên ba năm kinh nghiệm"},
      {"Cho trẻ 6+ tuổi, nhóm 10+ người", "cho trẻ trên sáu tuổi nhóm trên mười người"},
      {"Phim 18+ năm 2024, gói Disney+", "phim mười tám cộng năm hai nghìn không trăm hai mươi tư gói đít ni cộng"},
      {"Phim 18+ năm 2024", "phim mười tám cộng năm hai ngàn không trăm hai mươi bốn", Dialect::south},
      // A sign glued to an amount of money is a debit or a credit; a balance's minus is below zero.
      {"TK 1029 -120.000đ, +50.000đ",
       "tài khoản một không hai chín trừ một trăm hai mươi nghìn đồng cộng năm mươi nghìn đồng"},
      {"Biến động: -120,000VND", "biến động trừ một trăm hai mươi ngàn đồng", Dialect::central},
      {"Số dư: -50.000đ, TK -5.000đ", "số dư âm năm mươi nghìn đồng tài khoản trừ năm nghìn đồng"},
      // So in a message without marks, where thousands end in d; a short number keeps its d.
      {"TK 1903 thay doi -350.000d, +2000d; so du -5.000d", "tài khoản một chín không ba thay doi trừ ba trăm năm "
       "mươi nghìn đồng cộng hai nghìn đồng so du âm năm nghìn đồng"},
      {"Giảm -3d", "giảm ba dê"},
      // A chain of dashes, a code and an ion's sign keep their readings.
      {"Giá 15 - 8 - 1990 đồng", "giá mười lăm đến tám một nghìn chín trăm chín mươi đồng"},
      {"Dịch COVID-19 lan rộng", "dịch cô vít mười chín lan rộng"},
      {"Ion Na+ và Cl-", "i on na và xê lờ"},
      {"Kem SPF50+ chống nắng", "kem ét pê ép năm mươi cộng chống nắng"},
      {"Ion NH4+ và SO4", "i on ni tơ hi đờ rô bốn dương và lưu huỳnh ô xi bốn"},
  });
}

TEST(RuleNeighbours, ASlashBeforeANumberAndSignsGluedToMoneyOrUnits) {
  expect_readings({
      {"Xe tiêu thụ 7 lít/100km", "xe tiêu thụ bảy lít trên một trăm ki lô mét"},
      // Between two values of one unit it says nothing.
      {"Wi-Fi 2.4GHz/5GHz, điện 110V/220V", "oai phai hai phẩy bốn gi ga héc năm gi ga héc điện một trăm mười vôn hai "
       "trăm hai mươi vôn"},
      {"Phòng trọ 3tr5/tháng, 3tr/tháng", "phòng trọ ba triệu năm trăm nghìn một tháng ba triệu một tháng"},
      {"Giá 12.500/kg, 30.000/m2", "giá mười hai nghìn năm trăm một ki lô gam ba mươi nghìn một mét bình phương"},
      {"Vé 50.000/người, uống 05/ngày", "vé năm mươi nghìn một người uống năm một ngày"},
      {"Mã 123/ABC", "mã một hai ba a bê xê"},
      // A decimal over a whole number is a mark out of a scale; whole numbers stay fractions.
      {"Điểm trung bình 8.5/10, đánh giá 4,8/5 sao", "điểm trung bình tám phẩy năm trên mười đánh giá bốn phẩy tám trên năm sao"},
      {"Chiếm 2/3 tổng số phiếu", "chiếm hai phần ba tổng số phiếu"},
      // In an equation an x between blanks is a times sign; a coefficient or a variable keeps its letter.
      {"S = 3,14 x r x r, S = a x b", "ét bằng ba phẩy một bốn nhân rờ nhân rờ ét bằng a nhân bê"},
      {"y = x + 1, 3x = 6", "y bằng ích cộng một ba ích bằng sáu"},
      // A tolerance's sign, a time zone's offset and a rate of data say what they mean.
      {"Khối lượng 500g ± 2%, x = 5 ± 2", "khối lượng năm trăm gam cộng hoặc trừ hai phần trăm ích bằng năm cộng hoặc trừ hai"},
      {"Theo giờ GMT+7, UTC-5, GMT+5:30", "theo giờ giê em tê cộng bảy u tê xê trừ năm giê em tê cộng năm giờ ba mươi phút"},
      {"Đọc 7.000MB/s, mạng 100 Mb/s, giá 50.000đ/h", "đọc bảy nghìn em bê trên giây mạng một trăm em bê trên giây giá năm mươi nghìn đồng một giờ"},
      {"Tiêu thụ 5,5 lít/100 km.", "tiêu thụ năm phẩy năm lít trên một trăm ki lô mét"},
      {"Xe 7L/100km", "xe bảy lít trên một trăm ki lô mét"},
      {"Bán 100 đồng/1 kg", "bán một trăm đồng trên một ki lô gam"},
      {"Liều 5mg/1kg cân nặng", "liều năm mi li gam trên một ki lô gam cân nặng"},
      {"Uống 2 viên/ngày x 3 lần", "uống hai viên một ngày nhân ba lần"},
      {"Giá 196€×8", "giá một trăm chín mươi sáu ơ rô nhân tám"},
      {"Giá €12×3", "giá mười hai ơ rô nhân ba"},
      {"Mua 50.000đ×3", "mua năm mươi nghìn đồng nhân ba"},
      {"Tấm 1m x 2m", "tấm một mét nhân hai mét"},
      // A house number's letter and a unit over a unit keep their readings.
      {"Nhà ngõ 12A/34", "nhà ngõ mười hai a trên ba mươi tư"},
      {"Chạy 60 km/h", "chạy sáu mươi ki lô mét trên giờ"},
      {"Uống 2 viên/ngày", "uống hai viên một ngày"},
      {"Hạn mức 20 triệu/ngày/thẻ", "hạn mức hai mươi triệu một ngày một thẻ"},
  });
  // Whatever mark follows a currency sign, no word of the reading is one the parser refuses,
  // out-of-vocabulary reading off as on.
  for (const std::string_view text : {"196€×8", "196€×", "12€÷4", "12€!", "€12×3", "300₫×2"}) {
    for (const SyllableToken& token : TextFrontend::create(Dialect::north).process(text)) {
      EXPECT_EQ(token.origin, TokenOrigin::parsed) << text << ": " << token.text;
    }
  }
}

TEST(RuleNeighbours, AnAbbreviationOfSeveralSensesReadsByTheFormAfterItOrTheWordsAroundIt) {
  expect_readings({
      // The form after it first: a phone number, an area or a length, a date, money, a term.
      {"DT: 0912 345 678", "điện thoại không chín một hai ba bốn năm sáu bảy tám"},
      {"DT 0912345678 (anh Tuấn), ĐT: (028) 3829 1234",
       "điện thoại không chín một hai ba bốn năm sáu bảy tám anh tuấn điện thoại không hai tám ba tám hai chín một "
       "hai ba bốn"},
      {"Bán nhà DT 120m2, MT 6m", "bán nhà diện tích một trăm hai mươi mét bình phương mặt tiền sáu mét"},
      {"Lô DT 5x20m, DT đất 100 m2", "lô diện tích năm nhân hai mươi mét diện tích đất một trăm mét bình phương"},
      {"Nhà MT 4m25, nhà MT đường Lê Lợi", "nhà mặt tiền bốn mét hai mươi lăm nhà mặt tiền đường lê lợi"},
      {"NSX 12/03/2024, NSX 03/2024", "ngày sản xuất ngày mười hai tháng ba năm hai nghìn không trăm hai mươi tư ngày "
       "sản xuất tháng ba năm hai nghìn không trăm hai mươi tư"},
      {"Lỗi của NSX, do NSX bảo hành, NSX: Công ty ABC", "lỗi của nhà sản xuất do nhà sản xuất bảo hành nhà sản xuất "
       "công ty a bê xê"},
      {"HSD 12 tháng kể từ NSX.", "hạn sử dụng mười hai tháng kể từ ngày sản xuất"},
      {"Quý KH vui lòng kiểm tra SD sau GD.", "quý khách hàng vui lòng kiểm tra số dư sau giao dịch"},
      {"SD: 15.250.000VND, SD cuối kỳ 500k", "số dư mười lăm triệu hai trăm năm mươi nghìn đồng số dư cuối kỳ năm "
       "trăm nghìn"},
      {"SD: 15.250.000VND", "số dư mười lăm triệu hai trăm năm mươi ngàn đồng", Dialect::south},
      {"Mã GD của bạn, phí GD 0Đ, GD thành công", "mã giao dịch của bạn phí giao dịch không đồng giao dịch thành công"},
      {"GD -1.500.000VND, GD +20.000đ", "giao dịch trừ một triệu năm trăm nghìn đồng giao dịch cộng hai mươi nghìn đồng"},
      {"Chi cho GD 500 tỷ đồng", "chi cho giê dê năm trăm tỷ đồng"},
      {"Sở GD tại Huế, Sở GD-ĐT, Sở GD&ĐT", "sở giáo dục tại huế sở giáo dục và đào tạo sở giáo dục và đào tạo"},
      {"BH 24 tháng, BH 12T, phiếu BH, BH chính hãng", "bảo hành hai mươi tư tháng bảo hành mười hai tê phiếu bảo "
       "hành bảo hành chính hãng"},
      {"Ký HĐ thuê nhà, thanh lý HĐ, theo HĐ", "ký hợp đồng thuê nhà thanh lý hợp đồng theo hợp đồng"},
      {"Xuất HĐ VAT, có HĐ đỏ", "xuất hoá đơn thuế giá trị gia tăng có hoá đơn đỏ"},
      {"Lịch thi HK II, HK1, HK 2, HK hè", "lịch thi học kỳ hai học kỳ một học kỳ hai học kỳ hè"},
      {"Năm học NH 2024-2025", "năm học năm học hai nghìn không trăm hai mươi tư đến hai nghìn không trăm hai mươi "
       "lăm"},
      {"ĐC: 12 Lê Lợi. SL: 2 cái, mã ĐH: 123", "địa chỉ mười hai lê lợi số lượng hai cái mã đơn hàng một hai ba"},
      {"Căn cứ NĐ 43/2014/NĐ-CP và QĐ số 12", "căn cứ nghị định bốn mươi ba trên hai nghìn không trăm mười bốn trên en đê "
       "xê pê và quyết định số mười hai"},
      {"ĐT Việt Nam thắng, ĐT nữ hòa", "đội tuyển việt nam thắng đội tuyển nữ hoà"},
      {"Tuyển 5 NV phục vụ, tuyển gấp NV bán hàng, ưu tiên có KN, 2 năm KN", "tuyển năm nhân viên phục vụ tuyển gấp nhân "
       "viên bán hàng ưu tiên có kinh nghiệm hai năm kinh nghiệm"},
      {"Yêu cầu TN ĐH, điểm TB 7,5; nhân viên NH", "yêu cầu tốt nghiệp đại học điểm trung bình bảy phẩy năm nhân viên ngân "
       "hàng"},
      {"bn tiền, giá bn?, bn ơi, cảm ơn bn", "bao nhiêu tiền giá bao nhiêu bạn ơi cảm ơn bạn"},
      {"Bn tuổi? nặng bn cân, cái này bn?", "bao nhiêu tuổi nặng bao nhiêu cân cái này bao nhiêu"},
      {"Giá 7,9 tỷ TL, 12tr TL; kinh doanh MT đường Lê Lợi", "giá bảy phẩy chín tỷ thương lượng mười hai triệu thương "
       "lượng kinh doanh mặt tiền đường lê lợi"},
      {"Cục CS giao thông, lực lượng CS cơ động", "cục cảnh sát giao thông lực lượng cảnh sát cơ động"},
      // A level of Japanese in a clause that speaks of Japanese; elsewhere nitrogen's formula.
      {"Tiếng Nhật N3 trở lên, JLPT N2", "tiếng nhật en ba trở lên giây lờ pê tê en hai"},
      {"Bơm khí N2, học tiếng Nhật", "bơm khí ni tơ hai học tiếng nhật"},
      {"bn năm nay, có bn gái chưa, mai trả bn", "bạn năm nay có bạn gái chưa mai trả bạn"},
      // Without its cue an abbreviation keeps the tables' reading: letters, or its row.
      {"Thẻ nhớ SD 64GB, video SD", "thẻ nhớ ét dê sáu mươi tư gi ga bai vi đi ô ét dê"},
      {"Đội DT thắng, doanh thu (DT) tăng", "đội dê tê thắng doanh thu dê tê tăng"},
      {"Chủ tịch HĐ, HĐ ngoại khóa, HĐ số 12", "chủ tịch hát đê hát đê ngoại khoá hát đê số mười hai"},
      {"Mua BH xe máy, đóng BH 5 năm, thẻ BH, NSX và HSD", "mua bê hát xe máy đóng bê hát năm năm thẻ bê hát ngày sản "
       "xuất và hạn sử dụng"},
      {"HK 1997, NH Vietcombank, ông ĐC, SL Hà Nội", "hát ca một nghìn chín trăm chín mươi bảy en hát việt com banh "
       "ông đê xê ét lờ hà nội"},
      {"KH số 12/KH-UBND, thực hiện KH", "ca hát số mười hai trên ca hát u bê en dê thực hiện ca hát"},
      {"BN 91 đã khỏi", "bê en chín mươi mốt đã khỏi"},
      {"Thôn ĐT, NV Hà Nội, QĐ, NĐ, TB, TN và MT", "thôn đê tê en vê hà nội quy đê en đê tê bê tê en và em tê"},
      {"Đội TL thắng, phòng CS, MT xanh", "đội tê lờ thắng phòng xê ét em tê xanh"},
  });
}

}  // namespace
}  // namespace orvane::text
