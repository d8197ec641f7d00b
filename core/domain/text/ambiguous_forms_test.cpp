// What a form of numbers means where its shape allows more than one reading (a slash, a dash,
// a dot or a comma between numbers, a run of digits): each decision asked of the form against
// every word of the family that decides it and against the look-alikes that must keep their
// meaning; then the readings the rules make of each meaning, through the whole front end, in
// the dialects where they differ.

#include "core/domain/text/ambiguous_forms.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "core/domain/text/reading_test_support.hpp"

namespace orvane::text {
namespace {

using testing::expect_readings;

// Where the form first stands in the text: its start and its end.
std::pair<std::size_t, std::size_t> place_of(std::string_view text, std::string_view form) {
  const std::size_t at = text.find(form);
  EXPECT_NE(at, std::string_view::npos) << form << " in " << text;
  return {at, at + form.size()};
}

// The meaning of the form where it first stands in the text.
template <typename Meaning>
Meaning meaning_in(std::string_view text, std::string_view form, Meaning (*decide)(std::string_view, std::size_t,
                                                                                     std::size_t)) {
  const auto [begin, end] = place_of(text, form);
  return decide(text, begin, end);
}

struct SlashCase {
  std::string_view text;
  std::string_view form;
  SlashMeaning meaning;
};

void expect_slash_meanings(const std::vector<SlashCase>& cases) {
  for (const SlashCase& c : cases) {
    EXPECT_EQ(meaning_in(c.text, c.form, slash_meaning), c.meaning) << c.text;
  }
}

// Every word of a family before the form, in a sentence of its own.
void expect_after_each(const std::vector<std::string_view>& words, std::string_view form, std::string_view rest,
                       SlashMeaning meaning) {
  for (const std::string_view word : words) {
    const std::string text = std::string(word) + " " + std::string(form) + std::string(rest);
    EXPECT_EQ(meaning_in(std::string_view(text), form, slash_meaning), meaning) << text;
  }
}

TEST(SlashMeaning, WordsThatNameWhatTheNumbersAreDecideWhateverTheNumbers) {
  // A house, a class, a level: "trên", even where the pair could be a date.
  for (const std::string_view form : {"12/5", "3/10", "123/45/6"}) {
    expect_after_each({"số", "Số", "nhà", "hẻm", "ngõ", "ngách", "kiệt"}, form, " đường Lê Lợi", SlashMeaning::out_of);
  }
  for (const std::string_view form : {"10/3", "2/6", "12/8"}) {
    expect_after_each({"lớp", "Lớp", "bậc", "điểm số"}, form, " nhé", SlashMeaning::out_of);
  }
  // A place out of a total; a share of it after "số", and no place above its total.
  expect_after_each({"xếp thứ", "đứng thứ", "hạng"}, "3/10", " đội", SlashMeaning::out_of);
  expect_after_each({"xếp thứ", "hạng"}, "1/2", " số vé", SlashMeaning::share);
  expect_after_each({"đứng thứ"}, "12/3", "", SlashMeaning::share);
  // A ratio, a stake or arithmetic: a fraction, never a date.
  expect_after_each({"tỷ lệ", "tỉ lệ", "tỷ số", "tỉ số", "tỷ suất", "phân số", "hệ số", "rút gọn", "quy đồng",
                     "so sánh", "tính", "chia", "đáp số", "đáp án", "tỷ lệ cược", "kèo"},
                    "7/3", "", SlashMeaning::share);
  // The words before a list's first member count for every member.
  expect_slash_meanings({
      {"Học sinh lớp 6/2 và 7/3", "7/3", SlashMeaning::out_of},
      {"So sánh 5/3 và 7/4", "7/4", SlashMeaning::share},
      {"Nhà số 12/4, 12/6 hoặc 14/6", "14/6", SlashMeaning::out_of},
      {"Ngày 8/3 và 1/2 số vé", "1/2", SlashMeaning::share},
      {"x = 9/4", "9/4", SlashMeaning::share},
      {"Tính 7/3 + 5/2", "5/2", SlashMeaning::share},
      {"lớp 2/3 % học sinh", "2/3", SlashMeaning::share},
  });
  // A house after a word of place only before a street's name, or where a delivery goes.
  expect_after_each({"ở", "tại", "địa chỉ", "gửi", "giao"}, "128/7", " Trần Hưng Đạo", SlashMeaning::out_of);
  expect_slash_meanings({
      {"Giao hàng tới 56/3 Cách Mạng Tháng Tám", "56/3", SlashMeaning::out_of},
      {"gửi hồ sơ đến 18/4 Nguyễn Trãi", "18/4", SlashMeaning::out_of},
      {"nộp hồ sơ đến 18/4 nhé", "18/4", SlashMeaning::date},
      {"Ông ở 12/5 rồi", "12/5", SlashMeaning::date},
  });
}

TEST(SlashMeaning, ADayAboveItsMonthIsADateAfterAnyOtherWord) {
  for (const std::string_view form : {"28/11", "25/12", "30/4", "13/1"}) {
    expect_after_each({"hạn chót", "Hạn nộp hồ sơ", "trước", "sau", "từ", "đến", "hết", "Giảm", "khoảng", "là",
                       "Báo cáo ghi", "Hà Nội,", "(tức"},
                      form, " nhé", SlashMeaning::date);
  }
  // So is a pair written with a leading zero, which no share is.
  expect_after_each({"Hợp đồng có hiệu lực từ", "ký", "Hạn"}, "01/12", "", SlashMeaning::date);
  expect_after_each({"Nộp", "Hạn"}, "5/09", " nhé", SlashMeaning::date);
  expect_slash_meanings({
      {"Giao dịch lúc 10:30 20/11", "20/11", SlashMeaning::date},
      // Bare, as a text alone or a sentence's first word, it stays open (a fraction unless
      // the words that name a day decide).
      {"15/8", "15/8", SlashMeaning::open},
      {"Xong. 15/8 là hạn.", "15/8", SlashMeaning::open},
      // A measure after it makes it a quantity.
      {"Can chứa 9/4 lít dầu", "9/4", SlashMeaning::share},
      {"Thêm 5/2 thìa đường", "5/2", SlashMeaning::share},
      // Not a day and a month.
      {"Hạn chót 32/11", "32/11", SlashMeaning::open},
      {"Đo được 120/80", "120/80", SlashMeaning::open},
  });
}

TEST(SlashMeaning, AShareBesideAWordOfShareOrBeforeWhatItIsTakenOf) {
  for (const std::string_view noun : {"thìa nước mắm", "khán giả", "học sinh", "gói", "số hộ", "diện tích",
                                      "người", "viên", "trường hợp", "cử tri", "phần", "muỗng canh"}) {
    const std::string text = "Tối qua, 1/3 " + std::string(noun);
    EXPECT_EQ(meaning_in(std::string_view(text), "1/3", slash_meaning), SlashMeaning::share) << text;
  }
  expect_after_each({"chiếm", "khoảng", "chừng", "hơn", "gần", "trên", "dưới", "còn", "chỉ"}, "2/3", " nhé",
                    SlashMeaning::share);
  // Words that place a day and month in time make it a date; a range of shares does not.
  expect_after_each({"Lễ", "Dịp nghỉ", "Từ"}, "1/5", " năm nay", SlashMeaning::date);
  expect_slash_meanings({
      {"Khai giảng 5/9 tới", "5/9", SlashMeaning::date},
      {"Nghỉ 2/9 này", "2/9", SlashMeaning::date},
      {"Từ 1/3 tới 1/2 số hộ", "1/3", SlashMeaning::open},
      // A mark out of a scale reads "trên".
      {"Em được 8/10 điểm", "8/10", SlashMeaning::out_of},
      {"Đánh giá 4/5 sao", "4/5", SlashMeaning::out_of},
      {"Làm đúng 5/10 câu", "5/10", SlashMeaning::out_of},
      // Nothing decides: the words that name a day do, else it is a fraction.
      {"Nộp 2/3 nhé", "2/3", SlashMeaning::open},
      {"Ngày 2/9 là quốc khánh", "2/9", SlashMeaning::open},
  });
}

TEST(SlashMeaning, RoundTheClockACardsExpiryAndASeasonsYears) {
  expect_slash_meanings({
      {"Phục vụ 24/7", "24/7", SlashMeaning::round_the_clock},
      {"Trực 24/24", "24/24", SlashMeaning::round_the_clock},
      {"Đến 24/7 sẽ xong", "24/7", SlashMeaning::date},
      {"Mùa giải 2023/24", "2023/24", SlashMeaning::seasons},
      {"Năm học 2023/2024", "2023/2024", SlashMeaning::seasons},
      {"Giai đoạn 2021/2025", "2021/2025", SlashMeaning::seasons},
      {"Mùa giải 2023/25", "2023/25", SlashMeaning::open},
      {"Giai đoạn 2001/2025", "2001/2025", SlashMeaning::open},
  });
  for (const std::string_view word : {"hết hạn", "Hết hạn", "hạn sử dụng", "hạn dùng", "HSD", "HSD:", "exp", "EXP",
                                      "Exp:", "expiry"}) {
    expect_after_each({word}, "09/27", "", SlashMeaning::expiry);
    expect_after_each({word}, "20/12", "", SlashMeaning::date);
    expect_after_each({word}, "01/12", "", SlashMeaning::date);
    expect_after_each({word}, "3/2027", "", SlashMeaning::date);
  }
  expect_slash_meanings({
      {"Thẻ hết hạn 13/27", "13/27", SlashMeaning::open},
      {"Thẻ mua 09/27", "09/27", SlashMeaning::open},
      // A padded month and a year are a month of a year after any word; a bare one is open, a
      // ratio's a share.
      {"Thẻ hết hạn 09/2027", "09/2027", SlashMeaning::date},
      {"NSX: 03/2024", "03/2024", SlashMeaning::date},
      {"Ghi 03/2024", "03/2024", SlashMeaning::date},
      {"Ghi 3/2024", "3/2024", SlashMeaning::open},
      {"Tỷ lệ 01/2000", "01/2000", SlashMeaning::share},
  });
}

struct DashCase {
  std::string_view text;
  std::string_view form;
  DashMeaning meaning;
};

TEST(DashMeaning, AScoreAfterAWordOfAResultOrBetweenSides) {
  for (const std::string_view word : {"thắng", "thua", "hòa", "cầm hòa", "tỷ số", "chung cuộc", "dẫn", "gỡ",
                                      "đánh bại", "hạ gục", "đè bẹp", "cầm chân", "ngược dòng", "vùi dập"}) {
    for (const std::string_view form : {"2-1", "0 - 3", "1–1", "2:1"}) {
      const std::string text = "Đội nhà " + std::string(word) + " đối thủ " + std::string(form) + " tối qua";
      EXPECT_EQ(meaning_in(std::string_view(text), form, dash_meaning), DashMeaning::score) << text;
    }
  }
  for (const std::string_view verb : {"vượt qua", "gặp", "đối đầu", "đấu với", "tiếp đón"}) {
    const std::string team = "Việt Nam " + std::string(verb) + " Malaysia 2-1 tối qua";
    EXPECT_EQ(meaning_in(std::string_view(team), "2-1", dash_meaning), DashMeaning::score) << team;
    // Without a side's name before them the numbers are a range.
    const std::string range = "Đội " + std::string(verb) + " 20-30 đối thủ";
    EXPECT_EQ(meaning_in(std::string_view(range), "20-30", dash_meaning), DashMeaning::open) << range;
  }
  const std::vector<DashCase> cases = {
      {"Arsenal 2-1 Chelsea", "2-1", DashMeaning::score},
      {"Kết quả: Việt Nam 3-0 Lào.", "3-0", DashMeaning::score},
      {"Thắng 6-3, 6-2, 7-5", "7-5", DashMeaning::score},
      // A count after the numbers, a number of three digits, a decimal: no score.
      {"Thắng 2-3 trận", "2-3", DashMeaning::open},
      {"Thắng 102-99", "102-99", DashMeaning::open},
      {"Thắng 1.5-2", "1.5-2", DashMeaning::open},
      // A side's name alone before a range, or another clause's score, makes none; between
      // names a colon is a time.
      {"Gặp ở Vincom 8:30 Chủ nhật nhé", "8:30", DashMeaning::open},
      {"Nhiệt độ Hà Nội 20-25.", "20-25", DashMeaning::open},
      {"Hà Nội 20-25, Sài Gòn 28-32", "28-32", DashMeaning::open},
      {"Thắng rồi. Mức 2-3 thôi", "2-3", DashMeaning::open},
      {"Cần 2-3 người", "2-3", DashMeaning::open},
      // Peace is no result: a side's name after hòa is.
      {"Hoàng Anh Gia Lai hòa Bình Định 1-1", "1-1", DashMeaning::score},
      {"Hòa bình 20-30 năm", "20-30", DashMeaning::open},
  };
  for (const DashCase& c : cases) EXPECT_EQ(meaning_in(c.text, c.form, dash_meaning), c.meaning) << c.text;
}

TEST(DashMeaning, AModelsCodeHasLettersGluedToItsNumbers) {
  const std::vector<DashCase> cases = {
      {"Chip i5-12400F", "5-12400", DashMeaning::code},
      {"CPU Ryzen 5-5600X", "5-5600", DashMeaning::code},
      {"Máy bay A320-200", "320-200", DashMeaning::code},
      // A unit glued after the second number is a range's, and so is a short one after letters.
      {"Giá tăng x2-3 lần", "2-3", DashMeaning::open},
      {"RAM 8-16GB", "8-16", DashMeaning::open},
      {"Điện áp 220-240V", "220-240", DashMeaning::open},
      {"Nặng 5-10kg", "5-10", DashMeaning::open},
  };
  for (const DashCase& c : cases) EXPECT_EQ(meaning_in(c.text, c.form, dash_meaning), c.meaning) << c.text;
}

TEST(AmbiguousForms, ReadingsOfEachMeaning) {
  expect_readings({
      // A share after a day word and a comma, or a street's word, before what it is taken of.
      {"Nêm thêm đường, 2/3 thìa nước mắm.", "nêm thêm đường hai phần ba thìa nước mắm"},
      {"Nêm thêm đường 2/3 thìa nước mắm.", "nêm thêm đường hai phần ba thìa nước mắm"},
      {"Tối qua, 1/3 khán giả bỏ về sớm.", "tối qua một phần ba khán giả bỏ về sớm"},
      {"Hôm nay, 3-4 khán giả bị thương.", "hôm nay ba đến bốn khán giả bị thương"},
      // A day named right before its pair stays a date before a count.
      {"Ngày 1/5 người lao động được nghỉ.", "ngày một tháng năm người lao động được nghỉ"},
      {"Đi phố 3/2 rồi rẽ, Thứ Hai, 5/3 học sinh chào cờ.",
       "đi phố ba tháng hai rồi rẽ thứ hai năm tháng ba học sinh chào cờ"},
      // A day above its month after an ordinary word.
      {"Hạn chót 28/11, hạn nộp hồ sơ 25/12.", "hạn chót hai mươi tám tháng mười một hạn nộp hồ sơ hai mươi lăm tháng mười hai"},
      {"Giảm 30/4 toàn bộ, nộp trước 20/12.", "giảm ba mươi tháng tư toàn bộ nộp trước hai mươi tháng mười hai"},
      {"Dịp nghỉ 1/5 năm nay kéo dài.", "dịp nghỉ một tháng năm năm nay kéo dài"},
      // A list's members are of one kind; a dash between dates reads đến.
      {"So sánh 5/3 và 7/4.", "so sánh năm phần ba và bảy phần tư"},
      {"Học sinh lớp 6/2 và 7/3.", "học sinh lớp sáu trên hai và bảy trên ba"},
      {"Áp dụng 11/11-15/11, từ 01/12.", "áp dụng mười một tháng mười một đến mười lăm tháng mười một từ một tháng mười hai"},
      {"Ngày 8/3 và 1/2 số vé được bán.", "ngày tám tháng ba và một phần hai số vé được bán"},
      // "trên": a class, a level, a rank, a mark out of a scale, round the clock.
      {"Lớp 10/3 đạt bậc 2/6.", "lớp mười trên ba đạt bậc hai trên sáu"},
      {"Em được 8/10 điểm, 4/5 sao.", "em được tám trên mười điểm bốn trên năm sao"},
      {"Huyết áp 12/8, huyết áp của bà 140/9.", "huyết áp mười hai trên tám huyết áp của bà một trăm bốn mươi trên chín"},
      {"Mở cửa 24/7", "mở cửa hai mươi bốn trên bảy", Dialect::south},
      // The look-alikes keep their readings.
      {"Nhà số 12/5 đường Lê Lợi, tỷ số 2/1.", "nhà số mười hai trên năm đường lê lợi tỷ số hai phần một"},
      {"Khoảng 1/2 số hộ, 3/4 diện tích.", "khoảng một phần hai số hộ ba phần tư diện tích"},
      {"Cho 1/2 thìa muối.", "cho một phần hai thìa muối"},
      {"Ngày 2/9 là quốc khánh.", "ngày hai tháng chín là quốc khánh"},
      {"Huyết áp 120/80 mmHg, đo lại 135/85 mmHg.",
       "huyết áp một trăm hai mươi trên tám mươi mi li mét thuỷ ngân đo lại một trăm ba mươi lăm trên tám mươi lăm mi li "
       "mét thuỷ ngân"},
      // A card's month and year, a season's two years.
      {"Thẻ hết hạn 09/27.", "thẻ hết hạn tháng chín năm hai bảy"},
      {"HSD: 04/26", "hạn sử dụng tháng tư năm hai sáu"},
      {"Thẻ hết hạn 12/25, 11/24, 10/31", "thẻ hết hạn tháng mười hai năm hai lăm tháng mười một năm hai tư tháng mười "
       "năm ba mốt"},
      {"Thẻ hết hạn 11/24, 10/30", "thẻ hết hạn tháng mười một năm hai bốn tháng mười năm ba mươi", Dialect::south},
      // A day, its month and a year written short; a list of options counted after it is none.
      {"GD -1.500.000VND 16/10/25 09:12", "giao dịch trừ một triệu năm trăm nghìn đồng ngày mười sáu tháng mười năm hai "
       "lăm chín giờ mười hai phút"},
      {"Ngày 05/01/07, gói 3/6/12 tháng, số 12/5/25 Lê Lợi", "ngày năm tháng một năm không bảy gói ba sáu mười hai tháng "
       "số mười hai trên năm trên hai mươi lăm lê lợi"},
      {"Mùa giải 2023/24 kết thúc.", "mùa giải hai nghìn không trăm hai mươi ba đến hai nghìn không trăm hai mươi tư kết thúc"},
      {"Năm học 2023/2024.", "năm học hai ngàn không trăm hai mươi ba đến hai ngàn không trăm hai mươi bốn",
       Dialect::south},
      {"Quí 3/2024 tăng.", "quí ba năm hai ngàn không trăm hai mươi bốn tăng", Dialect::south},
      {"Mùa giải 2025/26 V.League", "mùa giải hai nghìn không trăm hai mươi lăm đến hai nghìn không trăm hai mươi sáu "
       "vê lích"},
      {"NSX: 03/2024, HSD: 3/2027", "ngày sản xuất tháng ba năm hai nghìn không trăm hai mươi tư hạn sử dụng tháng ba "
       "năm hai nghìn không trăm hai mươi bảy"},
      // Kept: a share before a unit, arithmetic.
      {"Cho 1/2 L nước, chia 10/2", "cho một phần hai lít nước chia mười phần hai"},
      // Scores, codes, and ranges of values whose unit is inside the number or carries a power.
      {"Việt Nam vượt qua Malaysia 2-1.", "việt nam vượt qua ma lai xi a hai một"},
      {"Đội nhà đánh bại Thái Lan 3-0, Arsenal 2-1 Chelsea.",
       "đội nhà đánh bại thái lan ba không a xen nan hai một chen xi"},
      {"Chip i5-12400F mạnh.", "chíp i năm mười hai nghìn bốn trăm ép mạnh"},
      {"Chip i5-12400F mạnh.", "chíp i năm mười hai ngàn bốn trăm ép mạnh", Dialect::central},
      {"Cao 1m2-1m5, diện tích 20m2-30m2.",
       "cao một mét hai đến một mét năm diện tích hai mươi mét bình phương đến ba mươi mét bình phương"},
      {"Trẻ em 1m2 - 1m5 mua vé nửa giá.", "trẻ em một mét hai đến một mét năm mua vé nửa giá"},
      {"Nhóm 3-4 người, từ 5-10 phút.", "nhóm ba đến bốn người từ năm đến mười phút"},
  });
}

DigitRun kind_of(std::string_view text, std::string_view run) { return meaning_in(text, run, digit_run_kind); }

// ---- digit runs ---------------------------------------------------------------------------

TEST(DigitRuns, ARunAfterAWordOfAnAccountACodeAnOrderOrAReferenceIsACodeHoweverShort) {
  // Written as texts write them: small, in capitals, with a capital first.
  for (const std::string_view word :
       {"TK", "STK", "tài khoản", "Số tài khoản", "số thẻ", "mã thẻ", "mã", "Mã số", "mã số thuế", "MST", "OTP",
        "mã OTP", "mã PIN", "mã xác nhận", "Mật khẩu", "password", "mã bưu chính", "zip code", "Postal code",
        "mã vùng", "mã lỗi", "mã đề", "mã khách hàng", "mã KH", "mã nhân viên", "MSSV", "mã sản phẩm", "số hồ sơ",
        "mã vé", "mã đặt chỗ", "SBD", "số báo danh", "CCCD", "CMND", "số seri", "IMEI", "mã đơn", "Mã đơn hàng",
        "ĐƠN HÀNG", "mã vận đơn", "vận đơn", "số hóa đơn", "Mã GD", "mã giao dịch", "mã tham chiếu",
        "số tham chiếu", "Ref", "số hiệu", "số hợp đồng", "booking", "thẻ đuôi"}) {
    for (const std::string_view between : {" ", ": ", " số ", " là ", " #", " là: "}) {
      for (const std::string_view run : {"1029", "12", "7", "0123 456 789"}) {
        const std::string text = fmt::format("Xem {}{}{} nhé", word, between, run);
        EXPECT_EQ(kind_of(text, run), DigitRun::code) << text;
      }
    }
  }
  // Glued to its word or to its own letters, and named earlier in the clause before là or a
  // colon (4-15 digits).
  for (const std::string_view text :
       {"mã33", "Mã đơn DH1029", "Mã OTP của bạn là DH1029", "Mã OTP của bạn là 482913",
        "Mật khẩu wifi nhà mình: 12345678", "mã bưu điện của Hà Nội là 100000", "Số tài khoản của chị Lan là 1029384",
        "Mã vận đơn của quý khách là 8401234567"}) {
    EXPECT_EQ(kind_of(text, text.substr(text.find_first_of("0123456789"))), DigitRun::code) << text;
  }
  // Every run of a word of letters and digits after the code's word, the first too.
  for (const auto& [text, run] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"đơn hàng 2409ABC123", "2409"}, {"đơn hàng 2409ABC123", "123"}, {"mã GD 5821XYZ", "5821"}}) {
    EXPECT_EQ(kind_of(text, run), DigitRun::code) << text;
  }
  EXPECT_EQ(kind_of("RAM 16GB", "16"), DigitRun::value);
}

TEST(DigitRuns, StarsOrDotsGluedBeforeARunHideTheDigitsOfACode) {
  for (const std::string_view text : {"thẻ ****1234", "TK ...6789 +15.000đ", "Số thẻ: ***4321", "(****1234)"}) {
    EXPECT_EQ(kind_of(text, text.substr(text.find_first_of("123456789"), 4)), DigitRun::code) << text;
  }
  // Two marks, or marks glued to a word, are no mask.
  for (const auto& [text, run] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"thẻ **1234", "1234"}, {"tăng...2000 người", "2000"}, {"từ 1...2000", "2000"}}) {
    EXPECT_EQ(kind_of(text, run), DigitRun::value) << text;
  }
}

TEST(DigitRuns, WhatFollowsOrStandsBetweenKeepsAnAmountOrACount) {
  for (const auto& [text, run] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           // Money, a percentage, a counted noun or the digits a code has after the run.
           {"tài khoản 2 triệu", "2"},
           {"TK 1029 đồng", "1029"},
           {"nạp vào tài khoản 500000đ", "500000"},
           {"Dùng mã 30% cho khách mới", "30"},
           {"Nhập mã 6 số", "6"},
           {"Mã 12 ký tự", "12"},
           {"mã gồm 6 chữ số", "6"},
           {"Nhập sai mật khẩu 10 lần", "10"},
           {"Đơn hàng 3 sản phẩm", "3"},
           {"mã này hết hạn sau 5 phút", "5"},
           // A clause that names a code, but a price word, a comma or a short run.
           {"Mã VNM có giá là 70000", "70000"},
           {"Mã đã gửi, giá là 1500", "1500"},
           {"Mã của đơn là 12", "12"},
           {"Mã thẻ cào là 5000 đồng", "5000"},
           {"Số hồ sơ đã nhận là 2500", "2500"},
           // No word of the family: a section's khoản, a house's số, a year.
           {"khoản 2 điều 5", "2"},
           {"số 1029 Lê Lợi", "1029"},
           {"năm 2024", "2024"},
           {"Giá là 1500", "1500"},
           {"Hàng 1029", "1029"},
       }) {
    EXPECT_EQ(kind_of(text, run), DigitRun::value) << text;
  }
}

TEST(DigitRuns, ALeadingZeroIsPaddingThatACountOrADayReadsForItsValue) {
  for (const auto& [text, run] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"Nộp 03 bản chính", "03"},
           {"và 01 bản sao", "01"},
           {"trong 07 ngày làm việc", "07"},
           {"trước ngày 07 hằng tháng", "07"},
           {"Mùng 05 tháng Giêng", "05"},
           {"lúc 07 giờ sáng", "07"},
           {"ghi bàn phút 07", "07"},
           {"Có 007 người", "007"},
           {"kèm 02 ảnh 3x4 và 01 bộ hồ sơ", "02"},
           {"Hồ sơ gồm: 01 đơn đề nghị", "01"},
           {"01 giấy khám sức khỏe", "01"},
           {"02 phiếu lý lịch", "02"},
           {"nộp 01 hồ sơ", "01"},
           {"bảo hành 02 năm", "02"},
           {"Tuyển gấp 05 lao động phổ thông", "05"},
           {"cần 02 công nhân", "02"},
           {"Tuyển 02 kế toán tổng hợp", "02"},
       }) {
    EXPECT_EQ(kind_of(text, run), DigitRun::value) << text;
  }
  for (const auto& [text, run] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"Phòng 03 tầng 2", "03"}, {"số 09 Lê Duẩn", "09"}, {"đội 05", "05"}, {"05 năm 2024", "05"}}) {
    EXPECT_EQ(kind_of(text, run), DigitRun::padded) << text;
  }
  EXPECT_EQ(kind_of("STK 0123", "0123"), DigitRun::code);
}

TEST(DigitRuns, ThreeDigitsOrMoreInsideLettersAreACode) {
  EXPECT_EQ(kind_of("FT24123ABC", "24123"), DigitRun::code);
  EXPECT_EQ(kind_of("A320NEO", "320"), DigitRun::code);
  // Two digits inside a model's name are its number; digits with letters on one side are read
  // by the rest of the word.
  EXPECT_EQ(kind_of("iPhone14PRO", "14"), DigitRun::value);
  EXPECT_EQ(kind_of("16GB", "16"), DigitRun::value);
  EXPECT_EQ(kind_of("KC135", "135"), DigitRun::value);
  EXPECT_EQ(kind_of("Máy bay KC135", "135"), DigitRun::value);
  // Letters between two runs, one of three digits or more, whatever word is before them; not a
  // class, a strain's name or a unit's power.
  for (const std::string_view run : {"2409", "123"}) EXPECT_EQ(kind_of("Thẻ 2409ABC123", run), DigitRun::code) << run;
  EXPECT_EQ(kind_of("Xem 250918XKJ7", "7"), DigitRun::code);
  EXPECT_EQ(kind_of("lớp 10A1", "10"), DigitRun::value);
  EXPECT_EQ(kind_of("cúm H5N1", "5"), DigitRun::value);
  EXPECT_EQ(kind_of("nhà 120m2", "120"), DigitRun::value);
  EXPECT_EQ(kind_of("đất 500km2", "2"), DigitRun::value);
  EXPECT_EQ(kind_of("video 1080p60", "1080"), DigitRun::value);
}

TEST(DigitRuns, SentencesReadWhole) {
  expect_readings({
      {"TK 1024 -120.000đ lúc 10:20",
       "tài khoản một không hai bốn trừ một trăm hai mươi nghìn đồng lúc mười giờ hai mươi phút"},
      {"TK 1024 -120.000đ lúc 10:20",
       "tài khoản một không hai bốn trừ một trăm hai mươi ngàn đồng lúc mười giờ hai mươi phút", Dialect::south},
      {"Mã đơn 1234 đã giao, Ref: 8821", "mã đơn một hai ba bốn đã giao rép tám tám hai một"},
      {"Đơn hàng #12345 và STK: 0123 456 789",
       "đơn hàng một hai ba bốn năm và số tài khoản không một hai ba bốn năm sáu bảy tám chín"},
      {"Mã GD FT24123ABC, mã đơn DH1029",
       "mã giao dịch ép tê hai bốn một hai ba a bê xê mã đơn dê hát một không hai chín"},
      {"Máy bay KC135", "máy bay ca xê một trăm ba mươi lăm"},
      {"Thẻ ****1234 và TK ...6789, thẻ đuôi 5678", "thẻ một hai ba bốn và tài khoản sáu bảy tám chín thẻ đuôi năm sáu "
       "bảy tám"},
      {"Mã GD 5821XYZ, đơn hàng 2409ABC123", "mã giao dịch năm tám hai một ích i dét đơn hàng hai bốn không chín a bê "
       "xê một hai ba"},
      {"Nộp 03 bản chính và 01 bản sao trong 07 ngày", "nộp ba bản chính và một bản sao trong bảy ngày"},
      {"Gồm 01 đơn, 01 giấy khám sức khỏe", "gồm một đơn một giấy khám sức khoẻ"},
      {"Đóng trước ngày 07 hằng tháng, phòng 03", "đóng trước ngày bảy hằng tháng phòng không ba"},
      // Kept: an amount in the account's clause, a count after a code's word.
      {"Tài khoản 24 triệu, mã 6 số", "tài khoản hai mươi tư triệu mã sáu số"},
      {"Tài khoản 24 triệu, mã 6 số", "tài khoản hai mươi bốn triệu mã sáu số", Dialect::south},
  });
}

// ---- a comma in an amount of money ------------------------------------------------------

TEST(CommaInMoney, OneGroupOfThreeBesideACurrencyIsThousands) {
  for (const auto& [text, number] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"Lương $2,500 mỗi tháng", "2,500"},
           {"Lương $ 2,500", "2,500"},
           {"Giá 2,500$", "2,500"},
           {"Giá 120,000VND", "120,000"},
           {"Giá 120,000 vnđ", "120,000"},
           {"Giá 2,500 USD", "2,500"},
           {"Giá USD 2,500", "2,500"},
           {"Vé 1,500đ", "1,500"},
           {"Vé 1,500 đồng", "1,500"},
           {"Giá €1,200", "1,200"},
           {"Giá 1,200 euro", "1,200"},
           {"Giá 2,500 đô la", "2,500"},
           {"Giá $1,500.50", "1,500"},
           // Two groups or more are thousands without a currency.
           {"Dân số 4,250,000 người", "4,250,000"},
       }) {
    const auto [start, end] = place_of(text, number);
    EXPECT_TRUE(commas_group_thousands(text, start, end)) << text;
  }
  for (const auto& [text, number] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"Nặng 1,500 kg", "1,500"},
           {"Số pi là 3,141", "3,141"},
           {"Có 1,500 người", "1,500"},
           {"Giá 1,500", "1,500"},
           {"Vốn 2,500 triệu đồng", "2,500"},
           {"Mã 2,500đx", "2,500"},
       }) {
    const auto [start, end] = place_of(text, number);
    EXPECT_FALSE(commas_group_thousands(text, start, end)) << text;
  }
}

TEST(CommaInMoney, SentencesReadWhole) {
  expect_readings({
      {"Lương $2,500 mỗi tháng", "lương hai nghìn năm trăm đô la mỗi tháng"},
      {"Lương $2,500 mỗi tháng", "lương hai ngàn năm trăm đô la mỗi tháng", Dialect::south},
      {"Giá 120,000VND, phí $1,500.50", "giá một trăm hai mươi nghìn đồng phí một nghìn năm trăm phẩy năm không đô la"},
      // Kept: two decimals, a decimal of one digit, no currency.
      {"Giá $2,50, còn 2,5 triệu", "giá hai phẩy năm không đô la còn hai phẩy năm triệu"},
      {"Nặng 1,500 kg", "nặng một phẩy năm không không ki lô gam"},
  });
}

// ---- a dot between numbers: a version ---------------------------------------------------

TEST(DotVersion, ADotAfterAVersionSectionOrStandardNameIsAVersion) {
  for (const auto& [text, number] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"phiên bản 2.1", "2.1"},
           {"iOS 17.2", "17.2"},
           {"Cổng USB 3.0", "3.0"},
           {"Bluetooth 5.3", "5.3"},
           {"HDMI 2.1", "2.1"},
           {"Chương 2.3", "2.3"},
           {"phụ lục 1.2", "1.2"},
           {"bản v2.5", "2.5"},
           {"Bản 2.0.4", "2.0.4"},
           {"IP 10.0.0.1", "10.0.0.1"},
           // A whole number with its .0 after a name of letters or an age's word.
           {"Card PCIe 4.0", "4.0"},
           {"Web 3.0", "3.0"},
           {"Wi-Fi 6.0", "6.0"},
           {"Cách mạng công nghiệp 4.0", "4.0"},
           {"thời đại 4.0", "4.0"},
       }) {
    const auto [start, end] = place_of(text, number);
    EXPECT_TRUE(dots_read_as_version(text, start, end)) << text;
  }
  for (const auto& [text, number] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"Mỗi bản 2.5 triệu", "2.5"},
           {"CPU 3.0 GHz", "3.0"},
           {"Bụi PM2.5", "2.5"},
           {"Điểm 8.5", "8.5"},
           {"IELTS 6.5", "6.5"},
           {"IELTS 6.0", "6.0"},
           {"GPA 3.0 trở lên", "3.0"},
           {"độ pH 7.5", "7.5"},
           {"tăng 2.0%", "2.0"},
           {"giảm 4.0", "4.0"},
           {"USB 3.0 giá 1.500", "1.500"},
           {"Ngày 12.05.2024", "12.05.2024"},
       }) {
    const auto [start, end] = place_of(text, number);
    EXPECT_FALSE(dots_read_as_version(text, start, end)) << text;
  }
}

TEST(DotVersion, SentencesReadWhole) {
  expect_readings({
      {"Khe PCIe 4.0 và cổng USB 3.0", "khe pờ xi bốn chấm không và cổng diu ét bi ba chấm không"},
      {"Cách mạng công nghiệp 4.0", "cách mạng công nghiệp bốn chấm không"},
      // Kept: a frequency, a measure's decimal.
      {"CPU 3.0 GHz, điểm 8.5", "xi pi diu ba phẩy không gi ga héc điểm tám phẩy năm"},
  });
}

}  // namespace
}  // namespace orvane::text
