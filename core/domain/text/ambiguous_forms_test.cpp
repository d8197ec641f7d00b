// What a form of digits means where its shape allows more than one reading: each decision
// asked of the form against every word of its family and against the look-alikes that must
// keep their reading, then a few sentences read whole, in the dialects where they differ.

#include "core/domain/text/ambiguous_forms.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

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

DigitRun kind_of(std::string_view text, std::string_view run) {
  const auto [start, end] = place_of(text, run);
  return digit_run_kind(text, start, end);
}

// ---- digit runs ---------------------------------------------------------------------------

TEST(DigitRuns, ARunAfterAWordOfAnAccountACodeAnOrderOrAReferenceIsACodeHoweverShort) {
  // Written as texts write them: small, in capitals, with a capital first.
  for (const std::string_view word :
       {"TK", "STK", "tài khoản", "Số tài khoản", "số thẻ", "mã thẻ", "mã", "Mã số", "mã số thuế", "MST", "OTP",
        "mã OTP", "mã PIN", "mã xác nhận", "Mật khẩu", "password", "mã bưu chính", "zip code", "Postal code",
        "mã vùng", "mã lỗi", "mã đề", "mã khách hàng", "mã KH", "mã nhân viên", "MSSV", "mã sản phẩm", "số hồ sơ",
        "mã vé", "mã đặt chỗ", "SBD", "số báo danh", "CCCD", "CMND", "số seri", "IMEI", "mã đơn", "Mã đơn hàng",
        "ĐƠN HÀNG", "mã vận đơn", "vận đơn", "số hóa đơn", "Mã GD", "mã giao dịch", "mã tham chiếu",
        "số tham chiếu", "Ref", "số hiệu", "số hợp đồng", "booking"}) {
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
           {"bảo hành 02 năm", "02"},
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
       "mã giê dê ép tê hai bốn một hai ba a bê xê mã đơn dê hát một không hai chín"},
      {"Máy bay KC135", "máy bay ca xê một trăm ba mươi lăm"},
      {"Nộp 03 bản chính và 01 bản sao trong 07 ngày", "nộp ba bản chính và một bản sao trong bảy ngày"},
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
