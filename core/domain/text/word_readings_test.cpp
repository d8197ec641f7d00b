// Readings of words that the number and unit rules, the tables and the loanword reader must
// get right in running text, each with the texts that must keep the reading they have: read
// through the whole front end as a user's synthesis reads them, out-of-vocabulary reading on.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/common/unicode.hpp"
#include "core/domain/text/frontend.hpp"
#include "core/domain/text/reading_test_support.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

using testing::expect_readings;
using testing::spoken_words;

TEST(WordReadings, ForeignWordsAndNamesSaidAsSyllables) {
  expect_readings({
      {"Ban nhạc jazz chơi ballet và cocktail.", "ban nhạc giắc chơi ba lê và cốc tai"},
      {"Chiếc jacket mới mua ở mall.", "chiếc giắc két mới mua ở mon"},
      {"Đội Arsenal gặp Juventus", "đội a xen nan gặp giu ven tút"},
      {"Nước Venezuela, món sushi", "nước vê nê du ê la món su si"},
      {"Tay vĩ cầm violin ở Milan, Stockholm", "tay vĩ cầm vi ô lông ở mi lan xờ tốc khôm"},
      {"Uống vitamin", "uống vi ta min"},
      {"hát karaoke", "hát ka ra ô kê"},
      {"tivi, taxi", "ti vi tắc xi"},
      {"ion dương", "i on dương"},
      {"Samsung và City", "sam sung và xi ti"},
      {"robot", "rô bốt"},
      {"radio Casio", "ra đi ô ca xi ô"},
      {"Toyota", "tô y ô ta"},
      {"iPhone15", "ai phôn mười lăm"},
      {"Panasonic pickup", "pa na xô ních pích cắp"},
      {"Việtnam", "việt nam"},
      // Names no table knows.
      {"Sherlock Holmes gặp Federer", "sơ lốc hôn mét gặp phê đê rơ"},
      {"pizza, Telex, café", "pi da tê léc ca phé"},
      // Kept: acronyms and formulas are spelled, the tables come first, Vietnamese is read as written.
      {"NASA và XYZ", "na xa và ích i dét"},
      {"VTV", "vê tê vê"},
      {"NaOH", "en a o hát"},
      {"Google, Facebook, internet, email, video, laptop", "gu gồ phây búc in tơ nét i meo vi đi ô láp tóp"},
      {"web, smartphone, gram", "quép xờ mát phôn gam"},
      {"Hà Nội và Sài Gòn", "hà nội và sài gòn"},
  });
}

TEST(WordReadings, MoneyShorthand) {
  expect_readings({
      {"Giá 150k một ly", "giá một trăm năm mươi nghìn một ly"},
      {"Giá 150k một ly", "giá một trăm năm mươi ngàn một ly", Dialect::south},
      {"Giá 150k một ly", "giá một trăm năm mươi ngàn một ly", Dialect::central},
      {"Chỉ 24k thôi", "chỉ hai mươi tư nghìn thôi"},
      {"Chỉ 24k thôi", "chỉ hai mươi bốn ngàn thôi", Dialect::south},
      {"150k", "một trăm năm mươi nghìn"},
      {"1.500k", "một nghìn năm trăm nghìn"},
      {"giá 200K", "giá hai trăm nghìn"},  // a capital K after a price word
      {"Lương 12,5tr", "lương mười hai phẩy năm triệu"},
      {"1tr5", "một triệu năm trăm nghìn"},
      {"1tr5", "một triệu năm trăm ngàn", Dialect::south},
      {"2tr05", "hai triệu năm mươi nghìn"},
      {"5tr", "năm triệu"},
      // A range of amounts reads "đến" between its bounds.
      {"Rau 20-25k/kg", "rau hai mươi đến hai mươi lăm nghìn một ki lô gam"},
      {"Giá 150k-200k, vay 1,5-2tr", "giá một trăm năm mươi nghìn đến hai trăm nghìn vay một phẩy năm đến hai triệu"},
      {"Lương 1tr5 - 2tr", "lương một triệu năm trăm ngàn đến hai triệu", Dialect::south},
      // Kept: units that begin with k, kelvin, a screen's resolution.
      {"5km, 3kg, 2kW", "năm ki lô mét ba ki lô gam hai ki lô oát"},
      {"100kWh", "một trăm ki lô oát giờ"},
      {"373K", "ba trăm bảy mươi ba ken vin"},
      {"Nhiệt độ 20-25K", "nhiệt độ hai mươi đến hai mươi lăm ken vin"},
      {"video 4k", "vi đi ô bốn ca"},
  });
}

TEST(WordReadings, SlashMeaningPer) {
  expect_readings({
      {"Vé 15.000 đồng/lượt", "vé mười lăm nghìn đồng một lượt"},
      {"Thịt 80.000đ/kg", "thịt tám mươi nghìn đồng một ki lô gam"},
      {"Thịt 80.000đ/kg", "thịt tám mươi ngàn đồng một ki lô gam", Dialect::south},
      {"Uống 2 viên/ngày", "uống hai viên một ngày"},
      {"Giá phòng 500k/đêm", "giá phòng năm trăm nghìn một đêm"},
      {"vàng 82,5 triệu đồng/lượng", "vàng tám mươi hai phẩy năm triệu đồng một lượng"},
      {"5 kg/người", "năm ki lô gam một người"},
      {"4 người/m2", "bốn người một mét bình phương"},
      // Kept: unit ratios, a choice, words without a number.
      {"Chạy 60 km/h", "chạy sáu mươi ki lô mét trên giờ"},
      {"9,8 m/s2", "chín phẩy tám mét trên giây bình phương"},
      {"Ghi ngày/tháng/năm", "ghi ngày tháng năm"},
      {"1 và/hoặc 2", "một và hoặc hai"},
  });
}

TEST(WordReadings, PercentagePerPeriodOrCount) {
  expect_readings({
      {"Lãi suất 7,5%/năm", "lãi suất bảy phẩy năm phần trăm một năm"},
      {"Lãi suất 7,5%/năm", "lãi suất bảy phẩy năm phần trăm một năm", Dialect::south},
      {"Lãi vay 1,2%/tháng, phí 0,05%/ngày", "lãi vay một phẩy hai phần trăm một tháng phí không phẩy không năm "
                                             "phần trăm một ngày"},
      {"Tăng 6-7%/năm", "tăng sáu đến bảy phần trăm một năm"},
      {"Lãi 5% - 7%/năm", "lãi năm phần trăm đến bảy phần trăm một năm"},
      {"Đạt 24%/quý, hoa hồng 3%/lượt", "đạt hai mươi tư phần trăm một quý hoa hồng ba phần trăm một lượt"},
      {"Đạt 24%/quý", "đạt hai mươi bốn phần trăm một quý", Dialect::south},
      // Kept: a percentage of something that is no period or count.
      {"Nợ công 37%/GDP", "nợ công ba mươi bảy phần trăm giê đê pê"},
      {"Đạt 50%/tổng số", "đạt năm mươi phần trăm tổng số"},
  });
}

TEST(WordReadings, UnitsAndDegrees) {
  expect_readings({
      {"5 ml, 500 mg", "năm mi li lít năm trăm mi li gam"},
      {"3 ha, 50 MW, 2 GW", "ba héc ta năm mươi mê ga oát hai gi ga oát"},
      {"5000 mAh, 100 Mbps, 2 bar", "năm nghìn mi li am pe giờ một trăm mê ga bít trên giây hai ba"},
      {"Trời 35oC", "trời ba mươi lăm độ xê"},
      {"35 ºC", "ba mươi lăm độ xê"},
      {"25°C", "hai mươi lăm độ xê"},
      {"5 mL", "năm mi li lít"},
  });
}

TEST(WordReadings, HeightsCaratsBloodPressureAndInches) {
  expect_readings({
      {"Anh ấy cao 1m68, nặng 60 kg.", "anh ấy cao một mét sáu mươi tám nặng sáu mươi ki lô gam"},
      {"cao 1m7", "cao một mét bảy"},
      {"nhẫn vàng 18K", "nhẫn vàng mười tám ca"},
      {"Vàng 24K tăng giá", "vàng hai mươi bốn ca tăng giá", Dialect::south},
      {"Huyết áp 140/90 mmHg", "huyết áp một trăm bốn mươi trên chín mươi mi li mét thuỷ ngân"},
      {"huyết áp của ông là 120/80", "huyết áp của ông là một trăm hai mươi trên tám mươi"},
      {"màn hình 55 inch", "màn hình năm mươi lăm inh"},
      {"500 kWh/năm", "năm trăm ki lô oát giờ một năm"},
      {"500 kWh/năm", "năm trăm ki lô oát giờ một năm", Dialect::south},
      // Kept: areas and volumes, kelvin, money, a pressure's unit, a fraction elsewhere.
      {"căn hộ 50m2, 1m3 nước", "căn hộ năm mươi mét bình phương một mét lập phương nước"},
      {"373 K", "ba trăm bảy mươi ba ken vin"},
      {"giá 200K", "giá hai trăm nghìn"},
      {"áp suất 760 mmHg", "áp suất bảy trăm sáu mươi mi li mét thuỷ ngân"},
      {"đạt 140/90", "đạt một trăm bốn mươi phần chín mươi"},
  });
}

TEST(WordReadings, LetterAfterTheNumberOfAPlaceOrAScreen) {
  expect_readings({
      {"Phòng 3C", "phòng ba xê"},
      {"lớp 12A, tầng 5B", "lớp mười hai a tầng năm bê"},
      {"quốc lộ 1A, QL 1A", "quốc lộ một a quốc lộ một a"},
      {"bảng 2B, block 4D", "bảng hai bê bờ lốc bốn dê"},
      {"Nhà số 12A ngõ 34/56", "nhà số mười hai a ngõ ba mươi tư trên năm mươi sáu"},
      {"Số nhà 5B, hẻm 12C, kiệt 7D, ngách 3E, ngõ 9A", "số nhà năm bê hẻm mười hai xê kiệt bảy dê ngách ba e ngõ chín a"},
      {"nhà 24A", "nhà hai mươi bốn a", Dialect::south},
      // A house number of several numbers is read whole.
      {"Kiệt 25/3A, hẻm 123/45B", "kiệt hai mươi lăm trên ba a hẻm một trăm hai mươi ba trên bốn mươi lăm bê"},
      {"Ngõ 12A/34", "ngõ mười hai a trên ba mươi tư"},
      {"Ngõ 104A/5", "ngõ một trăm lẻ bốn a trên năm", Dialect::central},
      {"Tivi 8K", "ti vi tám ca"},
      {"màn hình 4K", "màn hình bốn ca"},
      // Kept: units after a number elsewhere, and letters glued to more digits.
      {"Dòng điện 3 A", "dòng điện ba am pe"},
      {"dòng 12A, cường độ 5A", "dòng mười hai am pe cường độ năm am pe"},
      {"1/2A", "một phần hai am pe"},
      {"373 K", "ba trăm bảy mươi ba ken vin"},
      {"2C", "hai cu lông"},
      {"lớp 10A1", "lớp mười a một"},
  });
}

TEST(WordReadings, FormulasOnlyOfKnownElements) {
  expect_readings({
      {"Xăng RON92", "xăng rôn chín mươi hai"},
      {"Cúm H5N1", "cúm hát năm en một"},
      {"H7N9", "hát bảy en chín"},
      {"COVID19", "cô vít mười chín"},
      {"COVID-19", "cô vít mười chín"},
      // Kept: formulas and ions of known elements, and words that never were formulas.
      {"Fe3+", "sắt ba dương"},
      {"HNO3", "hi đờ rô ni tơ ô xi ba"},
      {"H2O", "hi đờ rô hai ô xi"},
      {"MP3, U23", "em pê ba u hai mươi ba"},
  });
}

TEST(WordReadings, GreekLettersAndPowersInRunningText) {
  expect_readings({
      {"S = πr², với π xấp xỉ 3,14", "ét bằng pi e rờ mũ hai với pi xấp xỉ ba phẩy một bốn"},
      {"π xấp xỉ ba", "pi xấp xỉ ba"},  // no digit and no sign: the Greek letter lets the text in
      {"Góc α, β và ΔT, ΣF", "góc an pha bê ta và đen ta tê xích ma ép"},
      {"σ² là phương sai", "xích ma mũ hai là phương sai"},
      {"x² + y² = z²", "ích mũ hai cộng i dài mũ hai bằng dét mũ hai"},  // an equation without digits
      {"E = mc², 10³ = 1000", "e bằng em xê mũ hai mười mũ ba bằng một nghìn"},
      {"x² = 24", "ích mũ hai bằng hai mươi bốn", Dialect::south},
      // Kept: units, with a number or without.
      {"Điện trở 5 Ω, 10Ω", "điện trở năm ôm mười ôm"},
      {"5 m², 2 m³", "năm mét bình phương hai mét lập phương"},
      {"Giá mỗi m² đất, 1 km²", "giá mỗi mét bình phương đất một ki lô mét bình phương"},
  });
}

TEST(WordReadings, LoneRomanNumeralAfterAWordThatNumbers) {
  expect_readings({
      {"Tập V ra mắt", "tập năm ra mắt"},
      {"Khóa X nhập học", "khoá mười nhập học"},
      {"Phần I, chương V, khoá X", "phần một chương năm khoá mười"},
      {"thế kỷ X, quý I, loại I, đại hội X", "thế kỷ mười quý một loại một đại hội mười"},
      {"Chương IV, thế kỷ XX", "chương bốn thế kỷ hai mươi"},
      // Kept: letters elsewhere.
      {"Nhóm máu A, size X", "nhóm máu a sai ích"},
      {"Vitamin C", "vi ta min xê"},
      {"X là ẩn số", "ích là ẩn số"},
  });
}

TEST(WordReadings, TitlesAndHyphenatedWords) {
  expect_readings({
      {"Kết nối wi-fi", "kết nối quai phai"},
      {"Wi-Fi, e-mail", "quai phai i meo"},
      {"GS.TS Lan", "giáo sư tiến sĩ lan"},
      {"Th.S Hoa", "thạc sĩ hoa"},
      {"TS.BS Hùng", "tiến sĩ bác sĩ hùng"},
      {"GS, PGS, TSKH, ThS", "giáo sư phó giáo sư tiến sĩ khoa học thạc sĩ"},
      {"NSND, NSƯT", "nghệ sĩ nhân dân nghệ sĩ ưu tú"},
      {"CSGT, ĐH, Cty TNHH", "cảnh sát giao thông đại học công ty trách nhiệm hữu hạn"},
      {"COVID", "cô vít"},
      // Kept: parts that no table knows joined, and dots that are no titles.
      {"x-quang", "ích quang"},
      {"Tải file.zip", "tải phai díp"},
      {"Tp.HCM", "thành phố hồ chí minh"},
  });
}

}  // namespace
}  // namespace orvane::text
