#include "core/domain/text/digit_strings.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include <fmt/format.h>

#include "core/domain/text/ambiguous_forms.hpp"
#include "core/domain/text/dates.hpp"
#include "core/domain/text/normalizer.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/syllable.hpp"
#include "core/domain/text/web_addresses.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

// Numbers said digit by digit, when the count of their ASCII digits is in range.
struct DigitStringRule {
  std::string_view pattern;
  bool (*possible)(std::string_view text);  // false when the pattern cannot match
  std::size_t min_digits;
  std::size_t max_digits;
};

// Numbers said digit by digit by their shape: area codes with the groups after them, service
// numbers, card numbers in four groups of four, numbers in groups that start with 0 (or +84),
// and numbers of another country's code in groups, in this order.
constexpr std::array<DigitStringRule, 5> DIGIT_STRING_RULES = {{
    {R"(\(0\d{2,3}\)\s*\d{2,4}(?:[ .-]?\d{2,4}){0,3}(?![\p{L}\p{N}_]|[.,-]\d))",
     [](std::string_view text) { return holds_any(text, {"(0"}); }, 9, 12},
    {R"((?<![\p{L}\p{N}_.,/+-])1[89]00(?:[ .-]?\d{2,4}){1,3}(?![\p{L}\p{N}_]|[.,-]\d))",
     [](std::string_view text) { return holds_any(text, {"1800", "1900"}); }, 8, 10},
    {R"((?<![\p{L}\p{N}_.,/+-])\d{4}(?<gap>[ -])\d{4}\k<gap>\d{4}\k<gap>\d{4}(?![\p{L}\p{N}_]|[.,-]\d))",
     [](std::string_view text) { return digit_group_before(text, " -", 4, 4); }, 16, 16},
    {R"((?<![\p{L}\p{N}_.,/+-])(?:\+84[ .-]?|0)\d{1,4}(?:[ .-]\d{2,4})+(?![\p{L}\p{N}_]|[.,-]\d))",
     [](std::string_view text) {
       return text.find("+84") != std::string_view::npos || digit_group_before(text, " .-", 1, 5, true);
     },
     10, 11},
    // Another country's code, its groups apart: a plus that follows no word, then three groups
    // or more, not all of three digits after the first (an amount's: «+1.500.000»).
    {R"((?<![\p{L}\p{N}_.,/+-])\+(?!84)(?!\d{1,3}(?:[ .-]\d{3})+(?!\d|[ .-]\d)))"
     R"(\d{1,3}(?:[ .-]\d{1,4}){2,5}(?![\p{L}\p{N}_]|[.,-]\d))",
     [](std::string_view text) {
       for (std::size_t at = text.find('+'); at != std::string_view::npos; at = text.find('+', at + 1)) {
         if (at + 1 < text.size() && is_ascii_digit(text[at + 1])) return true;
       }
       return false;
     },
     8, 15},
}};

// The digits of a phone number as dialled at home: +84, the country code, stands for the
// number's own first digit 0. Another country's number keeps every digit.
std::string national_digits(std::string_view number) {
  std::string digits = keep_ascii_digits(number);
  if (number.starts_with("+84")) digits = fmt::format("0{}", std::string_view(digits).substr(2));
  return digits;
}

// A number's digits one by one as dialled at home: «+84 912…» is "không chín một hai…"; the
// plus of another country's code reads "cộng": «+1 202…» is "cộng một hai không hai…".
std::string spoken_digits(std::string_view number) {
  const std::string digits = join_digit_words(national_digits(number));
  return number.starts_with('+') && !number.starts_with("+84") ? fmt::format("cộng {}", digits) : digits;
}

// The services an emergency number calls.
constexpr std::string_view EMERGENCY_SERVICE =
    R"((?i:báo\s+cháy|chữa\s+cháy|cứu\s+h(?:ỏa|oả)|công\s+an|cảnh\s+sát|cấp\s+cứu|cứu\s+thương|cứu\s+nạn|cứu\s+hộ)"
    R"(|khẩn\s+cấp))";

// Emergency and switchboard numbers after the word that calls them, alone or in a list: «gọi
// 114», «Tổng đài 113, 114, 115», «Tổng đài 1022», «đường dây nóng 1080», the service called
// between («gọi cứu hỏa 114», «gọi ngay công an 113»); an emergency number 111-115 also after
// the service alone («Báo cháy: 114», «cấp cứu 115», «số khẩn cấp 112») and after a line
// named by its words («Tổng đài bảo vệ trẻ em 111», «đường dây nóng phòng dịch 115»). A
// four-digit number starts with 1; a counted noun after the number makes it a count («gọi 115
// lần», «tổng đài 1000 nhân viên», «cấp cứu 115 bệnh nhân»), and another group of digits a
// longer number.
void read_service_numbers(std::string& text) {
  static const Regex& pattern = rule(fmt::format(
      R"((?<![\p{{L}}\p{{N}}_])(?<lead>(?:(?i:gọi|tổng\s+đài|đường\s+dây\s+nóng|hotline))"
      R"((?:\s+(?:ngay|số|đến|tới|cho|{1})){{0,3}})"
      R"(|(?:(?i:tổng\s+đài|đường\s+dây\s+nóng)(?:\s+\p{{Ll}}+){{1,5}}?|{1})(?=\s*:?\s*11[1-5](?!\d))))"
      R"(\s*:?\s*)(?:11[1-5]|1\d{{3}})(?:\s*(?:,|và|hoặc|/)\s*(?:11[1-5]|1\d{{3}}))*)"
      R"((?![\p{{L}}\p{{N}}_]|[.,]\d|[ .-]?\d))"
      R"((?!\s+(?i:{0}|cuộc|cuộc gọi|nhân viên|lao động|năm|bệnh nhân|nạn nhân|trường hợp|vụ|chiến sĩ|cán bộ))"
      R"((?![\p{{L}}\p{{N}}_])))",
      counted_nouns_after_pairs(), EMERGENCY_SERVICE));
  static const Regex& number = rule(R"(\d+)");
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view lead = match.named("lead");
    const std::string numbers = regex::replace_all(number, match[0].substr(lead.size()), [](const Match& digits) {
                                  return join_digit_words(digits[0]);
                                }).text;
    return fmt::format("{}{}{}", lead, lead.ends_with(' ') || lead.ends_with(':') ? "" : " ", numbers);
  });
}

// A match's "lead" as written, then every digit after it by its word.
std::string lead_then_digit_words(const Match& match) {
  const std::string_view lead = match.named("lead");
  return fmt::format("{}{}", lead, join_digit_words(match[0].substr(lead.size())));
}

// A short code that a text message is sent to, after gửi in a clause that asks to write one
// («Soạn tin DK gửi 8079», «nhắn tin … gửi đến 1543»); a counted noun or money after the
// number makes it an amount («nhắn tin gửi 500 người»).
void read_short_codes(std::string& text) {
  static const Regex& pattern = rule(fmt::format(
      R"((?<![\p{{L}}\p{{N}}_])(?<lead>(?i:soạn|nhắn)(?![\p{{L}}\p{{N}}_])[^.;!?]{{0,60}}?(?<![\p{{L}}\p{{N}}_]))"
      R"((?i:gửi|gởi)(?:\s+(?i:tới|đến|về))?(?:\s+(?i:số|đầu\s+số))?\s*:?\s*)\d{{3,5}})"
      R"((?![\p{{L}}\p{{N}}_]|[.,]\d|[ .-]?\d))"
      R"((?!\s*(?:%|\$|(?i:{}|đ|vnd|usd|k|nghìn|ngàn|triệu|tỷ|tỉ|tin|lần|bạn|khách)(?![\p{{L}}\p{{N}}_]))))",
      counted_nouns_after_pairs()));
  rewrite(text, pattern, lead_then_digit_words);
}

// A room numbered by its floor and a dot after "phòng", its building's letters glued before
// («phòng 2.07» is "phòng hai không bảy", «phòng A2.05» "phòng a hai không năm", «phòng
// B1.203»). An amount after it is a price («giá phòng 2.50 triệu»).
void read_dotted_rooms(std::string& text) {
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_])(?<lead>(?i:phòng)(?:\s+(?i:số))?\s+))"
      R"((?:\p{Lu}{1,2}[0-9]{1,2}\.[0-9]{2,3}|[0-9]{1,2}\.[0-9]{2})(?![\p{L}\p{N}_]|[.,]\d))"
      R"((?!\s*(?:%|\$|(?i:trăm|nghìn|ngàn|triệu|tỷ|tỉ|đồng|đ|đô|usd|vnd|euro|k)(?![\p{L}\p{N}_]))))");
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view lead = match.named("lead");
    std::string room(match[0].substr(lead.size()));
    std::erase(room, '.');
    return fmt::format("{}{}", lead, spell_letters_and_digits(room));
  });
}

// Whether a plate's own shape stands in the text: a dash, three digits, a dot and two digits
// («51B-234.56»).
bool holds_plate_shape(std::string_view text) {
  for (std::size_t at = text.find('.'); at != std::string_view::npos; at = text.find('.', at + 1)) {
    if (at >= 4 && at + 2 < text.size() && text[at - 4] == '-' && is_ascii_digit(text[at - 3]) &&
        is_ascii_digit(text[at - 2]) && is_ascii_digit(text[at - 1]) && is_ascii_digit(text[at + 1]) &&
        is_ascii_digit(text[at + 2])) {
      return true;
    }
  }
  return false;
}

// A vehicle's plate after "biển số", "biển kiểm soát" or "BKS", or without them in a plate's
// own shape («xe khách 51B-234.56»): the province's two digits as a number, the series'
// letters by their names (a digit after them by its word), and the serial digit by digit,
// its dot silent, as plates are read aloud: «51A-123.45» is "năm mươi mốt a một hai ba bốn
// năm", «29-B1 123.45» "hai mươi chín bê một một hai ba bốn năm".
void read_vehicle_plates(std::string& text, Dialect dialect) {
  const auto read_plate = [dialect](const Match& match) {
    std::string out =
        fmt::format("{}{} {}", match.named("lead"), read_integer(match[2], dialect), spell_letters(match[3]));
    if (match.matched(4)) out += fmt::format(" {}", join_digit_words(match[4]));
    return fmt::format("{} {}", out, join_digit_words(keep_ascii_digits(match[5])));
  };
  if (holds_any(text, {"biển", "Biển", "BIỂN", "BKS"})) {
    static const Regex& pattern = rule(
        R"((?<![\p{L}\p{N}_])(?<lead>(?i:biển\s+(?:số|kiểm\s+soát)|BKS)(?:\s+xe)?\s*:?\s*))"
        R"(([0-9]{2})\s*-?\s*(\p{Lu}{1,2})([0-9])?\s*[-.]?\s*([0-9]{3}\.[0-9]{2}|[0-9]{4,5}))"
        R"((?![\p{L}\p{N}_]|[.,]\d))");
    rewrite(text, pattern, read_plate);
  }
  if (holds_plate_shape(text)) {
    static const Regex& shape = rule(
        R"((?<![\p{L}\p{N}_.,/-])()([0-9]{2})(\p{Lu}{1,2})([0-9])?-([0-9]{3}\.[0-9]{2})(?![\p{L}\p{N}_]|[.,]\d))");
    rewrite(text, shape, read_plate);
  }
}

// One piece of an address's local part: a syllable in its canonical form, else the word
// reader's reading unless it expands an abbreviation («ktx» is "ca tê ích", never "ký túc
// xá"), else its letters spelled and its digits read one by one, each where it stands ("b2c"
// is "bê hai xê", not the letters first and the digits after them).
std::string read_mail_piece(std::string_view piece, const TextFrontend& frontend) {
  if (auto respelled = respell_syllable(piece)) return std::move(*respelled);
  std::string word = read_word(piece, frontend);
  if (word != piece && !expands_abbreviation(piece, word)) return word;
  return spell_letters_and_digits(piece);
}

// Gate of `read_letter_codes`: a run of digits with a letter before it and a dash and a
// digit after it.
bool letters_before_dashed_digits(std::string_view text) {
  for (std::size_t at = text.find('-'); at != std::string_view::npos; at = text.find('-', at + 1)) {
    if (at == 0 || at + 1 == text.size() || !is_ascii_digit(text[at - 1]) || !is_ascii_digit(text[at + 1])) continue;
    std::size_t start = at - 1;
    while (start > 0 && is_ascii_digit(text[start - 1])) --start;
    if (start > 0 && letter_byte_at(text, start - 1)) return true;
  }
  return false;
}

// A code's capitals by their names, then each group of digits between its dashes.
std::string read_code(std::string_view letters, std::string_view groups, Dialect dialect) {
  return fmt::format("{} {}", spell_letters(letters),
                     read_pieces(split_at(groups, '-'), " ",
                                 [dialect](std::string_view digits) { return read_digit_run(digits, dialect); }));
}

// A code of capitals glued to digits, with more digits after dashes: «L1-07» is "lờ một
// không bảy", «B2-05» "bê hai không năm", never a range glued to a letter.
void read_letter_codes(std::string& text, Dialect dialect) {
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_.,/-])(\p{Lu}{1,3})([0-9]+(?:-[0-9]+)+)(?![\p{L}\p{N}_]|[.,/-]\d))");
  rewrite(text, pattern, [dialect](const Match& match) { return read_code(match[1], match[2], dialect); });
}

// Whether a capital stands right before an ASCII digit, or a blank between them («VN 215»).
bool capital_before_digit(std::string_view text) {
  const auto capital = [&](std::size_t at) { return text[at] >= 'A' && text[at] <= 'Z'; };
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (is_ascii_digit(text[at]) && (capital(at - 1) || (at > 1 && text[at - 1] == ' ' && capital(at - 2)))) {
      return true;
    }
  }
  return false;
}

// The code of a building, block, lot or carriage after its word: its capitals by their names
// and each group of digits as a number, the dots and dashes between them silent: «tòa B3.12»
// is "tòa bê ba mười hai", «lô A2-05» "lô a hai không năm", «tàu SE3» "tàu ét e ba", never a
// decimal, a range or a word.
void read_building_codes(std::string& text, Dialect dialect) {
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_])(?<lead>(?i:(?:tòa|toà)(?:\s+nhà)?|tàu|toa|lô|block|dãy|khu|căn\s+hộ|căn)\s+))"
      R"((\p{Lu}{1,3})([0-9]+(?:[.-][0-9]+)*)(?![\p{L}\p{N}_]|[.,-]\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    std::string groups(match[3]);
    std::ranges::replace(groups, '.', '-');
    return fmt::format("{}{}", match.named("lead"), read_code(match[2], groups, dialect));
  });
}

// A flight's number after its word, alone or listed: the airline's two capitals by their
// names and the digits one by one. «chuyến bay VN215» is "chuyến bay vê en hai một năm", as
// are «chuyến VN215», «số hiệu VN215», «chuyến bay số hiệu VN 215» and «(VN215)»; «chuyến bay
// VN215, VN217». A count keeps its number («3 chuyến bay», «chuyến 2», «chuyến bay 2 tiếng»):
// a flight's number has its airline's letters.
void read_flight_numbers(std::string& text) {
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_])(?<lead>(?i:chuyến(?:\s+bay)?(?:\s+số)?|số\s+hiệu(?:\s+chuyến\s+bay)?)\s*:?\s*(?:\(\s*)?))"
      R"([A-Z]{2}\s?[0-9]{1,4}(?:\s*(?:,|và|hoặc|[-–/])\s*[A-Z]{2}\s?[0-9]{1,4})*(?![\p{L}\p{N}_]|[.,]\d))");
  static const Regex& flight = rule(R"(([A-Z]{2})\s?([0-9]{1,4}))");
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view lead = match.named("lead");
    const std::string flights =
        regex::replace_all(flight, match[0].substr(lead.size()), [](const Match& code) {
          return fmt::format("{} {}", spell_letters(code[1]), join_digit_words(code[2]));
        }).text;
    return fmt::format("{}{}", lead, flights);
  });
}

// Whether one of the emergency numbers 111-115 may stand in the text.
bool emergency_number_in(std::string_view text) {
  for (std::size_t at = text.find("11"); at != std::string_view::npos; at = text.find("11", at + 1)) {
    if (at + 2 < text.size() && text[at + 2] >= '1' && text[at + 2] <= '5') return true;
  }
  return false;
}

// Codes after the word that names them, or in a clause that names one before là or a colon,
// as `digit_run_kind` tells them from amounts: «TK 1029», «mã đơn 1234», «STK 1903 4567 8901»,
// «Mã OTP của bạn là 482913», «mã33» ("mã ba ba"), the last digits a statement shows («TK
// ...6789», «thẻ ****1234»); postal codes too («mã bưu chính 700000»).
void read_named_codes(std::string& text) {
  if (!may_name_codes(text)) return;
  static const Regex& run =
      rule(R"((?<![\p{N}_,/+-])(?<!(?<!\.\.)\.)\d+(?:[ .-]\d+)*(?![\p{L}\p{N}_]|[.,/-]\d))");
  rewrite(text, run, [](const Match& match) {
    // Digits glued after letters are the word reader's, which reads the whole word.
    if ((match.begin() > 0 && letter_byte_at(match.subject, match.begin() - 1)) ||
        digit_run_kind(match.subject, match.begin(), match.end()) != DigitRun::code) {
      return std::string(match[0]);
    }
    return join_digit_words(keep_ascii_digits(match[0]));
  });
}

}  // namespace

void read_digit_strings(std::string& text, Dialect dialect) {
  read_vehicle_plates(text, dialect);
  if (holds_any(text, {"phòng", "Phòng", "PHÒNG"}) && mark_between_digits(text, {"."})) read_dotted_rooms(text);
  const bool coded = capital_before_digit(text);
  if (coded && holds_any(text, {"òa", "oà", "ÒA", "OÀ", "tàu", "Tàu", "TÀU", "toa", "Toa", "TOA", "lô", "Lô", "LÔ",
                                "lock", "LOCK", "dãy", "Dãy", "DÃY", "hu ", "HU ", "ăn", "ĂN"})) {
    read_building_codes(text, dialect);
  }
  if (letters_before_dashed_digits(text)) read_letter_codes(text, dialect);
  if (coded && holds_any(text, {"uyến", "UYẾN", "iệu", "IỆU"})) read_flight_numbers(text);
  read_named_codes(text);
  for (const DigitStringRule& digit_string : DIGIT_STRING_RULES) {
    if (!digit_string.possible(text)) continue;
    rewrite(text, rule(digit_string.pattern), [&digit_string](const Match& match) {
      const std::string digits = national_digits(match[0]);
      if (digits.size() < digit_string.min_digits || digits.size() > digit_string.max_digits) {
        return std::string(match[0]);
      }
      return spoken_digits(match[0]);
    });
  }
  if (holds_any(text, {"gọi", "Gọi", "GỌI", "đài", "ĐÀI", "nóng", "NÓNG", "otline", "OTLINE"}) ||
      emergency_number_in(text)) {
    read_service_numbers(text);
  }
  if (holds_any(text, {"gửi", "Gửi", "GỬI", "gởi", "Gởi", "GỞI"}) &&
      holds_any(text, {"soạn", "Soạn", "SOẠN", "nhắn", "Nhắn", "NHẮN"})) {
    read_short_codes(text);
  }
}

// Numbers joined by slashes read "trên" between them, a capital glued to one by its name:
// «25/3» is "hai mươi lăm trên ba", «12A/34» "mười hai a trên ba mươi tư".
std::string read_slash_joined(std::string_view numbers, Dialect dialect) {
  return read_pieces(split_at(numbers, '/'), " trên ", [dialect](std::string_view piece) {
    const std::size_t letter = piece.find_first_not_of("0123456789");
    if (letter == std::string_view::npos) return read_integer(piece, dialect);
    return fmt::format("{} {}", read_integer(piece.substr(0, letter), dialect), spell_letters(piece.substr(letter)));
  });
}

// Numbers joined by slashes that the slash's decision (`slash_meaning`) makes neither a date
// nor a share, read after the dates and before the shares: with "trên" a house's numbers
// («số 25/3», «ở 128/7 Trần Hưng Đạo», «Giao hàng tới 56/3 Cách Mạng Tháng Tám»), a class, a
// level, a rank or a mark out of a scale («lớp 10/3», «bậc 2/6», «xếp thứ 3/10 đội», «8/10
// điểm») and round the clock («24/7», «24/24»); a card's month and two-digit year, the year said
// short («hết hạn 09/27» is "tháng chín năm hai bảy", «09/25» "… năm hai lăm"); a season's or a
// period's two years, the second written whole («2023/24» is "hai nghìn không trăm hai mươi
// ba đến hai nghìn không trăm hai mươi tư").
void read_slash_numbers(std::string& text, Dialect dialect) {
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_/.,-])[0-9]+(?:/[0-9]+)+(?![\p{L}\p{N}_/]|[.,]\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view numbers = match[0];
    const std::size_t slash = numbers.find('/');
    switch (slash_meaning(match.subject, match.begin(), match.end())) {
      case SlashMeaning::out_of:
      case SlashMeaning::round_the_clock:
        return read_slash_joined(numbers, dialect);
      case SlashMeaning::expiry:
        return fmt::format("tháng {} năm {}", read_month(*parse_u32(numbers.substr(0, slash)), dialect),
                           read_short_year(numbers.substr(slash + 1), dialect));
      case SlashMeaning::seasons: {
        // A second year written short is the year after the first: «2023/24».
        const std::string_view first = numbers.substr(0, slash);
        const std::string last = numbers.size() - slash - 1 == 4 ? std::string(numbers.substr(slash + 1))
                                                                 : std::to_string(*parse_u32(first) + 1);
        return fmt::format("{} đến {}", read_integer(first, dialect), read_integer(last, dialect));
      }
      default:
        return std::string(numbers);
    }
  });
}

// Numbers of legal documents: «15/2020/NĐ-CP», «123/QĐ-UBND». The slashes read "trên" and
// the code's letters are spelled (its «CP» is no «cổ phần»).
void read_document_numbers(std::string& text, Dialect dialect) {
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_/.,-])([0-9]+)(?:/([0-9]{4}))?/(\p{Lu}[\p{L}\p{N}]*(?:-\p{L}[\p{L}\p{N}]*)*)(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view code = match[3];
    // Without a year only a code of two parts («QĐ-UBND») is surely a document's.
    if (!match.matched(2) && code.find('-') == std::string_view::npos) return std::string(match[0]);
    std::string out = read_integer(match[1], dialect);
    if (match.matched(2)) out += fmt::format(" trên {}", read_integer(match[2], dialect));
    return fmt::format("{} trên {}", out, read_pieces(split_at(code, '-'), " ", spell_letters_and_digits));
  });
}

void read_phone_numbers(std::string& text) {
  if (!holds_any(text, {"0", "+84"})) return;
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_])(?:\+84\d{9,10}|0\d{9,10})(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [](const Match& match) { return spoken_digits(match[0]); });
}

void read_mail_addresses(std::string& text, const TextFrontend& frontend) {
  if (text.find('@') == std::string::npos) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_.+-])([A-Za-z0-9][\p{L}\p{N}_.+-]*?)@([\p{L}\p{N}_-]+(?:\.[\p{L}\p{N}_-]+)+)(?![\p{L}\p{N}_-]))");
  rewrite(text, pattern, [&frontend](const Match& match) {
    std::string local;
    std::string_view rest = match[1];
    while (!rest.empty()) {
      const std::size_t dot = rest.find('.');
      const std::string_view piece = rest.substr(0, dot);
      if (!piece.empty()) {
        if (!local.empty()) local += " chấm ";
        local += read_mail_piece(piece, frontend);
      }
      if (dot == std::string_view::npos) break;
      rest.remove_prefix(dot + 1);
    }
    std::string domain;
    for (char c : match[2]) {
      if (c == '.') {
        domain += " chấm ";
      } else {
        domain += c;
      }
    }
    return fmt::format("{} a còng {}", local, domain);
  });
}

}  // namespace orvane::text
