#include "core/domain/text/abbreviations.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <ranges>
#include <vector>

#include <fmt/format.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/reading_tables.hpp"
#include "core/domain/text/rule_support.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

struct AcronymSuffix {
  std::string_view letters;
  std::string_view reading;
};

// Places and levels written after an acronym in one word.
constexpr std::array<AcronymSuffix, 3> ACRONYM_SUFFIXES = {{
    {"TP", "thành phố"},
    {"VN", "việt nam"},
    {"TW", "trung ương"},
}};

// The words of a chat clause that speak of money, once the numbers are read («500k» is by then
// "năm trăm nghìn"). Not «đồng», which is as often «đồng ý».
constexpr std::array<std::string_view, 19> MONEY_WORDS = {
    "tiền", "nghìn", "ngàn", "triệu", "tỷ", "tỉ", "đô", "stk", "tk", "tài khoản", "ngân hàng", "bank",
    "banking", "momo", "thanh toán", "cọc", "phí", "lương", "chuyển khoản"};

// Words before «ck» that make it a verb, a transfer: «Đã ck rồi», «nhớ ck nhé», and the one
// who transfers, as a husband is named after «ck» («mai mình ck cho», not «ck mình»).
constexpr std::array<std::string_view, 16> TRANSFER_MARKERS = {
    "đã",  "vừa", "mới", "sẽ", "đang", "cần", "phải", "nhớ", "hãy", "xin", "mình", "em", "tôi", "tui", "tớ", "tao"};

// Whether the whole word `word` stands in the text: no letter, digit or low line touches it.
bool holds_word(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool free_before = at == 0 || !is_word_character(code_point_before(text, at));
    std::size_t after = at + word.size();
    if (free_before && (after == text.size() || !is_word_character(unicode::next_code_point(text, after)))) {
      return true;
    }
  }
  return false;
}

// Capitals joined by «&» that the acronym table knows as one word.
void join_ampersand_acronyms(std::string& text) {
  if (text.find('&') == std::string::npos) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_&])(\p{Lu}+)&(\p{Lu}+)(?![\p{L}\p{N}_&]))");
  rewrite(text, pattern, [](const Match& match) {
    const std::string joined = fmt::format("{}{}", match[1], match[2]);
    const std::optional<std::string> reading = lookup_acronym_reading(joined);
    if (!reading) return std::string(match[0]);
    const std::vector<std::string_view> words = split_at(*reading, ' ');
    if (std::ranges::find(words, "và") != words.end()) return joined;
    // One word for each letter: "và" goes after the words of the letters before the «&».
    const std::size_t before = unicode::char_count(match[1]);
    if (words.size() != before + unicode::char_count(match[2])) return std::string(match[0]);
    std::string out;
    for (std::size_t at = 0; at < words.size(); ++at) {
      if (at > 0) out += ' ';
      if (at == before) out += "và ";
      out += words[at];
    }
    return out;
  });
}

// Weekdays written short, T2 to T7 and CN, and their names.
constexpr std::array<std::string_view, 6> WEEKDAY_NAMES = {"thứ hai", "thứ ba", "thứ tư", "thứ năm", "thứ sáu",
                                                           "thứ bảy"};

std::string_view weekday_name(std::string_view code) {
  return code == "CN" ? std::string_view("chủ nhật") : WEEKDAY_NAMES[static_cast<std::size_t>(code[1] - '2')];
}

// Words after which a range or a list of codes names no weekdays: floors, terminals, models,
// vertebrae and buildings («tầng T2-T3», «đốt sống T2-T6», «tòa T2, T3»).
constexpr std::array<std::string_view, 13> NUMBERED_THING_WORDS = {
    "tầng", "lầu", "mẫu", "dòng", "ga", "đốt sống", "tòa", "toà", "lô", "khu", "căn", "phòng", "dãy"};

// Whether a short weekday stands in the text, «CN», or «T» and a digit 2-7 after no letter, or
// a dash shortly after a weekday written out («thứ 2 - thứ 6», «Thứ Bảy - Chủ nhật»).
bool holds_weekday(std::string_view text) {
  for (std::size_t at = text.find('T'); at != std::string_view::npos; at = text.find('T', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] >= '2' && text[at + 1] <= '7' && (at == 0 || !letter_byte_at(text, at - 1))) {
      return true;
    }
  }
  if (holds_word(text, "CN")) return true;
  constexpr std::size_t LOOK_BACK = 12;  // bytes: more than «ứ Bảy -» and «ật -» take
  for (const std::string_view dash : {"-", "–"}) {
    for (std::size_t at = text.find(dash); at != std::string_view::npos; at = text.find(dash, at + 1)) {
      const std::string_view before = text.substr(at > LOOK_BACK ? at - LOOK_BACK : 0, std::min(at, LOOK_BACK));
      if (holds_any(before, {"ứ", "Ứ", "ật", "ẬT"})) return true;
    }
  }
  return false;
}

// Weekdays written short, T2-T7 and CN, are their names where they form a range or a list,
// with each other or with a weekday written out («T2-T6», «T2 - CN», «T2, T4, T6», «T7 và
// CN», «thứ 2 - CN»; a dash between weekdays reads "đến", between weekdays written out too:
// «thứ 2 - thứ 6», «Thứ 7 - Chủ nhật»), or alone after a word of a day or of opening hours
// («sáng T7», «nghỉ CN», «mỗi T2», «làm việc T2-6») or shortly after a weekday in its sentence
// («thứ 7 ăn tiệc, CN nghỉ», «T2-T6 từ 8h đến 17h, T7 làm buổi sáng»). Elsewhere, and after a
// floor, a building or a model, they keep their letters («tầng T2», «mẫu T2», «nhà ga T2»,
// «tòa T2, T3», «ngành CN thông tin»).
void read_weekdays(std::string& text) {
  if (!holds_weekday(text)) return;
  // A weekday short or written out; a short one may carry the bare digit of a range's last
  // day («T2-6»).
  constexpr std::string_view WEEKDAY =
      R"((?<![\p{L}\p{N}_])(?:T[2-7]|CN|(?i:thứ)\s*(?:[2-7]|(?i:hai|ba|tư|năm|sáu|bảy))|(?i:chủ\s+nhật)))"
      R"((?![\p{L}\p{N}_]))";
  static const Regex& pattern = rule(fmt::format(
      R"({0}(?:\s*[-–]\s*[2-7](?![\p{{L}}\p{{N}}_]))?(?:\s*(?:[-–,]|và|hoặc|đến|tới)\s*{0})*)", WEEKDAY));
  static const Regex& weekday = rule(WEEKDAY);
  static const Regex& code = rule(R"((?<![\p{L}\p{N}_])(?:T[2-7]|CN)(?![\p{L}\p{N}_]))");
  static const Regex& last_day = rule(R"((?<=[-–]|[-–]\s)([2-7])(?![\p{L}\p{N}_]))");
  static const Regex& dash = rule(R"(\s*[-–]\s*)");
  static const Regex& day_word_before = rule(
      R"((?<![\p{L}\p{N}_])(?i:ngày|sáng|trưa|chiều|tối|đêm|hôm|mỗi|mở\s+cửa|đóng\s+cửa|làm\s+việc|nghỉ|trực))"
      R"(\s*:?\s*\z)");
  static const Regex& weekday_before = rule(
      R"((?:(?<![\p{L}\p{N}_])(?i:thứ)\s*(?:[2-7]|(?i:hai|ba|tư|năm|sáu|bảy))|(?<![\p{L}\p{N}_])T[2-7]))"
      R"((?![\p{L}\p{N}_])[^.!?]{0,24}\z)");
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view days = match[0];
    const auto weekdays = weekday.find_all(days);
    if (!weekdays) return std::string(days);
    // A lone weekday written out is left as it stands; a lone code is a weekday after its words.
    const bool lone = weekdays->size() == 1;
    if (lone && !code.is_match(days)) return std::string(days);
    const auto thing = [&] { return follows_phrase(match.subject, match.begin(), NUMBERED_THING_WORDS); };
    const bool named = lone ? match_before(day_word_before, match.subject, match.begin()) ||
                                  (!thing() && match_before(weekday_before, match.subject, match.begin()))
                            : !thing();
    if (!named) return std::string(days);
    std::string out = regex::replace_all(code, days, [](const Match& found) {
                        return std::string(weekday_name(found[0]));
                      }).text;
    out = regex::replace_all(last_day, out, [](const Match& found) {
            return std::string(WEEKDAY_NAMES[static_cast<std::size_t>(found[1][0] - '2')]);
          }).text;
    rewrite(out, dash, " đến ");
    return out;
  });
}

// Calls `visit` with the byte where each word begins: the text's start and every byte after a
// blank, an opening bracket stepped over. Looking only there keeps a scan of every text cheap.
template <typename Visit>
void for_each_word_start(std::string_view text, Visit visit) {
  for (std::size_t at = 0; at < text.size();) {
    if (text[at] == '(') ++at;
    if (at < text.size()) visit(at);
    at = text.find(' ', at);
    if (at == std::string_view::npos) return;
    ++at;
  }
}

// ---- abbreviations read by what stands beside them ------------------------------------------

// What must stand beside an abbreviation for it to take a reading: a form right after it (the
// form's own evidence), or one of the row's words before or after it.
enum class Cue {
  phone,        // a phone number: «DT: 0912 345 678»
  date,         // a day and month, or a month and year: «NSX 12/03/2024», «NSX 03/2024»
  measure,      // a length or an area: «DT 120m2», «MT 6m», «DT 5x20m»
  amount,       // money: four digits or more, or a currency after the number: «SD: 15.250.000VND»
  signed_amount,  // money with its sign, a debit or a credit: «GD -1.500.000VND»
  duration,     // days, weeks, months or years: «BH 24 tháng», «BH 12T»
  term,         // a term's number, 1-3 or I-III: «HK II», «HK1»
  school_year,  // two years joined by a dash or a slash: «NH 2024-2025»
  count,        // a number: «SL: 2», «NĐ 43/2014/NĐ-CP»
  counted,      // a number before it: «tuyển 5 NV»
  colon,        // a colon right after the abbreviation: «ĐC: 12 Lê Lợi»
  before,       // one of the row's words before it, blanks and a colon between: «Quý KH»
  after,        // one of the row's words after it, blanks and a colon between: «BH chính hãng»
};

struct ContextReading {
  std::string_view written;  // as written; a row in small letters also takes a first capital
  Cue cue;
  std::string_view words;  // a word cue's words, lower-case, joined by '|'
  std::string_view reading;
};

// Abbreviations that stand for several words, each read so only where its cue holds; the
// first row of a word whose cue holds gives its reading, and with none, or a row without a
// reading, the word is read as the tables read it («HĐ» alone is its letters, «NSX» alone the
// acronym table's "ngày sản xuất"). A form after the word is looked at before the words
// around it, but for a word before it that rules a sense out.
constexpr std::array<ContextReading, 47> CONTEXT_READINGS = {{
    {"DT", Cue::phone, "", "điện thoại"},
    {"DT", Cue::measure, "", "diện tích"},
    {"DT", Cue::after, "đất|sàn|sử dụng|xây dựng|mặt bằng", "diện tích"},
    {"ĐT", Cue::phone, "", "điện thoại"},
    {"ĐT", Cue::after, "việt nam|quốc gia|nữ|u23|u22|olympic|futsal", "đội tuyển"},
    {"MT", Cue::measure, "", "mặt tiền"},
    {"MT", Cue::before, "nhà|căn|lô|ki ốt|kiot|mặt bằng", "mặt tiền"},
    {"MT", Cue::after, "đường|phố|hẻm|ngõ", "mặt tiền"},
    {"NSX", Cue::date, "", "ngày sản xuất"},
    {"NSX", Cue::before, "lỗi|của|theo|do|bởi", "nhà sản xuất"},
    {"NSX", Cue::after, "công ty|cty|hãng|tập đoàn", "nhà sản xuất"},
    {"HK", Cue::term, "", "học kỳ"},
    {"HK", Cue::after, "hè|phụ", "học kỳ"},
    {"NH", Cue::school_year, "", "năm học"},
    {"NH", Cue::before, "nhân viên|chi nhánh|tài khoản|thẻ", "ngân hàng"},
    {"KH", Cue::before, "quý|mã|cho|tên|thông tin|hỗ trợ|chăm sóc|phục vụ|tri ân|dành cho", "khách hàng"},
    {"SD", Cue::amount, "", "số dư"},
    {"SD", Cue::before, "kiểm tra|tra cứu|tra|xem|báo", "số dư"},
    {"SD", Cue::after, "cuối|khả dụng|hiện tại|tài khoản|ví", "số dư"},
    {"GD", Cue::before, "sở|bộ|phòng|ngành", "giáo dục"},
    {"GD", Cue::signed_amount, "", "giao dịch"},
    {"GD", Cue::before, "sau|mã|phí|các|mỗi|hạn mức|số tiền|nội dung|xác nhận|thực hiện|đã", "giao dịch"},
    {"GD", Cue::after, "thành công|không thành công|tại|qua|trực tuyến|online", "giao dịch"},
    // Insurance is paid, bought or joined: «đóng BH 5 năm» keeps its letters.
    {"BH", Cue::before, "đóng|mua|tham gia|nộp", ""},
    {"BH", Cue::duration, "", "bảo hành"},
    {"BH", Cue::before, "phiếu|tem|thời gian|trung tâm|hết", "bảo hành"},
    {"BH", Cue::after, "chính hãng|điện tử|tận nơi|toàn quốc", "bảo hành"},
    {"HĐ", Cue::before, "xuất|in|lấy|kèm", "hóa đơn"},
    {"HĐ", Cue::after, "vat|gtgt|đỏ|điện tử|bán lẻ|bán hàng", "hóa đơn"},
    {"HĐ", Cue::before, "ký|kí|theo|thanh lý|chấm dứt|gia hạn|hủy|huỷ|phụ lục|mẫu|bản|giao kết|vi phạm|trong",
     "hợp đồng"},
    {"HĐ", Cue::after, "thuê|mua bán|mua|lao động|dịch vụ|có hiệu lực|hết hạn", "hợp đồng"},
    {"ĐH", Cue::before, "mã|tra cứu|theo dõi|hủy|huỷ", "đơn hàng"},
    {"ĐC", Cue::colon, "", "địa chỉ"},
    {"SL", Cue::count, "", "số lượng"},
    {"NĐ", Cue::count, "", "nghị định"},
    {"NĐ", Cue::after, "số", "nghị định"},
    {"QĐ", Cue::count, "", "quyết định"},
    {"QĐ", Cue::after, "số", "quyết định"},
    {"TB", Cue::before, "điểm|mức", "trung bình"},
    // A price to be talked over: «giá 7,9 tỷ TL».
    {"TL", Cue::before, "tỷ|tỉ|triệu|tr|giá", "thương lượng"},
    {"CS", Cue::before, "cục|lực lượng", "cảnh sát"},
    {"NV", Cue::counted, "", "nhân viên"},
    {"NV", Cue::before, "tuyển|tuyển gấp|cần tuyển", "nhân viên"},
    {"KN", Cue::before, "có|năm|nhiều|ít", "kinh nghiệm"},
    {"TN", Cue::after, "đh|đại học|cđ|cao đẳng|thpt|trung cấp", "tốt nghiệp"},
    // Chat: «bn» is "bao nhiêu" before what is counted or after a word that asks a price, a
    // weight or a size, and else "bạn" (the phrase table's): «bn năm nay», «có bn gái», «trả bn»
    // are "bạn".
    {"bn", Cue::after, "tiền|tuổi|người|cái|con|lâu|ngày|tuần|tháng|phút|lần|km|cân|kg|k|tr|vậy|z|?", "bao nhiêu"},
    {"bn", Cue::before, "giá|hết|mất|tốn|nặng|cao|lương|tầm|khoảng", "bao nhiêu"},
}};

// Where the run of ASCII digits from `at` ends.
std::size_t digits_end(std::string_view text, std::size_t at) {
  while (at < text.size() && is_ascii_digit(text[at])) ++at;
  return at;
}

// Whether no letter or digit stands at `at`.
bool word_ends_at(std::string_view text, std::size_t at) {
  return at >= text.size() || !(letter_byte_at(text, at) || is_ascii_digit(text[at]));
}

// Whether the text at `at` begins with the word (lower-case) in either case, and the word
// ends there when it ends in a letter.
bool word_at(std::string_view text, std::size_t at, std::string_view word) {
  if (at > text.size() || text.size() - at < word.size() || lower_case(text.substr(at, word.size())) != word) {
    return false;
  }
  return !letter_byte_at(word, word.size() - 1) || word_ends_at(text, at + word.size());
}

// A phone number: a 0 or a plus, then 9 to 12 digits with a blank, a dot, a dash or an area
// code's bracket between their groups: «0912 345 678», «(028) 3829 1234», «+84 912 345 678».
bool phone_at(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == '(') ++at;
  if (at >= text.size() || !(text[at] == '0' || text[at] == '+')) return false;
  if (text[at] == '+') ++at;
  std::size_t digits = 0;
  while (at < text.size()) {
    if (is_ascii_digit(text[at])) {
      ++digits;
      ++at;
      continue;
    }
    std::size_t next = at;
    while (next < text.size() && next - at < 2 && std::string_view(" .-)").contains(text[next])) ++next;
    if (next == at || next == text.size() || !is_ascii_digit(text[next])) break;
    at = next;
  }
  return digits >= 9 && digits <= 12 && word_ends_at(text, at);
}

// A day and month with a year or without, or a month and its year: «12/03/2024», «15.01.24»,
// «03-2024».
bool date_at(std::string_view text, std::size_t at) {
  const std::size_t first_end = digits_end(text, at);
  if (first_end == at || first_end - at > 2 || first_end + 1 >= text.size()) return false;
  const char mark = text[first_end];
  if (mark != '/' && mark != '.' && mark != '-') return false;
  const std::size_t second_end = digits_end(text, first_end + 1);
  const auto first = parse_u32(text.substr(at, first_end - at));
  const auto second = parse_u32(text.substr(first_end + 1, second_end - first_end - 1));
  if (second_end - first_end - 1 == 4) return is_month(first) && word_ends_at(text, second_end);
  if (second_end - first_end - 1 > 2 || !is_day(first) || !is_month(second)) return false;
  if (second_end < text.size() && text[second_end] == mark) {
    const std::size_t year_end = digits_end(text, second_end + 1);
    const std::size_t year = year_end - second_end - 1;
    return (year == 2 || year == 4) && word_ends_at(text, year_end);
  }
  return word_ends_at(text, second_end);
}

// The end of a number with one decimal or several thousands marks, or `at` when none stands
// there.
std::size_t number_end(std::string_view text, std::size_t at) {
  std::size_t end = digits_end(text, at);
  while (end > at && end + 1 < text.size() && (text[end] == '.' || text[end] == ',') && is_ascii_digit(text[end + 1])) {
    end = digits_end(text, end + 1);
  }
  return end;
}

std::size_t blanks_end(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

// Whether one of the words begins the text at `at`.
bool any_word_at(std::string_view text, std::size_t at, std::initializer_list<std::string_view> words) {
  return std::ranges::any_of(words, [&](std::string_view word) { return word_at(text, at, word); });
}

// A length or an area: a number and a unit of length or area, or two numbers joined by x.
bool measure_at(std::string_view text, std::size_t at) {
  const std::size_t end = number_end(text, at);
  if (end == at) return false;
  const std::size_t unit = blanks_end(text, end);
  if (unit < text.size() && (text[unit] == 'x' || text.substr(unit).starts_with("×"))) {
    return is_ascii_digit(text[blanks_end(text, unit + (text[unit] == 'x' ? 1 : 2))]);
  }
  // Metres with their centimetres glued after them: «6m5».
  if (unit == end && unit + 1 < text.size() && text[unit] == 'm' && is_ascii_digit(text[unit + 1])) return true;
  return any_word_at(text, unit, {"m2", "m²", "m", "ha", "km2", "km²", "cm", "mét"});
}

// Money: a number of four digits or more, or one with a currency or a money shorthand after it.
bool amount_at(std::string_view text, std::size_t at) {
  const std::size_t end = number_end(text, at);
  if (end == at) return false;
  const auto digits = std::ranges::count_if(text.substr(at, end - at), is_ascii_digit);
  return digits >= 4 || any_word_at(text, blanks_end(text, end), {"đ", "đồng", "vnd", "vnđ", "usd", "k", "tr", "triệu",
                                                                    "nghìn", "ngàn", "$"});
}

// Days, weeks, months or years: «24 tháng», «12T», «2 năm».
bool duration_at(std::string_view text, std::size_t at) {
  const std::size_t end = digits_end(text, at);
  if (end == at || end - at > 3) return false;
  return any_word_at(text, blanks_end(text, end), {"tháng", "năm", "ngày", "tuần", "t", "th"});
}

// A term's number: 1 to 3, or I to III.
bool term_at(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] >= '1' && text[at] <= '3') return word_ends_at(text, at + 1);
  std::size_t end = at;
  while (end < text.size() && end - at < 3 && text[end] == 'I') ++end;
  return end > at && word_ends_at(text, end);
}

// Two years joined by a dash or a slash: «2024-2025», «2024/25».
bool school_year_at(std::string_view text, std::size_t at) {
  const std::size_t first = digits_end(text, at);
  if (first - at != 4 || first + 1 >= text.size()) return false;
  std::size_t second = first + 1;
  if (text[first] != '-' && text[first] != '/') {
    if (!text.substr(first).starts_with("–")) return false;
    second = first + std::string_view("–").size();
  }
  const std::size_t end = digits_end(text, second);
  return (end - second == 4 || end - second == 2) && word_ends_at(text, end);
}

// The words of a row, '|' between.
auto row_words(std::string_view words) {
  return std::views::split(words, '|') |
         std::views::transform([](auto word) { return std::string_view(word.begin(), word.end()); });
}

// Whether one of the words, '|' between, ends the text before `at` (blanks and a colon
// between) or begins it after `at`.
bool one_of_words_beside(std::string_view text, std::size_t at, std::string_view words, bool before) {
  if (before) return follows_phrase(text, at, row_words(words));
  constexpr std::size_t LOOK = 32;  // bytes: more than the longest word of a row
  std::size_t start = at;
  while (start < text.size() && (text[start] == ' ' || text[start] == ':')) ++start;
  std::size_t end = std::min(text.size(), start + LOOK);
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  const std::string nearby = lower_case(text.substr(start, end - start));
  return std::ranges::any_of(row_words(words), [&](std::string_view word) {
    return nearby.starts_with(word) && (!letter_byte_at(word, word.size() - 1) || word_ends_at(nearby, word.size()));
  });
}

bool cue_holds(const ContextReading& row, std::string_view text, std::size_t begin, std::size_t end) {
  std::size_t next = blanks_end(text, end);
  if (row.cue == Cue::colon) return next < text.size() && text[next] == ':';
  if (next < text.size() && text[next] == ':') next = blanks_end(text, next + 1);
  switch (row.cue) {
    case Cue::phone: return phone_at(text, next);
    case Cue::date: return date_at(text, next);
    case Cue::measure: return measure_at(text, next);
    case Cue::amount: return amount_at(text, next);
    case Cue::signed_amount:
      return next < text.size() && (text[next] == '-' || text[next] == '+') && amount_at(text, next + 1);
    case Cue::duration: return duration_at(text, next);
    case Cue::term: return term_at(text, next);
    case Cue::school_year: return school_year_at(text, next);
    case Cue::count: return next < text.size() && is_ascii_digit(text[next]);
    case Cue::counted: {
      std::size_t before = begin;
      while (before > 0 && text[before - 1] == ' ') --before;
      return before < begin && before > 0 && is_ascii_digit(text[before - 1]);
    }
    case Cue::before: return one_of_words_beside(text, begin, row.words, true);
    case Cue::after: return one_of_words_beside(text, end, row.words, false);
    case Cue::colon: break;
  }
  return false;
}

// Whether the word is the row's: as written, or a row in small letters with a first capital.
bool written_as(std::string_view word, std::string_view written) {
  if (word == written) return true;
  return written[0] >= 'a' && written[0] <= 'z' && word.size() == written.size() &&
         word[0] == written[0] - 'a' + 'A' && word.substr(1) == written.substr(1);
}

// The reading of the abbreviation at [begin, end) by the first of its rows whose cue holds;
// none when no cue holds or that row has no reading.
std::optional<std::string_view> context_reading(std::string_view text, std::size_t begin, std::size_t end) {
  const std::string_view word = text.substr(begin, end - begin);
  for (const ContextReading& row : CONTEXT_READINGS) {
    if (written_as(word, row.written) && cue_holds(row, text, begin, end)) {
      return row.reading.empty() ? std::nullopt : std::optional(row.reading);
    }
  }
  return std::nullopt;
}

using ByteSet = std::array<bool, 256>;

// The first and the second bytes of the rows' words, a first capital included for a row in
// small letters.
constexpr std::array<ByteSet, 2> CONTEXT_WORD_BYTES = [] {
  std::array<ByteSet, 2> sets{};
  for (const ContextReading& row : CONTEXT_READINGS) {
    for (std::size_t i = 0; i < 2; ++i) sets[i][static_cast<unsigned char>(row.written[i])] = true;
    if (row.written[0] >= 'a' && row.written[0] <= 'z') {
      sets[0][static_cast<unsigned char>(row.written[0] - 'a' + 'A')] = true;
    }
  }
  return sets;
}();

// Whether the word at `at` may be one of the rows, by its first two bytes: most words are told
// apart here without more.
bool may_open_context_word(std::string_view text, std::size_t at) {
  return at + 1 < text.size() && CONTEXT_WORD_BYTES[0][static_cast<unsigned char>(text[at])] &&
         CONTEXT_WORD_BYTES[1][static_cast<unsigned char>(text[at + 1])];
}

// ---- chat --------------------------------------------------------------------------------

// The forms of chat in the phrase table: typed in small letters, or with a first capital.
constexpr std::array<std::string_view, 21> CHAT_FORMS = {"ko",  "hok", "dc",  "đc",  "ntn", "bn",   "nt",
                                                         "mn",  "hnay", "hqua", "trc", "tks", "thks", "thx",
                                                         "vk",  "ck",  "mik", "cx",  "bh",  "cf",   "sp"};

// Words of chat that letters stand for. «ng», «j» and «z» are no Vietnamese word in small
// letters; a letter that is one's initial or a variable elsewhere («t», «r», «e», «m», «k») is
// read so only in a sentence that holds another form of chat.
struct ChatWord {
  std::string_view written;
  std::string_view reading;
  bool needs_chat;
};

constexpr std::array<ChatWord, 12> CHAT_WORDS = {{
    {"ng", "người", false},
    {"j", "gì", false},
    {"z", "vậy", false},
    {"k", "không", true},
    {"t", "tôi", true},
    {"r", "rồi", true},
    {"e", "em", true},
    {"m", "mình", true},
    {"a", "anh", true},
    {"c", "chị", true},
    {"b", "bạn", true},
    {"h", "giờ", true},
}};

// Words that mark a sentence as chat as its forms do, written small: the particles that end
// a message and an «ok» typed small («t đi r nha», «ok để t xem»; «Nha Trang» is no particle).
constexpr std::array<std::string_view, 8> CHAT_CUES = {"nha", "nè", "nhé", "nhen", "nghen", "ok", "oke", "okie"};

// Words after which a letter names an option, a class, a size, a variable or a point: «vitamin
// e», «hạng m», «phương án r», «tìm m để», «gen z», «trục z».
constexpr std::array<std::string_view, 58> LETTER_NAMING_WORDS = {
    "vitamin", "hạng",   "phương án", "đáp án", "câu",   "ý",       "nhóm",    "lớp",      "khối",     "loại",
    "cỡ",      "size",   "điểm",      "trục",   "tọa độ", "toạ độ",  "vector",  "vectơ",    "véc tơ",   "biến",
    "hàm",     "hằng số", "hệ số",    "tham số", "số",    "chữ",     "ký tự",   "kí tự",    "mục",      "phần",
    "khu",     "dãy",    "tòa",       "toà",    "block", "phòng",   "cột",     "hàng",     "dòng",     "tia",
    "đường thẳng", "đoạn", "góc",     "cạnh",   "đỉnh",  "gen",     "thế hệ",  "tầng",     "kiểu",     "dạng",
    "tìm",     "bán kính", "thời gian", "khối lượng", "chiều cao", "vận tốc", "gia tốc", "plan"};

// Words of Vietnamese that begin with the syllable e: «e ngại», «e rằng».
constexpr std::array<std::string_view, 5> AFTER_SYLLABLE_E = {"ngại", "rằng", "dè", "thẹn", "ấp"};

// Words that join letters into a list: «i và j».
constexpr std::array<std::string_view, 3> LIST_WORDS = {"và", "hoặc", "hay"};

// The first letters of the chat words: a look that passes over nearly every word at once.
constexpr ByteSet CHAT_FIRST_LETTERS = [] {
  ByteSet letters{};
  for (const ChatWord& word : CHAT_WORDS) letters[static_cast<unsigned char>(word.written[0])] = true;
  return letters;
}();

const ChatWord* chat_word(std::string_view word) {
  const auto* found = std::ranges::find(CHAT_WORDS, word, &ChatWord::written);
  return found == CHAT_WORDS.end() ? nullptr : found;
}

// Whether the byte `after` ends a word of chat: the end, a blank or a mark after a word (a
// stop only before a blank: «a.b» is one word).
bool ends_chat_word(std::string_view text, std::size_t after) {
  if (after == text.size()) return true;
  const char mark = text[after];
  if (mark == '.') return after + 1 == text.size() || text[after + 1] == ' ';
  return mark == ' ' || mark == ',' || mark == '!' || mark == '?' || mark == ';' || mark == ':' || mark == ')';
}

// Whether a capital letter stands alone at byte `at`, a blank, a comma or the end after it: a
// chat letter where a sentence opens («T chờ ở cổng nhé», «E đang ở đâu z?»); an initial or
// an option's label has a stop, a bracket or a colon after it («A. Đúng», «T. Hà»).
bool lone_capital_at(std::string_view text, std::size_t at) {
  if (text[at] < 'A' || text[at] > 'Z') return false;
  return at + 1 == text.size() || text[at + 1] == ' ' || text[at + 1] == ',' || text[at + 1] == '?' ||
         text[at + 1] == '!';
}

// Whether a sentence opens at byte `at`: only blanks and opening marks stand between it and
// the text's start or the mark that ends the sentence before.
bool opens_sentence(std::string_view text, std::size_t at) {
  while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '(' || text[at - 1] == '"')) --at;
  return at == 0 || text[at - 1] == '.' || text[at - 1] == '!' || text[at - 1] == '?';
}

// The chat word that begins at the word start `at`, with no word character after it; a
// letter of one character may take the capital that opens a sentence.
const ChatWord* chat_word_at(std::string_view text, std::size_t at, std::size_t& end) {
  if (lone_capital_at(text, at) && opens_sentence(text, at)) {
    const char small = static_cast<char>(text[at] - 'A' + 'a');
    const ChatWord* word = chat_word(std::string_view(&small, 1));
    end = at + 1;
    return word;
  }
  if (!CHAT_FIRST_LETTERS[static_cast<unsigned char>(text[at])]) return nullptr;
  end = at + 1;
  if (end < text.size() && text[end] >= 'a' && text[end] <= 'z') ++end;
  if (!ends_chat_word(text, end)) return nullptr;
  return chat_word(text.substr(at, end - at));
}

// Whether a letter of one character stands as a word next to the letter at [at, end), a mark
// or a word of a list between: «x, y, z», «i và j».
bool in_list_of_letters(std::string_view text, std::size_t at, std::size_t end) {
  const auto lone_letter = [](std::string_view word) { return word.size() == 1 && is_ascii_letter(word[0]); };
  const auto list_mark = [](char mark) { return mark == ',' || mark == ';' || mark == '/'; };
  std::size_t before = at;
  while (before > 0 && text[before - 1] == ' ') --before;
  if (before > 0 && list_mark(text[before - 1])) {
    if (lone_letter(word_before(text, before - 1))) return true;
  } else if (const std::string_view word = word_before(text, before); is_one_of(word, LIST_WORDS)) {
    if (lone_letter(word_before(text, before - word.size()))) return true;
  }
  std::size_t after = end;
  while (after < text.size() && text[after] == ' ') ++after;
  if (after < text.size() && list_mark(text[after])) return lone_letter(word_after(text, after + 1));
  const std::string_view word = word_after(text, after);
  return is_one_of(word, LIST_WORDS) && lone_letter(word_after(text, after + word.size()));
}

// Whether the chat word at [at, end) of the sentence is read as chat, its cue of chat aside:
// no word before names a letter, it stands in no list of letters, and the sentence is no
// equation.
bool reads_as_chat(std::string_view sentence, std::size_t at, std::size_t end) {
  const std::string_view word = sentence.substr(at, end - at);
  if (holds_any(sentence, {"=", "<", ">", "≤", "≥", "≠"}) || follows_phrase(sentence, at, LETTER_NAMING_WORDS)) {
    return false;
  }
  // A letter after a number is its unit («5 m», «2 t»), one before a number a variable.
  std::size_t before = at;
  while (before > 0 && sentence[before - 1] == ' ') --before;
  std::size_t next = end;
  while (next < sentence.size() && sentence[next] == ' ') ++next;
  if ((before > 0 && is_ascii_digit(sentence[before - 1])) ||
      (next < sentence.size() && is_ascii_digit(sentence[next]))) {
    return false;
  }
  if (word == "e" && is_one_of(word_after(sentence, end), AFTER_SYLLABLE_E)) return false;
  return word.size() > 1 || !in_list_of_letters(sentence, at, end);
}

// Whether the sentence holds a form of chat of the phrase table, in small letters or with a
// first capital, or a word that marks chat, written small.
bool holds_chat_form(std::string_view sentence) {
  if (std::ranges::any_of(CHAT_CUES, [&](std::string_view cue) { return holds_word(sentence, cue); })) return true;
  const std::string lower = lower_case(sentence);
  return std::ranges::any_of(CHAT_FORMS, [&](std::string_view form) { return holds_word(lower, form); });
}

// The abbreviations of `CONTEXT_READINGS` whose cue holds, read: «Bán nhà DT 120m2, MT 6m» is
// "Bán nhà diện tích 120m2, mặt tiền 6m", «DT: 0912 345 678» "điện thoại: 0912 345 678». A
// word joined to another by a mark («45/KH-UBND», «GD-ĐT», «HĐ&ĐT») is part of a code or a
// compound and keeps its letters. Returns whether a word of `CHAT_WORDS` stands in the text:
// the one look at every word's start serves both.
bool read_abbreviations_by_context(std::string& text) {
  std::string out;
  std::size_t copied = 0;
  // A mark that joins two words into a code or a compound.
  const auto joins = [](char mark) {
    return mark == '-' || mark == '/' || mark == '&' || mark == '_' || mark == '@' || mark == '.';
  };
  bool chat = false;
  for_each_word_start(text, [&](std::size_t at) {
    std::size_t end = 0;
    chat = chat || ((CHAT_FIRST_LETTERS[static_cast<unsigned char>(text[at])] || lone_capital_at(text, at)) &&
                    chat_word_at(text, at, end) != nullptr);
    if (!may_open_context_word(text, at)) return;
    end = at + 1;
    while (end < text.size() && letter_byte_at(text, end)) ++end;
    if (end - at > 4 || (end + 1 < text.size() && joins(text[end]) &&
                         (letter_byte_at(text, end + 1) || is_ascii_digit(text[end + 1])))) {
      return;
    }
    const auto reading = context_reading(text, at, end);
    if (!reading) return;
    out.append(text, copied, at - copied);
    out += *reading;
    if (end < text.size() && is_ascii_digit(text[end])) out += ' ';
    copied = end;
  });
  if (copied > 0) {
    out.append(text, copied);
    text = std::move(out);
  }
  return chat;
}

// Letters that stand for words of chat, read as those words: «ăn j chưa» is "ăn gì chưa",
// «ng ta» "người ta", and in a sentence that holds another form of chat, or right after one
// that does, «t đi r» "tôi đi rồi", «ko sao, e về nhé» "ko sao, em về nhé", «Mai đi ăn ko? T
// bao» "… tôi bao" (a sentence's first letter with its capital). Letters that name something
// keep their names: «vitamin e», «hạng m», «gen z», «tìm m để», «x, y, z», «k = 2».
void read_chat_letters(std::string& text) {
  std::string out;
  std::size_t start = 0;
  // The sentence before, and whether a word of chat that needs no other stands in it.
  std::string_view previous;
  bool previous_free = false;
  while (start < text.size()) {
    // One sentence: up to a full stop, a question or an exclamation mark before a blank.
    std::size_t stop = start;
    while (stop < text.size() && !(std::string_view(".!?").contains(text[stop]) &&
                                   (stop + 1 == text.size() || text[stop + 1] == ' '))) {
      ++stop;
    }
    stop = std::min(text.size(), stop + 1);
    const std::string_view sentence = std::string_view(text).substr(start, stop - start);
    struct Found {
      std::size_t at;
      std::size_t end;
      const ChatWord* word;
    };
    std::vector<Found> found;
    bool chat = false;
    for_each_word_start(sentence, [&](std::size_t at) {
      std::size_t end = 0;
      const ChatWord* word = chat_word_at(sentence, at, end);
      if (word == nullptr || !reads_as_chat(sentence, at, end)) return;
      found.push_back({at, end, word});
      chat = chat || !word->needs_chat;
    });
    const bool free = chat;
    chat = chat || (!found.empty() && (holds_chat_form(sentence) || previous_free ||
                                       (!previous.empty() && holds_chat_form(previous))));
    std::size_t copied = 0;
    for (const Found& word : found) {
      if (word.word->needs_chat && !chat) continue;
      out.append(sentence, copied, word.at - copied);
      out += word.word->reading;
      copied = word.end;
    }
    out.append(sentence, copied);
    previous = sentence;
    previous_free = free;
    start = stop;
  }
  text = std::move(out);
}

// The levels of Japanese, N1 to N5, in a sentence that speaks of Japanese: «tiếng Nhật N3» is
// "tiếng Nhật en 3", never nitrogen's formula, which N2 or N3 is elsewhere («khí N2»).
void read_japanese_levels(std::string& text) {
  const auto level_at = [&text](std::size_t at) {
    return at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '5' && (at == 0 || !letter_byte_at(text, at - 1));
  };
  bool written = false;
  for (std::size_t at = text.find('N'); !written && at != std::string::npos; at = text.find('N', at + 1)) {
    written = level_at(at);
  }
  if (!written || !holds_any(text, {"Nhật", "nhật", "NHẬT", "JLPT"})) return;
  static const Regex& level = rule(R"((?<![\p{L}\p{N}_])N(?=[1-5](?![\p{L}\p{N}_])))");
  static const Regex& japanese = rule(R"((?<![\p{L}\p{N}_])(?i:tiếng\s+nhật|nhật\s+ngữ|jlpt)(?![\p{L}\p{N}_]))");
  rewrite(text, level, [](const Match& match) {
    const std::string_view text = match.subject;
    const std::size_t start = text.find_last_of(".!?;,", match.begin());
    const std::size_t end = text.find_first_of(".!?;,", match.end());
    const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
    const std::string_view sentence = text.substr(from, end == std::string_view::npos ? end : end - from);
    return std::string(japanese.search(sentence).match ? "en " : "N");
  });
}

}  // namespace

void read_abbreviations_before_numbers(std::string& text) {
  join_ampersand_acronyms(text);
  read_japanese_levels(text);
  if (read_abbreviations_by_context(text)) read_chat_letters(text);
  read_weekdays(text);
}

bool is_chat_form(std::string_view lower_word) { return is_one_of(lower_word, CHAT_FORMS); }

std::optional<std::string> read_acronym_with_suffix(std::string_view word) {
  for (const AcronymSuffix& suffix : ACRONYM_SUFFIXES) {
    // The acronym before it has three letters or more: «UBND», «MTTQ», «HĐND».
    if (word.size() < suffix.letters.size() + 3 || !word.ends_with(suffix.letters)) continue;
    if (auto reading = lookup_acronym_reading(word.substr(0, word.size() - suffix.letters.size()))) {
      return fmt::format("{} {}", *reading, suffix.reading);
    }
  }
  return std::nullopt;
}

void read_chat_abbreviations(std::string& text) {
  if (!holds_word(text, "ck") && !holds_word(text, "Ck")) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_])[cC]k(?![\p{L}\p{N}_]))");
  rewrite_clauses(text, [](std::string& clause, char) {
    if (!holds_word(clause, "ck") && !holds_word(clause, "Ck")) return;
    const std::string lower = lower_case(clause);
    const bool couple = holds_word(lower, "vk");
    const bool money = std::ranges::any_of(MONEY_WORDS, [&](std::string_view word) { return holds_word(lower, word); });
    if (money && !couple) return;
    rewrite(clause, pattern, [couple](const Match& match) {
      const bool transfer = !couple && follows_phrase(match.subject, match.begin(), TRANSFER_MARKERS);
      return transfer ? std::string(match[0]) : std::string("chồng");
    });
  });
}

}  // namespace orvane::text
