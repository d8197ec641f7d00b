#pragma once
// What a form of digits means where its shape alone allows more than one reading: a mark
// between numbers, or a run of digits that may be an amount or a code. Each is decided once,
// here, from the form's own evidence first (what its numbers can be, padding, a currency or a
// unit glued to it) and the words around it second, by one function with its table of cue
// words; a rule that meets the form asks the function and keeps no list of its own.

#include <cstddef>
#include <string_view>

namespace orvane::text {

// ---- a slash between numbers ----------------------------------------------------------------

// What a slash between two numbers is, as the rules read it.
enum class SlashMeaning {
  open,             // nothing settles it: the words that name a day decide, else it is a share
  date,             // a day and its month: «hạn chót 28/11», «Giảm 30/4», «1/5 năm nay»; a
                    // month and its year: «NSX: 03/2024»
  share,            // a fraction: «2/3 thìa», «1/3 khán giả», «tỷ lệ 1/3», «9/4 lít»
  out_of,           // read "trên": a house, a class, a level, a rank, a mark out of a scale
  round_the_clock,  // «24/7», «24/24»: "trên", unless the words that name a day make it a date
  expiry,           // a card's month and two-digit year: «hết hạn 09/27»
  seasons,          // two years of a season or a period: «2023/24», «2023/2024», «2021/2025»
};

// The meaning of the numbers joined by slashes at text[begin, end): «28/11», a span of days
// in one month «2-14/9», a month and its year «9/2024», a day, its month and a year written
// short «16/10/25», or a house's numbers «123/45/6».
SlashMeaning slash_meaning(std::string_view text, std::size_t begin, std::size_t end);

// Whether a noun of quantity follows byte `at` of the text (blanks between): a unit, a
// counted noun, a measure of the kitchen, số, phần or a percent sign after any pair of
// numbers; after a pair whose first number is not above its second (`share_shaped`), also
// what a share is taken of (khán giả, học sinh, diện tích…).
bool quantity_follows(std::string_view text, std::size_t at, bool share_shaped);

// ---- a dash between numbers ----------------------------------------------------------------

// What a dash between two numbers is, as the rules read it.
enum class DashMeaning {
  open,   // a range, unless the date words make it a date
  score,  // read number by number: «thắng 3-1», «vượt qua Malaysia 2-1», «Arsenal 2-1 Chelsea»
  code,   // part of a model's code, no range: «i5-12400F»
};

// The meaning of the two numbers and the dash (or a score's colon) at text[begin, end):
// «2-1», «5 - 10», «2:1».
DashMeaning dash_meaning(std::string_view text, std::size_t begin, std::size_t end);

// ---- digit runs: a value or a code said digit by digit ---------------------------------

// What a run of digits is: a value, said as a number; a padded number that no word explains,
// said digit by digit where the number rules meet it; or a code, said digit by digit by the
// rule of codes before any other rule reads it.
enum class DigitRun { value, padded, code };

// What the run of ASCII digits text[start, end) is («1903 4567», groups apart by a blank, a
// dot or a dash, is one run). Its own evidence first: three digits or more glued inside
// letters are a code («FT24123ABC»), two a model's number («iPhone14Pro»), and so are two runs
// with two letters or more between them where one has three digits or more («2409ABC123»;
// «10A1» is a class, «1080p60» a video's mode); a leading zero is
// padding; three stars or dots glued before it hide the digits of a code before the last ones
// («****1234», «TK ...6789»). Then the words around it: a word of an account, a card's last
// digits, a code, an order or a reference before it, or before the letters and digits glued
// to it («TK 1029», «thẻ đuôi 5678», «mã đơn 1234», «Ref: 8821», «số tài khoản: 0123», «đơn
// hàng #12345», «mã đơn DH1029», «đơn hàng 2409ABC123»), or a word of a code or a password
// earlier in the clause with là or a colon right before a run of 4-15 digits and no price word
// between («Mã OTP của bạn là 482913»; not «Mã VNM có giá là 70000»), make it a code however
// short. A noun that counts after a code or a padded run makes it a value («mã 6 số», «tài
// khoản 2 triệu», «Nộp 03 bản», «trong 07 ngày»), and so does ngày, mùng, mồng, a match's
// phút or a job ad's tuyển before a padded run («ngày 07», «phút 07», «Tuyển 02 kế toán»).
// Anything else is a value.
DigitRun digit_run_kind(std::string_view text, std::size_t start, std::size_t end);

// Gate of the rule that reads codes after their words: whether a run of digits may follow a
// word of a code, or là or a colon.
bool may_name_codes(std::string_view text);

// Whether a noun that counts what the number before it counts starts at byte `at`, blanks
// skipped: any row of `COUNTED_NOUNS` (a unit, a paper or a pack, people, money, the digits of
// a code: «6 số», «12 ký tự»), năm only when no number follows it.
bool counted_noun_at(std::string_view text, std::size_t at);

// ---- a comma in an amount of money ------------------------------------------------------

// Whether the commas in the number text[start, end), digits with a comma before each group
// of three after the first, group its thousands rather than mark its decimals. Two groups or
// more are thousands whatever follows («4,250,000»); one group is thousands when a currency
// is written beside the number, glued or apart («$2,500», «120,000VND», «2,500 USD»): no
// currency here has a third decimal. «1,500 kg» and «3,141» keep their decimal comma.
bool commas_group_thousands(std::string_view text, std::size_t start, std::size_t end);

// ---- a dot between numbers: a version ---------------------------------------------------

// Whether the dots of the number text[start, end), digits joined by dots, read "chấm": a
// version's, a section's or an address's. Thousands groups and dates are neither. Two dots or
// more are («2.0.4», «10.0.0.1»); letters glued before the number must be a version word
// («v1.2», «v2.5»; not «PM2.5»). One dot after a word written apart is by that word: a
// version word («phiên bản 2.1», «iOS 17.2», «USB 3.0»), a section word («Chương 2.3», «phụ
// lục 1.2»), or, when the number is whole and written with its .0 as a standard's versions
// are, a name of letters with a capital or an age's word («PCIe 4.0», «Web 3.0», «công
// nghiệp 4.0»). An amount after the number keeps it a decimal («bản 2.5 triệu»), and so do a
// unit after a .0 («CPU 3.0 GHz») and a test's or an average's name before it («IELTS 6.0»).
bool dots_read_as_version(std::string_view text, std::size_t start, std::size_t end);

}  // namespace orvane::text
