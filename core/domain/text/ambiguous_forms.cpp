#include "core/domain/text/ambiguous_forms.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/stem_chemistry.hpp"
#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {

// ---- digit runs: a value or a code said digit by digit ---------------------------------

namespace {

// Words of an account, a code, an order or a reference: digits after one are a code. Lower
// case, whole words.
constexpr std::array<std::string_view, 65> CODE_WORDS = {
    // accounts and cards
    "tk", "stk", "tài khoản", "số tài khoản", "số thẻ", "mã thẻ",
    // codes and passwords
    "mã", "mã số", "mã số thuế", "mst", "otp", "mã otp", "mã pin", "mã xác nhận", "mã xác thực", "mật khẩu",
    "password", "mã bưu chính", "mã bưu điện", "zip", "zip code", "zipcode", "postal code", "mã vùng", "mã lỗi",
    "mã đề", "mã khách hàng", "mã kh", "mã nhân viên", "mã nv", "mã sinh viên", "mã sv", "mssv", "mã sản phẩm",
    "mã sp", "mã hồ sơ", "số hồ sơ", "mã vé", "mã đặt chỗ", "số báo danh", "sbd", "cccd", "cmnd",
    "căn cước công dân", "chứng minh nhân dân", "số seri", "số serial", "serial", "imei",
    // orders
    "mã đơn", "mã đơn hàng", "đơn hàng", "đơn số", "mã vận đơn", "vận đơn", "số hóa đơn", "số hoá đơn",
    // references
    "mã giao dịch", "mã gd", "mã tham chiếu", "số tham chiếu", "ref", "số hiệu", "số hợp đồng", "booking",
};

// Words that name a code further on in their clause, before là or a colon («Mã OTP của bạn là
// 482913»). The others may also count what they name («Số hồ sơ đã nhận là 2500»): they name
// a code only right before it.
constexpr std::array<std::string_view, 6> CLAUSE_CODE_WORDS = {"mã",       "otp", "mật khẩu",
                                                               "password", "stk", "số tài khoản"};

// Nouns that count besides COUNTED_NOUNS, which the date, range and score rules share: the
// papers and packs a notice asks for, years (unless a number follows: a year's), the words
// and signs of money, and the digits of a code («mã 6 số»). Lower case.
constexpr std::array<std::string_view, 35> COUNTED_ITEMS = {
    "năm", "bản", "bộ", "tờ", "trang", "quyển", "cuốn", "ảnh", "tấm", "hộp", "chai", "lọ",
    "túi", "thùng", "suất", "món", "khách", "sản phẩm", "nhân viên", "học sinh", "sinh viên", "thành viên",
    "đ", "vnd", "vnđ", "usd", "k", "tỉ", "euro", "%", "$", "số", "chữ", "ký tự", "kí tự"};

// Words before a padded number that read its value: a day's («ngày 07», «mùng 05») and a
// match's minute («ghi bàn phút 07»).
constexpr std::array<std::string_view, 4> PLACE_IN_TIME_WORDS = {"ngày", "mùng", "mồng", "phút"};

// Whether a run of that many digits may be a code named across its clause: four at least, so
// that a count stays one («Mã của đơn là 12»), and no more than an amount is read with.
constexpr bool clause_code_length(std::size_t digits) { return digits >= 4 && digits <= 15; }

// The words of COUNTED_NOUNS, which the patterns take as an alternation.
const std::vector<std::string_view>& counted_nouns() {
  static const std::vector<std::string_view> nouns = split_at(COUNTED_NOUNS, '|');
  return nouns;
}

// A word's forms as a text writes it: small, in capitals, and with a capital first.
void add_written_forms(std::vector<std::string>& forms, std::string_view word) {
  std::size_t first = 0;
  unicode::next_code_point(word, first);
  forms.emplace_back(word);
  forms.push_back(unicode::to_upper(word));
  forms.push_back(unicode::to_upper(word.substr(0, first)) + std::string(word.substr(first)));
}

// The written forms of the last word of every code word, sorted: the word before a run must
// be one of them for the phrases to be looked at, which costs a lower-cased copy of the text
// before it.
const std::vector<std::string>& code_word_ends() {
  static const std::vector<std::string> ends = [] {
    std::vector<std::string> forms;
    for (const std::string_view phrase : CODE_WORDS) add_written_forms(forms, phrase.substr(phrase.rfind(' ') + 1));
    std::ranges::sort(forms);
    const auto [first, last] = std::ranges::unique(forms);
    forms.erase(first, last);
    return forms;
  }();
  return ends;
}

bool is_code_word_end(std::string_view word) {
  return !word.empty() && std::ranges::binary_search(code_word_ends(), word, std::less<>());
}

// Whether the word is written as the small word given: small, in capitals or with a capital first.
bool is_written(std::string_view written, std::string_view word) {
  static const std::vector<std::string> forms = [] {
    std::vector<std::string> all;
    for (const std::string_view lead : {"là", "số"}) add_written_forms(all, lead);
    return all;
  }();
  if (written == word) return true;
  for (std::size_t form = 0; form < forms.size(); form += 3) {
    if (forms[form] == word) return written == forms[form + 1] || written == forms[form + 2];
  }
  return false;
}

// The word of letters that ends right at byte `at`, or nothing. Read back over its bytes
// without decoding them; a mark of more than one byte glued before it («TK») is no part of it.
std::string_view word_ending_at(std::string_view text, std::size_t at) {
  std::size_t start = at;
  while (start > 0 && (is_ascii_letter(text[start - 1]) || static_cast<unsigned char>(text[start - 1]) >= 0x80)) {
    --start;
  }
  while (start < at && static_cast<unsigned char>(text[start]) >= 0x80) {
    std::size_t next = start;
    if (is_letter(unicode::next_code_point(text, next))) break;
    start = next;
  }
  return text.substr(start, at - start);
}

// Whether the text at byte `at` begins with the word or sign, lower case, and no letter goes on after it.
bool starts_with_word(std::string_view text, std::size_t at, std::string_view word) {
  if (!text.substr(at).starts_with(word)) return false;
  const std::size_t end = at + word.size();
  std::size_t next = end;
  return end == text.size() || !is_letter(unicode::next_code_point(text, next));
}

// What stands before a run of digits: where the word before it ends once what may stand
// between a code's word and its digits is skipped (blanks, a colon, a number sign, and là or
// số: «mã là 1234», «đơn hàng số 12»), and whether là or a colon stands right before the run.
struct CodeLead {
  std::size_t word_end;
  bool after_is_or_colon;
};

CodeLead code_lead(std::string_view text, std::size_t start) {
  std::size_t at = start;
  const auto skip_marks = [&] {
    while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == ':' || text[at - 1] == '#')) --at;
  };
  while (at > 0 && text[at - 1] == ' ') --at;
  bool after_is_or_colon = at > 0 && text[at - 1] == ':';
  skip_marks();
  std::string_view word = word_ending_at(text, at);
  if (is_written(word, "là")) {
    after_is_or_colon = true;
    at -= word.size();
    skip_marks();
    word = word_ending_at(text, at);
  }
  if (is_written(word, "số")) {
    at -= word.size();
    skip_marks();
  }
  return {at, after_is_or_colon};
}

// Whether a code word ends at byte `at`, a whole word.
bool code_word_ends_at(std::string_view text, std::size_t at) {
  return is_code_word_end(word_ending_at(text, at)) && follows_phrase(text, at, CODE_WORDS);
}

// A word that names a code across its clause, no price word after it, then là or a colon: the
// end of the text before a run that such a clause names («Mã OTP của bạn là », «mật khẩu wifi: »).
const regex::Regex& code_named_in_clause() {
  static const regex::Regex& pattern = rule(fmt::format(
      R"((?<![\p{{L}}\p{{N}}_])(?i:{})(?![\p{{L}}\p{{N}}_])(?:(?!(?i:giá|tiền|phí))[^\d.,;!?:]){{0,40}}?)"
      R"((?:\s(?i:là)\s*:?|:)\s*\z)",
      fmt::join(CLAUSE_CODE_WORDS, "|")));
  return pattern;
}

bool named_as_code(std::string_view text, std::size_t start, std::size_t end) {
  CodeLead lead = code_lead(text, start);
  if (code_word_ends_at(text, lead.word_end)) return true;
  // A code's own letters glued before its digits: its word stands before them («mã đơn DH1029»).
  std::size_t code_start = start;
  if (const std::string_view glued = word_ending_at(text, start); !glued.empty()) {
    code_start -= glued.size();
    lead = code_lead(text, code_start);
    if (code_word_ends_at(text, lead.word_end)) return true;
  }
  const std::string_view run = text.substr(start, end - start);
  if (!lead.after_is_or_colon || !clause_code_length(run.size()) || !std::ranges::all_of(run, is_ascii_digit)) {
    return false;
  }
  constexpr std::size_t LOOK_BACK = 160;  // bytes: forty characters and the words before them
  std::size_t from = code_start > LOOK_BACK ? code_start - LOOK_BACK : 0;
  while (from > 0 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) --from;
  return code_named_in_clause().search(text.substr(from, code_start - from)).match.has_value();
}

}  // namespace

bool counted_noun_at(std::string_view text, std::size_t at) {
  while (at < text.size() && text[at] == ' ') ++at;
  if (at == text.size()) return false;
  constexpr std::size_t WINDOW = 24;  // bytes: more than the longest noun
  std::size_t end = std::min(text.size(), at + WINDOW);
  while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  const std::string next = lower_case(text.substr(at, end - at));
  const auto counts = [&](std::string_view noun) { return starts_with_word(next, 0, noun); };
  if (std::ranges::any_of(counted_nouns(), counts)) return true;
  const auto item = std::ranges::find_if(COUNTED_ITEMS, counts);
  if (item == COUNTED_ITEMS.end()) return false;
  // «năm 2024» after a number is the year of what it counts.
  return *item != "năm" || !digit_starts_at(next, item->size(), true);
}

DigitRun digit_run_kind(std::string_view text, std::size_t start, std::size_t end) {
  if (start > 0 && letter_byte_at(text, start - 1) && end < text.size() && letter_byte_at(text, end)) {
    return end - start >= 3 ? DigitRun::code : DigitRun::value;
  }
  const bool padded = end - start > 1 && text[start] == '0';
  const bool code = named_as_code(text, start, end);
  if ((!code && !padded) || counted_noun_at(text, end)) return DigitRun::value;
  if (code) return DigitRun::code;
  return follows_phrase(text, start, PLACE_IN_TIME_WORDS) ? DigitRun::value : DigitRun::padded;
}

bool may_name_codes(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!is_ascii_digit(text[at])) continue;
    std::size_t end = at;
    while (end < text.size() && is_ascii_digit(text[end])) ++end;
    const CodeLead lead = code_lead(text, at);
    if ((lead.after_is_or_colon && clause_code_length(end - at)) ||
        is_code_word_end(word_ending_at(text, lead.word_end))) {
      return true;
    }
    at = end;
  }
  return false;
}

// ---- a comma in an amount of money ------------------------------------------------------

namespace {

// Currencies written after an amount, glued or apart, and before it.
constexpr std::array<std::string_view, 14> CURRENCIES_AFTER = {
    "đồng", "đ", "VND", "vnd", "VNĐ", "vnđ", "₫", "$", "USD", "usd", "€", "EUR", "euro", "đô"};
constexpr std::array<std::string_view, 3> CURRENCIES_BEFORE = {"$", "€", "USD"};

}  // namespace

bool commas_group_thousands(std::string_view text, std::size_t start, std::size_t end) {
  if (std::ranges::count(text.substr(start, end - start), ',') > 1) return true;
  std::size_t after = end;
  // The cents after a dot: «$1,500.50».
  if (after + 1 < text.size() && text[after] == '.' && is_ascii_digit(text[after + 1])) {
    for (++after; after < text.size() && is_ascii_digit(text[after]);) ++after;
  }
  while (after < text.size() && text[after] == ' ') ++after;
  if (std::ranges::any_of(CURRENCIES_AFTER, [&](std::string_view currency) {
        return starts_with_word(text, after, currency);
      })) {
    return true;
  }
  std::size_t before = start;
  while (before > 0 && text[before - 1] == ' ') --before;
  return std::ranges::any_of(CURRENCIES_BEFORE, [&](std::string_view currency) {
    return text.substr(0, before).ends_with(currency) &&
           (before == currency.size() || !letter_byte_at(text, before - currency.size() - 1));
  });
}

// ---- a dot between numbers: a version ---------------------------------------------------

namespace {

// Words after which one dot between two numbers is a version's («phiên bản 2.1», «iOS 17.2»,
// «v1.2»), in lower case: glued to the number or apart from it.
constexpr std::array<std::string_view, 19> VERSION_WORDS = {
    "bản", "v",    "ver",  "version", "ios",  "android", "python", "java", "php",  "usb",
    "bluetooth", "windows", "macos", "linux", "pcie", "hdmi", "http", "html", "web"};

// Words that number the parts of a text: a dotted number after one is a section's, read
// with "chấm" as a version's («Chương 2.3», «điều 3.2.1»).
constexpr std::array<std::string_view, 11> SECTION_WORDS = {"điều", "khoản", "mục", "chương", "phần",   "bước",
                                                            "bài",  "tiết",  "hình", "bảng",   "phụ lục"};

// Words that name an age by its version, written with its .0: «công nghiệp 4.0».
constexpr std::array<std::string_view, 5> AGE_WORDS = {"công nghiệp", "cách mạng", "thời đại", "kỷ nguyên",
                                                       "kỉ nguyên"};

// Words of magnitude and money, in lower case, and the signs of an amount: a number with one
// dot before one of them is an amount even after a version word («Mỗi bản 2.5 triệu»).
constexpr std::array<std::string_view, 12> AMOUNT_WORDS = {"trăm", "nghìn", "ngàn", "triệu", "tỷ",  "tỉ",
                                                          "đồng", "đ",     "đô",   "vnd",   "usd", "euro"};
constexpr std::string_view AMOUNT_SIGNS = "%$";

bool is_version_word(std::string_view word) { return is_one_of(lower_case(word), VERSION_WORDS); }

bool amount_word_at(std::string_view text, std::size_t start) {
  while (start < text.size() && text[start] == ' ') ++start;
  if (start < text.size() && AMOUNT_SIGNS.find(text[start]) != std::string_view::npos) return true;
  return is_one_of(lower_case(word_after(text, start)), AMOUNT_WORDS);
}

// Whether the word is a name of ASCII letters with a capital: a product's or a standard's
// («PCIe», «HDMI», «Web»).
bool is_name_of_letters(std::string_view word) {
  return word.size() >= 2 && std::ranges::all_of(word, is_ascii_letter) &&
         std::ranges::any_of(word, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Thousands groups (every group after the first of exactly 3 digits) and dates, which later
// rules read.
bool dotted_groups_are_read_later(const std::vector<std::string_view>& groups) {
  if (std::all_of(groups.begin() + 1, groups.end(), [](std::string_view group) { return group.size() == 3; })) {
    return true;
  }
  return groups.size() == 3 && groups[0].size() <= 2 && groups[1].size() <= 2 && groups[2].size() == 4 &&
         is_day(parse_u32(groups[0])) && is_month(parse_u32(groups[1]));
}

// Whether the word before the number text[start, end) of one dot, written apart, makes the dot
// a version's or a section's.
bool version_named_before(std::string_view text, std::size_t start, std::size_t end) {
  if (amount_word_at(text, end)) return false;
  if (follows_phrase(text, start, VERSION_WORDS) || follows_phrase(text, start, SECTION_WORDS)) return true;
  // The form first: a whole number written with its .0 is no measure's decimal.
  if (end < start + 3 || text.substr(end - 2, 2) != ".0") return false;
  const std::string_view unit = word_after(text, end);
  if (!unit.empty() && lookup_unit_reading(unit)) return false;
  return is_name_of_letters(word_before(text, start)) || follows_phrase(text, start, AGE_WORDS);
}

}  // namespace

bool dots_read_as_version(std::string_view text, std::size_t start, std::size_t end) {
  const std::vector<std::string_view> groups = split_at(text.substr(start, end - start), '.');
  if (dotted_groups_are_read_later(groups)) return false;
  const std::string_view glued = word_before(text, start);
  if (!glued.empty() && glued.data() + glued.size() == text.data() + start) return is_version_word(glued);
  return groups.size() > 2 || version_named_before(text, start, end);
}

}  // namespace orvane::text
