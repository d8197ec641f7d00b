#include "core/domain/text/places.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include <fmt/format.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

// Districts, wards and communes written short before their number or name, in capitals or,
// as addresses are often typed, in small letters.
struct PlaceAbbreviation {
  std::string_view letters;
  std::string_view word;
  bool before_number;  // also before a number («P.12»), not only before a name
};

constexpr std::array<PlaceAbbreviation, 7> PLACE_ABBREVIATIONS = {{
    {"Q", "quận", true},
    {"P", "phường", true},
    {"TX", "thị xã", true},
    {"TT", "thị trấn", true},
    {"KP", "khu phố", true},
    {"H", "huyện", false},
    {"X", "xã", false},
}};

// Whether one of the abbreviations with its dot stands in the text.
bool holds_place_abbreviation(std::string_view text) {
  for (std::size_t at = text.find('.'); at != std::string_view::npos; at = text.find('.', at + 1)) {
    if (at > 0 && std::string_view("QPXTHqpxh").find(text[at - 1]) != std::string_view::npos) return true;
  }
  return false;
}

// The words that may stand capitalised right before an address («Ở P.12»); any other
// capitalised word there makes the letter a name's initial («Trần Q. Huy»).
constexpr std::array<std::string_view, 4> ADDRESS_LEADS = {"ở", "tại", "thuộc", "và"};

// People and their roles: a letter with its dot after one is a name's initial («cầu thủ H.
// Đức», «ông N. Văn Thanh»), never a district.
constexpr std::array<std::string_view, 36> PERSON_WORDS = {
    "ông",     "bà",      "anh",     "chị",       "em",       "cô",       "chú",    "bác",
    "cụ",      "cháu",    "thầy",    "bạn",       "cầu thủ",  "tiền vệ",  "tiền đạo", "hậu vệ",
    "trung vệ", "thủ môn", "thủ thành", "hlv",     "huấn luyện viên", "vđv", "vận động viên", "ca sĩ",
    "diễn viên", "nhà báo", "tác giả", "luật sư",  "bác sĩ",   "đồng chí", "nhà văn", "nhà thơ",
    "nhạc sĩ",  "họa sĩ",  "hoạ sĩ",  "nghệ sĩ"};

// Rooms: «phòng P.12» is the room "pê mười hai", not a ward.
constexpr std::array<std::string_view, 5> ROOM_WORDS = {"phòng", "căn", "căn hộ", "tầng", "lầu"};

// Whether a word is written as a name is, a capital then small letters («Trần»); capitals
// throughout are an abbreviation («TAND H.Thạch Thất» is a court of a district).
bool written_as_name(std::string_view word) {
  std::size_t at = 0;
  if (word.empty() || !unicode::is_uppercase(unicode::next_code_point(word, at))) return false;
  while (at < word.size()) {
    if (unicode::is_lowercase(unicode::next_code_point(word, at))) return true;
  }
  return false;
}

// Whether a name written as one is right before byte `at` and is no word that leads an
// address: «Trần Q. Huy», «Audi Q7».
bool after_name(std::string_view text, std::size_t at) {
  const std::string_view before = word_before(text, at);
  return written_as_name(before) && !is_one_of(lower_case(before), ADDRESS_LEADS);
}

// Whether the capitalised word at byte `at` stands alone: no capitalised word follows it.
// District names have two syllables or more («Q.Tân Bình», «H.Củ Chi»); an initial stands
// before a given name of one («Q. Hải»).
bool lone_name_at(std::string_view text, std::size_t at) {
  const std::string_view name = word_after(text, at);
  const std::size_t end = static_cast<std::size_t>(name.data() - text.data()) + name.size();
  if (end >= text.size() || text[end] != ' ') return true;
  const std::string_view next = word_after(text, end);
  return next.empty() || !starts_capitalised(next);
}

// Whether the room letter at byte `at` goes on a list of rooms: «phòng P.3 và P.4».
bool in_room_list(std::string_view text, std::size_t at) {
  static const Regex& rooms = rule(
      R"((?<![\p{L}\p{N}_])(?i:phòng|căn|căn hộ|tầng|lầu)\s+P\.\s*\d+[A-Za-z]?)"
      R"((?:\s*(?:,|và|hoặc|đến|-|–)\s*P\.\s*\d+[A-Za-z]?)*\s*(?:,|và|hoặc|đến|-|–)\s*\z)");
  return match_before(rooms, text, at).has_value();
}

void read_dotted_places(std::string& text) {
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_.])(Q|P|TX|TT|KP|H|X|q|p|tx|kp|h|x)\.(\s*)(?=(\d)|\p{Lu}))");
  rewrite(text, pattern, [](const Match& match) {
    // The table holds the capitals; the pattern says which are read in small letters too.
    const auto place =
        std::ranges::find(PLACE_ABBREVIATIONS, unicode::ascii_upper(match[1]), &PlaceAbbreviation::letters);
    const bool number = match.matched(3);
    const bool room = number && (follows_phrase(match.subject, match.begin(), ROOM_WORDS) ||
                                 in_room_list(match.subject, match.begin()));
    if (room) return fmt::format("{} ", match[1]);
    const bool small = match[1][0] >= 'a';
    const bool initial = !number && (follows_phrase(match.subject, match.begin(), PERSON_WORDS) ||
                                     (match[1].size() == 1 && lone_name_at(match.subject, match.end())));
    if (after_name(match.subject, match.begin()) || initial || (number && !place->before_number) ||
        (number && small && !match[2].empty())) {
      return std::string(match[0]);
    }
    return fmt::format("{} ", place->word);
  });
}

// What leads an address's district, right before its number: «ở Q7», «địa chỉ: Q7».
constexpr std::array<std::string_view, 4> DISTRICT_LEADS = {"ở", "tại", "thuộc", "địa chỉ"};

// A district's number glued to its Q (1-12, as the city's districts are numbered) after a
// word that leads an address, after the ward that comes before it in one («P.5, Q7», by now
// "phường 5, Q7") or before the city after it («Q7, TP.HCM»); after a capitalised name it is
// a model («Audi Q7»).
void read_district_numbers(std::string& text) {
  const auto q_before_digit = [&text] {
    for (std::size_t at = text.find('Q'); at != std::string::npos; at = text.find('Q', at + 1)) {
      if (at + 1 < text.size() && is_ascii_digit(text[at + 1])) return true;
    }
    return false;
  };
  if (!q_before_digit()) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_.,/-])Q(1[0-2]|[1-9])(?![\p{L}\p{N}_]|[.,/-]\d))");
  static const Regex& ward_before = rule(R"((?<![\p{L}\p{N}_])(?i:phường)\s+[^,;.!?]{1,30},\s*\z)");
  static const Regex& city_after = rule(R"(^\s*,\s*(?:TP|Tp|tp|(?i:thành phố))(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [](const Match& match) {
    if (after_name(match.subject, match.begin())) return std::string(match[0]);
    const bool address = follows_phrase(match.subject, match.begin(), DISTRICT_LEADS) ||
                         match_before(ward_before, match.subject, match.begin()) ||
                         city_after.search(match.subject.substr(match.end())).outcome == regex::Outcome::found;
    return address ? fmt::format("quận {}", match[1]) : std::string(match[0]);
  });
}

// Titles closed by a full stop: a name follows them («GS. Trần Văn Thọ», «BS. Lan khám», «Mr.
// Hùng»).
constexpr std::array<std::string_view, 12> STOPPED_TITLES = {"GS", "PGS", "TS",   "TSKH", "ThS", "BS",
                                                             "KS", "NSND", "NSƯT", "Mr",   "Mrs", "Ms"};
// A city closed by a full stop: its name follows («TP. Hồ Chí Minh», «TP. Vinh, Nghệ An»).
constexpr std::array<std::string_view, 3> STOPPED_CITIES = {"TP", "Tp", "tp"};

// Family names: a capital with its dot after one is the initial of a middle name («Trần Q.
// Huy»). After a middle name («Nguyễn Văn A. Công an…») it may be a whole given name that
// ends a sentence.
constexpr std::array<std::string_view, 40> FAMILY_NAMES = {
    "Nguyễn", "Trần", "Lê",   "Phạm", "Hoàng", "Huỳnh", "Phan", "Vũ",    "Võ",   "Đặng",
    "Bùi",    "Đỗ",   "Hồ",   "Ngô",  "Dương", "Lý",    "Đinh", "Đào",   "Đoàn", "Lâm",
    "Trịnh",  "Trương", "Lưu", "Cao", "Tô",    "Tạ",    "Kiều", "Lương", "Chu",  "Châu",
    "Thái",   "Quách", "Lại", "Phùng", "Triệu", "Tăng", "Vương", "Hứa",  "Mạc",  "Từ"};

// Words that open a sentence and are nobody's given name: after one, the dot of a letter ends
// a sentence («theo lời anh H. Sau đó…»).
constexpr std::array<std::string_view, 37> SENTENCE_OPENERS = {
    "Sau", "Khi", "Trong", "Theo", "Tuy",  "Nhưng", "Ngoài", "Hiện",  "Đến",  "Tại",  "Vì",    "Do",   "Nếu",
    "Còn", "Lúc", "Hôm",   "Cùng", "Trước", "Với",  "Để",    "Tôi",   "Chúng", "Họ",  "Ông",   "Bà",   "Chị",
    "Đây", "Đó",  "Vậy",   "Rồi",  "Các",  "Những", "Một",   "Mỗi",   "Được", "Không", "Qua"};

// Letters that, alone at a sentence's start with a dot, number a list's items («A. Đặt vấn
// đề», «I. Mở đầu») more often than they are initials: their dot keeps its pause.
constexpr std::string_view LIST_LETTERS = "ABCDEIVX";

// Whether the word before a stop is a capital standing alone.
bool is_lone_capital(std::string_view word) {
  return (word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z') || word == "Đ";
}

// Whether the capitalised word at byte `at` goes on as a place's name does: it is no word that
// opens a sentence («TP. Huế đón…»), or another capitalised word or no word in small letters
// follows it. «ở TP. Tôi ở…» begins a sentence.
bool place_name_at(std::string_view text, std::size_t at) {
  const std::string_view name = word_after(text, at);
  if (!is_one_of(name, SENTENCE_OPENERS)) return true;
  const std::string_view next = word_after(text, static_cast<std::size_t>(name.data() - text.data()) + name.size());
  return next.empty() || starts_capitalised(next);
}

// Whether byte `at` begins a sentence: the text's start, or a blank after a sentence's mark
// or an opening bracket or quote.
bool starts_sentence(std::string_view text, std::size_t at) {
  while (at > 0 && text[at - 1] == ' ') --at;
  return at == 0 || std::string_view(".!?([\"'").find(text[at - 1]) != std::string_view::npos;
}

// What follows a stop, from byte `at` on (blanks after the stop skipped).
struct Follower {
  std::size_t at;
  char32_t character;
  bool capital;  // a letter in capitals
  bool small;    // a letter in small letters
  bool glued;    // no blank between the stop and it
};

Follower follower_at(std::string_view text, std::size_t at, bool glued) {
  std::size_t after = at;
  const char32_t character = unicode::next_code_point(text, after);
  const bool letter = is_letter(character);
  const bool capital = letter && unicode::is_uppercase(character);
  return {at, character, capital, letter && !capital, glued};
}

// Where the capitalised words that start at byte `at` end: the name after an initial.
std::size_t name_end(std::string_view text, std::size_t at) {
  for (std::size_t end = at;;) {
    const std::string_view word = word_after(text, end);
    if (!starts_capitalised(word)) return end;
    end = static_cast<std::size_t>(word.data() - text.data()) + word.size();
  }
}

// Whether the text between two names joins them in a list: a comma, "và", "hoặc" or "cùng".
bool joins_names(std::string_view gap) {
  constexpr std::array<std::string_view, 5> JOINERS = {",", "và", "hoặc", "cùng", ", và"};
  return is_one_of(strip_whitespace(gap), JOINERS);
}

// Whether the stop after the lone capital at byte `start` closes a name's initial, so the
// text goes on: before small letters («chị L. cho biết»); before a name that is no word
// opening a sentence, after a family name («Trần Q. Huy»), a person's word («cầu thủ H.
// Đức»), another initial or the name after one in a list (`chained`: «ông N. V. Thanh»,
// «cầu thủ V. Thanh, Q. Hải», «nhà văn T. Hoài và N. Tuân») or at a sentence's start where no
// list is numbered; before an age or a year of birth in brackets after a name («Nguyễn Văn
// T. (30 tuổi)»).
bool closes_initial(std::string_view text, std::size_t start, const Follower& follower, bool chained) {
  if (follower.small) return !follower.glued;
  const std::string_view name = word_before(text, start);
  if (follower.capital) {
    if (is_one_of(word_after(text, follower.at), SENTENCE_OPENERS)) return false;
    return is_one_of(name, FAMILY_NAMES) || follows_phrase(text, start, PERSON_WORDS) || chained ||
           (starts_sentence(text, start) && LIST_LETTERS.find(text[start]) == std::string_view::npos);
  }
  if (follower.character != '(' || follower.glued) return false;
  std::size_t inside = follower.at + 1;
  const char32_t first = inside < text.size() ? unicode::next_code_point(text, inside) : U' ';
  const bool age = (first >= '0' && first <= '9') || (is_letter(first) && unicode::is_lowercase(first)) ||
                   text.substr(follower.at + 1).starts_with("SN");
  return age && written_as_name(name);
}

}  // namespace

void read_place_abbreviations(std::string& text) {
  if (holds_place_abbreviation(text)) read_dotted_places(text);
  read_district_numbers(text);
}

void drop_abbreviation_stops(std::string& text) {
  std::string out;
  std::size_t copied = 0;   // the text before this is in `out`
  std::size_t initial = 0;    // where the last initial whose stop was dropped ends, after its stop
  std::size_t named = 0;      // where the name after that initial ends
  for (std::size_t at = text.find('.'); at != std::string::npos; at = text.find('.', at + 1)) {
    std::size_t start = at;
    while (start > 0 && is_letter(code_point_before(text, start))) {
      do --start;
      while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80);
    }
    if (start == at) continue;
    if (start > 0) {
      const char32_t before = code_point_before(text, start);
      if (before == '.' || is_word_character(before)) continue;
    }
    std::size_t next = at + 1;
    while (next < text.size() && text[next] == ' ') ++next;
    if (next == text.size()) continue;  // the stop ends the text
    const Follower follower = follower_at(text, next, next == at + 1);
    const std::string_view word = std::string_view(text).substr(start, at - start);
    bool drop = false;
    if (is_one_of(word, STOPPED_TITLES)) {
      drop = follower.capital || (follower.small && !follower.glued);
    } else if (is_one_of(word, STOPPED_CITIES)) {
      drop = (follower.capital && (follower.glued || place_name_at(text, next))) || (follower.small && !follower.glued);
    } else if (is_lone_capital(word)) {
      std::size_t before = start;
      while (before > 0 && text[before - 1] == ' ') --before;
      const bool chained =
          initial != 0 && (before == initial || (named <= start && joins_names(std::string_view(text).substr(
                                                                        named, start - named))));
      drop = closes_initial(text, start, follower, chained);
      if (drop) {
        initial = at + 1;
        named = name_end(text, next);
      }
    }
    if (!drop) continue;
    out.append(text, copied, at - copied);
    if (follower.glued) out += ' ';
    copied = at + 1;
  }
  if (copied == 0) return;
  out.append(text, copied);
  text = std::move(out);
}

bool leads_name(std::string_view word, bool stopped) {
  if (is_one_of(word, STOPPED_TITLES) || is_one_of(word, STOPPED_CITIES)) return true;
  return stopped && (is_lone_capital(word) || std::ranges::find(PLACE_ABBREVIATIONS, unicode::ascii_upper(word),
                                                                  &PlaceAbbreviation::letters) != PLACE_ABBREVIATIONS.end());
}

}  // namespace orvane::text
