#include "core/domain/text/money_units.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/digit_strings.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/stem_chemistry.hpp"
#include "core/domain/text/stem_math.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

struct CurrencyRule {
  std::string_view pattern;
  std::string_view template_text;  // "{}" takes the amount's reading
  std::array<std::string_view, 3> triggers;  // one of them follows the amount
  bool sign_first = false;                   // the sign stands before the amount instead
};

// The first byte of đ and Đ alike: one search finds both after a digit.
constexpr std::string_view D_LEAD_BYTE = "\xC4";

constexpr std::array<CurrencyRule, 4> CURRENCY_RULES = {{
    {R"((?<![\p{L}\p{N}_])(\d+(?:[,.]\d+)?)\s*(?:đồng|đ|Đ|vnd|VND|vnđ|VNĐ)(?![A-Za-zÀ-ỹĐđ]))", "{} đồng",
     {D_LEAD_BYTE, "vn", "VN"}},
    {R"((?<![\p{L}\p{N}_])(\d{4,}(?:[,.]\d+)?)\s*d(?![A-Za-zÀ-ỹĐđ]))", "{} đồng", {"d", "d", "d"}},
    {R"(\$\s*(\d+(?:[,.]\d+)?))", "{} đô la", {"$", "$", "$"}, true},
    {R"((?<![\p{L}\p{N}_])(\d+(?:[,.]\d+)?)\s*\$(?![A-Za-zÀ-ỹĐđ]))", "{} đô la", {"$", "$", "$"}},
}};

// Whether one ASCII letter stands glued after a digit, with no letter or digit after it.
bool lone_letter_after_digit(std::string_view text) {
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (!is_ascii_letter(text[at]) || !is_ascii_digit(text[at - 1])) continue;
    if (at + 1 == text.size() || !(letter_byte_at(text, at + 1) || is_ascii_digit(text[at + 1]))) {
      return true;
    }
  }
  return false;
}

constexpr std::array<std::string_view, 3> CONJUNCTIONS = {"và", "hoặc", "hay"};
constexpr std::array<std::string_view, 3> TIME_UNITS = {"giờ", "phút", "giây"};
constexpr std::array<std::string_view, 8> DATA_SIZES = {"KB", "kB", "MB", "GB", "TB", "Kb", "Mb", "Gb"};
// What a percentage is counted per («lãi suất 1,2%/tháng», «hoa hồng 3%/lượt»); after any
// other word «%/» is no rate («37%/GDP»).
constexpr std::array<std::string_view, 16> PERCENT_PERIODS = {"năm", "tháng", "quý", "quí",  "tuần", "ngày",
                                                              "đêm", "giờ",   "phút", "kỳ",   "kì",   "lần",
                                                              "lượt", "người", "vụ",  "đơn"};

// Whether a slash stands between a letter or a percent sign and a digit, blanks between.
bool slash_before_digit(std::string_view text) {
  for (std::size_t at = text.find('/'); at != std::string_view::npos; at = text.find('/', at + 1)) {
    std::size_t before = at;
    while (before > 0 && text[before - 1] == ' ') --before;
    std::size_t after = at + 1;
    while (after < text.size() && text[after] == ' ') ++after;
    if (before > 0 && after < text.size() && is_ascii_digit(text[after]) &&
        (letter_byte_at(text, before - 1) || text[before - 1] == '%')) {
      return true;
    }
  }
  return false;
}

// A slash between a number's unit or noun and another number reads "trên": «7 lít/100km» is
// "7 lít trên 100km", «100 đồng/1 kg», «500 người/1 km2», «5mg/1kg». The noun starts with a
// small letter or is a unit of the tables; a single capital is a house number's letter
// («ngõ 12A/34»), read by the rule for letters after numbers. Between two values of the same
// unit it is a choice or a pair and says nothing: «2.4GHz/5GHz», «110V/220V».
void read_slashes_before_numbers(std::string& text) {
  if (!slash_before_digit(text)) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_./,])(\d+(?:[.,]\d+)*\s*(?:(?:nghìn|ngàn|triệu|tỷ|tỉ)\s+)?)(\p{L}+|%)\s*/\s*(?=\d))");
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view noun = match[2];
    std::size_t first = 0;
    const bool small = unicode::is_lowercase(unicode::next_code_point(noun, first));
    if (!small && noun != "%" && !(lookup_unit_reading(noun) && (noun.size() > 1 || noun == "L"))) {
      return std::string(match[0]);
    }
    return fmt::format("{}{} {}", match[1], noun, unit_after_number(match.subject, match.end()) == noun ? "" : "trên ");
  });
}

// A slash between a number with its noun (money included) and a noun means "per": «2
// viên/ngày» is "2 viên một ngày", «80.000đ/kg» "80.000đ một ki lô gam", «82,5 triệu
// đồng/lượng» "82,5 triệu đồng một lượng", and a second slash too: «300.000 đồng/m2/tháng»
// "300.000 đồng một mét bình phương một tháng". A unit over a Vietnamese time word reads
// "trên": «60 km/giờ» is "60 ki lô mét trên giờ"; a unit over a unit («60 km/h») stays a
// ratio for the unit readers, and «và/hoặc» a choice. A percentage is per a period or a
// count only: «7,5%/năm» is "7,5% một năm". Money written short with its hundreds is one
// amount: «3tr5/tháng» is "3tr5 một tháng"; a bare price over a unit or a period too.
void read_per_slashes(std::string& text) {
  read_slashes_before_numbers(text);
  const bool digit_over_letter = [&text] {
    for (std::size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1)) {
      if (at > 0 && is_ascii_digit(text[at - 1]) && letter_byte_at(text, at + 1)) return true;
    }
    return false;
  }();
  if (!digit_over_letter && !mark_between_letters(text, '/') && text.find("%/") == std::string::npos) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_./,])(\d+(?:[.,]\d+)*\s*(?:(?:nghìn|ngàn|triệu|tỷ|tỉ)\s+)?)(\p{L}+(?:\s\p{L}+)?|%|tr\d{1,3})/(\p{L}+)([23²³])?)"
      R"((?:/(\p{L}+))?(?![\p{L}\p{N}_/]))");
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view noun = match[2];
    const std::string_view per = match[3];
    const bool per_unit = lookup_unit_reading(per).has_value();
    const bool unit_noun = lookup_unit_reading(noun).has_value();
    // A rate of data is per second: «100MB/s» is "100MB trên giây", never "một giây".
    if (is_one_of(noun, DATA_SIZES) && per == "s" && !match.matched(4) && !match.matched(5)) {
      return fmt::format("{}{} trên giây", match[1], noun);
    }
    if (unit_noun && is_one_of(per, TIME_UNITS) && !match.matched(4) && !match.matched(5)) {
      // Set apart from a number glued to it, whose decimal mark then stays one («1,8m/giây»).
      const bool glued = is_ascii_digit(match[1].back());
      return fmt::format("{}{}{} trên {}", match[1], glued ? " " : "", unit_phrase(noun, ""), per);
    }
    const bool ratio = unit_noun && (per_unit || is_one_of(per, TIME_UNITS));
    const bool percent_not_per_period = noun == "%" && !is_one_of(per, PERCENT_PERIODS);
    // A second "per" after a period or a count: «20 triệu/ngày/thẻ» is per day and per card.
    const bool second_per_period =
        !match.matched(5) || is_one_of(match[5], PERCENT_PERIODS) ||
        (is_one_of(per, PERCENT_PERIODS) && !is_one_of(match[5], CONJUNCTIONS) && !starts_capitalised(match[5]));
    if (ratio || percent_not_per_period || !second_per_period || is_one_of(noun, CONJUNCTIONS) ||
        is_one_of(per, CONJUNCTIONS) || (match.matched(4) && !per_unit)) {
      return std::string(match[0]);
    }
    std::string out = fmt::format("{}{} một {}", match[1], noun, unit_phrase(per, match[4]));
    if (match.matched(5)) out += fmt::format(" một {}", match[5]);
    return out;
  });
  // A price over a unit symbol, a period or a count with no noun between: «12.500/kg» is
  // "12.500 một ki lô gam", never the letters of kg; «50.000/người» "50.000 một người", «05/ngày»
  // "05 một ngày", never five days. Another word after the slash, or an hour («60/giờ»), keeps it.
  if (!digit_over_letter) return;
  static const Regex& over_unit =
      rule(R"((?<![\p{L}\p{N}_./,])(\d+(?:[.,]\d+)*)/(\p{L}+)([23²³])?(?![\p{L}\p{N}_/]))");
  rewrite(text, over_unit, [](const Match& match) {
    const std::string_view per = match[2];
    const bool unit = lookup_unit_reading(per) && (per.size() > 1 || match.matched(3));
    const bool period = !match.matched(3) && is_one_of(per, PERCENT_PERIODS) && !is_one_of(per, TIME_UNITS);
    if (!unit && !period) return std::string(match[0]);
    // A count over a period is a value, a leading zero no code: «05/ngày» is "năm".
    std::string_view amount = match[1];
    while (amount.size() > 1 && amount[0] == '0' && is_ascii_digit(amount[1])) amount.remove_prefix(1);
    return fmt::format("{} một {}", amount, unit ? unit_phrase(per, match[3]) : std::string(per));
  });
}

constexpr std::array<std::string_view, 14> PLACE_WORDS = {"phòng", "lớp", "tầng", "quốc lộ", "ql",   "bảng", "block",
                                                          "nhà",   "số",  "ngõ",  "ngách",   "hẻm", "kiệt", "lô"};
// A screen's size goes before its resolution: «27 inch 2K».
constexpr std::array<std::string_view, 8> SCREEN_WORDS = {"tivi",  "ti vi",  "tv",     "màn hình",
                                                         "độ phân giải", "video", "camera", "inch"};
// What gold is made into: a K after one is the carat («nhẫn vàng 18K» is "18 ca", not kelvin).
constexpr std::array<std::string_view, 8> GOLD_WORDS = {"vàng", "nhẫn", "dây chuyền", "trang sức",
                                                       "vàng trắng", "vàng tây", "vàng hồng", "bông tai"};

// A capital glued to the number of a room, class, floor, road, lot or house is its letter
// («Phòng 3C» is "3 xê", not coulomb; «Nhà số 12A» "12 a", not ampere), in a house number
// of several numbers too («số 25/3A», «ngõ 12A/34», «lô 101-102A», the dash read "đến"), and
// in any house number of several numbers before a street's name («ở 5/12A Lê Văn Sỹ»); a K
// after a screen is its resolution («tivi 8K» is "8 ca", not kelvin), after gold its carat
// («vàng 24K»). «Dòng điện 3 A», «dòng 12A», «1/2A» and «373 K» keep their units.
void read_letters_after_numbers(std::string& text, Dialect dialect) {
  if (!lone_letter_after_digit(text)) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_.,/-])(?:([0-9]+)-(?=[0-9]+[A-Z](?![\p{L}\p{N}_])))?)"
      R"(((?:[0-9]+[A-Z]?/)*)([0-9]+)([A-Za-z])((?:/[0-9]+[A-Z]?)*)(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view letter = match[4];
    const bool capital = letter[0] >= 'A' && letter[0] <= 'Z';
    const bool slashed = !match[2].empty() || !match[5].empty();
    const bool dashed = match.matched(1);
    // A K after a place is more often money («Giá phòng 500K»): left to the money rule.
    const bool place = capital && letter != "K" &&
                       (follows_phrase(match.subject, match.begin(), PLACE_WORDS) ||
                        ((slashed || dashed) && name_follows(match.subject, match.end())));
    const bool screen_or_gold = !slashed && !dashed && (letter == "K" || letter == "k") &&
                                (follows_phrase(match.subject, match.begin(), SCREEN_WORDS) ||
                                 follows_phrase(match.subject, match.begin(), GOLD_WORDS));
    if (!place && !screen_or_gold) return std::string(match[0]);
    const std::string_view number = match[0].substr(dashed ? match[1].size() + 1 : 0);
    std::string reading =
        slashed ? read_slash_joined(number, dialect) : fmt::format("{} {}", match[3], spell_letters(letter));
    if (dashed) reading = fmt::format("{} đến {}", match[1], reading);
    return reading;
  });
}

constexpr std::array<std::string_view, 17> PRICE_WORDS = {"giá", "chỉ",  "còn", "tốn", "trả",  "mất", "lương",
                                                          "phí", "thưởng", "tặng", "bán", "mua", "nạp", "rút",
                                                          "vay", "tiền", "lãi"};

// The amount before a money shorthand: a "." before exactly three digits groups thousands
// («1.500k»); any other mark is a decimal mark («12,5tr»).
std::string read_shorthand_amount(std::string_view amount, Dialect dialect) {
  const std::size_t dot = amount.find('.');
  if (dot == std::string_view::npos || amount.size() - dot != 4) return read_amount(amount, dialect);
  return read_integer(fmt::format("{}{}", amount.substr(0, dot), amount.substr(dot + 1)), dialect);
}

// One amount of money written short, from four groups of a match starting at `group`: the
// number, a k, "tr" or "ty" (a billion, "tỷ" written without its mark, or "tỷ" or "tỉ") and
// the digits after it, which count the scale below it; a number without any is a range's
// first bound. None when the amount cannot be read («1,5tr5»).
std::optional<std::string> read_short_amount(const Match& match, std::size_t group, Dialect dialect) {
  const std::string_view number = match[group];
  const std::string_view thousand = dialect_words(dialect).thousand;
  if (match.matched(group + 1)) return fmt::format("{} {}", read_shorthand_amount(number, dialect), thousand);
  if (!match.matched(group + 2)) return read_shorthand_amount(number, dialect);
  const bool billions = match[group + 2] != "tr";
  const std::string whole =
      fmt::format("{} {}", read_shorthand_amount(number, dialect), billions ? "tỷ" : "triệu");
  if (!match.matched(group + 3)) return whole;
  if (number.find_first_of(".,") != std::string_view::npos) return std::nullopt;
  std::string below(match[group + 3]);
  below.resize(3, '0');
  if (below == "000") return whole;
  return fmt::format("{} {} {}", whole, read_integer(below, dialect), billions ? std::string_view("triệu") : thousand);
}

// Money written short: «150k» is "một trăm năm mươi nghìn" (a capital K only after a price
// word, before what it counts or in a sale: «500K lượt nghe», «giảm tối đa 40K»; «373K» and
// «nhiệt độ 300K» stay kelvin), «12,5tr» "mười hai phẩy năm triệu", and the digits after
// "tr" are the thousands that follow the millions: «1tr5» "một triệu năm trăm nghìn", as
// those after "ty" are the millions after the billions: «2ty3» "hai tỷ ba trăm triệu". A range
// reads "đến" between its bounds: «20-25k» "hai mươi đến hai mươi lăm nghìn". km, kg, kW,
// kWh keep their units: a letter follows the k.
void read_money_shorthand(std::string& text, Dialect dialect) {
  // "t" opens "tr", "ty", "tỷ" and "tỉ" alike: one search for the four.
  if (!mark_after_digit(text, {"k", "K", "t"})) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_.,])(?:(\d+(?:[.,]\d+)?)(?:([kK])|(tr|ty|tỷ|tỉ)(\d{1,3})?)?\s*[-–]\s*)?)"
      R"((\d+(?:[.,]\d+)?)(?:([kK])|(tr|ty|tỷ|tỉ)(\d{1,3})?)(?![\p{L}\p{N}_]))");
  static const Regex& temperature_before =
      rule(R"((?<![\p{L}\p{N}_])(?i:nhiệt|lạnh|nóng|sôi|kelvin|tuyệt đối)(?![\p{L}\p{N}_])[^.;!?]*\z)");
  // The words of a sale anywhere in the clause; giảm and đơn từ right before the amount
  // («giảm tối đa 40K», not «giảm cân nhờ chạy 5K»).
  static const Regex& sale_before = rule(
      R"((?<![\p{L}\p{N}_])(?:(?i:khuyến\s+m[ãạ]i|ưu\s+đãi|miễn\s+phí|giao\s+hàng|đơn\s+hàng|voucher|hoàn\s+tiền|)"
      R"(chiết\s+khấu|sale|cước)(?![\p{L}\p{N}_])[^.;!?]*|(?i:giảm|đơn\s+từ)(?:\s+(?i:giá|tối\s+đa|ngay|thêm|đến|tới|)"
      R"(còn|chỉ))*\s*)\z)");
  rewrite(text, pattern, [dialect](const Match& match) {
    // A capital K is a thousand after a price word, before the words of what it counts
    // («500K lượt nghe», «200K một tháng»), or in a clause of a sale («Khuyến mãi giảm tối
    // đa 40K.», «miễn phí giao hàng đơn từ 150K»), each outside a talk of temperatures.
    const auto counts_or_sells = [&match] {
      const bool counts = !word_after(match.subject, match.end()).empty();
      return (counts || match_before(sale_before, match.subject, match.begin())) &&
             !match_before(temperature_before, match.subject, match.begin());
    };
    const bool capital_k = match[2] == "K" || match[6] == "K";
    if (capital_k && !follows_phrase(match.subject, match.begin(), PRICE_WORDS) && !counts_or_sells()) {
      return std::string(match[0]);
    }
    const auto amount = read_short_amount(match, 5, dialect);
    if (!amount) return std::string(match[0]);
    if (!match.matched(1)) return *amount;
    const auto first = read_short_amount(match, 1, dialect);
    if (!first) return std::string(match[0]);
    return fmt::format("{} đến {}", *first, *amount);
  });
}

// «35oC», «35ºC», «30°c» and «30° C» are written for «35°C».
void mark_degrees(std::string& text) {
  if (!holds_any(text, {"oC", "º", "°"})) return;
  static const Regex& pattern = rule(R"((?<=\d)( ?)(?:[oº]C|[°º] ?[Cc])(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [](const Match& match) { return fmt::format("{}°C", match[1]); });
}

// «pha 3 l nước», «1,5l» are written for «3 L»: a small l alone after a number is a litre,
// but in an equation it is a length («P = 2l + 2w»).
void mark_litres(std::string& text) {
  if (!mark_after_digit(text, {"l"}, true)) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_.,])(\d+(?:[.,]\d+)?\s?)l(?![\p{L}\p{N}_]))");
  static const Regex& equation_before = rule(R"(=[^.;!?]*\z)");
  static const Regex& equation_after = rule(R"(^[^.;!?]*=)");
  rewrite(text, pattern, [](const Match& match) {
    if (match_before(equation_before, match.subject, match.begin()) ||
        equation_after.is_match(match.subject.substr(match.end()))) {
      return std::string(match[0]);
    }
    return fmt::format("{}L", match[1]);
  });
}

// «300₫», «12€» and «€12» are written for «300 đồng» and «12 euro»: read as money, and before
// a slash per what follows it («300₫/kg» is "300 đồng một ki lô gam», «12€/ngày» "12 euro
// một ngày").
void write_currency_signs(std::string& text) {
  if (!holds_any(text, {"₫", "€"})) return;
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_.,])(\d+(?:[.,]\d+)*)\s*(₫|€)|€\s*(\d+(?:[.,]\d+)*)(?![\p{N}_]))");
  rewrite(text, pattern, [](const Match& match) {
    if (match.matched(3)) return fmt::format("{} euro", match[3]);
    return fmt::format("{} {}", match[1], match[2] == "₫" ? "đồng" : "euro");
  });
}

// A road's chainage, the kilometre and the metres after it: «Km 27+300» is "ki lô mét hai
// mươi bảy cộng ba trăm", «Km 15» "ki lô mét mười lăm". KM and km read so only before the
// metres after a plus, or km after a word of place («từ km 0 đến km 15»): KM is also
// "khuyến mãi", and in «3 km 500 m» km is the unit of the length before it.
constexpr std::array<std::string_view, 7> CHAINAGE_PLACE_WORDS = {"từ", "đến", "tới", "tại", "qua", "ở", "đoạn"};

void read_chainages(std::string& text, Dialect dialect) {
  if (!holds_any(text, {"Km", "KM", "km"})) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_])(Km|KM|km)\s*(\d+)(?:\s*\+\s*(\d{1,3}))?(?![\p{L}\p{N}_]|[.,]\d|\s*%))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const bool placed = match[1] == "km" && follows_phrase(match.subject, match.begin(), CHAINAGE_PLACE_WORDS);
    if (match[1] != "Km" && !placed && !match.matched(3)) return std::string(match[0]);
    std::string out = fmt::format("ki lô mét {}", read_integer(match[2], dialect));
    if (match.matched(3)) out += fmt::format(" cộng {}", read_integer(match[3], dialect));
    return out;
  });
}

// What a length in metres and centimetres measures: after one, «7m05» is "bảy mét không
// năm", «1m2» "một mét hai", an athlete's «15m20» "mười lăm mét hai mươi".
constexpr std::array<std::string_view, 13> LENGTH_WORDS = {
    "cao",     "dâng",    "sâu",     "xa",      "thành tích", "nhảy",  "ném",
    "ném đĩa", "ném lao", "ném búa", "ném tạ",  "đẩy tạ",     "nhảy sào"};

// The widths and lengths of a house, a lot or a road: after one, «6m5» is "sáu mét năm" as a
// height is, but «rộng 20m2» stays an area.
constexpr std::array<std::string_view, 5> WIDTH_WORDS = {"rộng", "ngang", "dài", "mặt tiền", "lộ giới"};

// A height in metres and centimetres: «1m68» is "một mét sáu mươi tám", «1m7» "một mét
// bảy"; after a word of LENGTH_WORDS any such length («nhảy xa 7m05», «dâng cao 1m2»,
// «thành tích 15m20»), after a word of WIDTH_WORDS one that is no area or volume («nhà rộng
// 6m5», «mặt tiền 4m25»). «5m2» and «1m3» elsewhere are areas and volumes, left to the unit
// readers. Two lengths written so and joined by a dash are a range, read "đến", when either
// is a length: «1m2-1m5» is "một mét hai đến một mét năm".
void read_heights(std::string& text, Dialect dialect) {
  if (!mark_between_digits(text, {"m"})) return;
  static const Regex& pattern = rule(
      R"((?<![\p{L}\p{N}_.,])([0-9]{1,2})m([0-9]{1,2})(?:\s*[-–]\s*([0-9]{1,2})m([0-9]{1,2}))?(?![\p{L}\p{N}_]|[.,]\d))");
  static const Regex& person_height = rule(R"([12]m(?:[0-9]{2}|[014-9]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const auto written = [&match](std::size_t metres) {
      return match.subject.substr(match.groups[metres].begin, match.groups[metres + 1].end - match.groups[metres].begin);
    };
    const bool power = match[2] == "2" || match[2] == "3";
    const bool length = follows_phrase(match.subject, match.begin(), LENGTH_WORDS) ||
                        person_height.full_match(written(1)) ||
                        (match.matched(3) && person_height.full_match(written(3))) ||
                        (!power && follows_phrase(match.subject, match.begin(), WIDTH_WORDS));
    if (!length) return std::string(match[0]);
    const auto read_length = [&match, dialect](std::size_t metres) {
      return fmt::format("{} mét {}", read_integer(match[metres], dialect), read_digit_run(match[metres + 1], dialect));
    };
    if (!match.matched(3)) return read_length(1);
    return fmt::format("{} đến {}", read_length(1), read_length(3));
  });
}

// A blood pressure after "huyết áp" in the same clause: «140/90» is "một trăm bốn mươi trên
// chín mươi", with its unit «mmHg» when written; in centimetres too («huyết áp 12/8»). Its
// unit alone makes one too: «Đo được 120/80 mmHg».
void read_blood_pressures(std::string& text, Dialect dialect) {
  if (!holds_any(text, {"huyết áp", "Huyết áp", "HUYẾT ÁP", "mmHg"})) return;
  static const Regex& pattern = rule(
      R"((?:(?<![\p{L}\p{N}_])(?<lead>(?i:huyết áp)(?![\p{L}\p{N}_])[^\d.,;!?]{0,30}?)|(?<![\p{L}\p{N}_/.,])))"
      R"(([0-9]{2,3})\s*/\s*([0-9]{1,3})(?:\s*(mmHg))?(?![\p{L}\p{N}_/]|[.,]\d))");
  rewrite(text, pattern, [dialect](const Match& match) {
    const std::string_view lead = match.named("lead");
    if (lead.empty() && !match.matched(4)) return std::string(match[0]);
    std::string out = fmt::format("{}{}{} trên {}", lead, lead.empty() || lead.ends_with(' ') ? "" : " ",
                                  read_integer(match[2], dialect), read_integer(match[3], dialect));
    if (match.matched(4)) out += fmt::format(" {}", unit_phrase(match[4], ""));
    return out;
  });
}

// A times, division or plus sign after an amount with its sign or unit: «196€×8» is "196
// euro nhân 8", «50.000đ×3», «€12×3», «20$+5$» "20$ cộng 5$", «2 viên/ngày x 3 lần» "2
// viên/ngày nhân 3 lần", «1m x 2m»; an x written as a letter only between blanks. A sign glued to a currency sign would otherwise
// hold the currency's word inside a word no reader knows.
void read_signs_after_units(std::string& text) {
  // The sign after a currency or unit that ends an amount, or after digits a currency sign
  // begins; an x or × between blanks after a word; a digit after it either way.
  const auto sign_after_amount = [&text] {
    for (const std::string_view sign : {"×", "÷", "+", " x "}) {
      for (std::size_t at = text.find(sign); at != std::string::npos; at = text.find(sign, at + 1)) {
        std::size_t after = at + sign.size();
        while (after < text.size() && text[after] == ' ') ++after;
        if (after == text.size() || !is_ascii_digit(text[after]) || at < 2) continue;
        if (sign == " x " || (sign == "×" && text[at - 1] == ' ')) {
          if (letter_byte_at(text, at - 1)) return true;
          continue;
        }
        const std::string_view before = std::string_view(text).substr(0, at);
        if (before.ends_with("€") || before.ends_with("₫") || before.ends_with("đ") ||
            std::string_view("$%kK").find(before.back()) != std::string_view::npos) {
          return true;
        }
        std::size_t start = at;
        while (start > 0 && is_ascii_digit(text[start - 1])) --start;
        if (start < at && (before.substr(0, start).ends_with("€") || before.substr(0, start).ends_with("$"))) return true;
      }
    }
    return false;
  };
  if (!sign_after_amount()) return;
  // After the sign or unit that ends an amount, or after an amount a sign begins («€12×3»).
  static const Regex& glued = rule(R"((?:(?<=\d[€₫$%kKđ])|(?<=[€$]\d)|(?<=[€$]\d\d)|(?<=[€$]\d\d\d))\s*([×÷+])\s*(?=\d))");
  rewrite(text, glued, [](const Match& match) {
    return match[1] == "÷" ? " chia " : match[1] == "+" ? " cộng " : " nhân ";
  });
  static const Regex& spaced =
      rule(R"((?<![\p{L}\p{N}_.,])(\d+(?:[.,]\d+)*\s*\p{L}+(?:/\p{L}+)?)\s+[x×]\s+(?=\d))");
  rewrite(text, spaced, [](const Match& match) { return fmt::format("{} nhân ", match[1]); });
}

// A unit or a currency that may end the first bound of a range («18°C-25°C», «30.000đ -
// 45.000đ», «1,5kg-2kg», «$5-$10»); a money shorthand's k and tr, an hour's h and a percent
// sign have rules of their own.
constexpr std::string_view RANGE_UNITS =
    "°C|°|₫|€|\\$|đồng|đ|VND|VNĐ|vnd|USD|usd|euro|triệu|nghìn|ngàn|tỷ|tỉ|kHz|MHz|GHz|kPa|mol|km|cm|mm|ms|Hz|kg|Pa|"
    "kW|mL|ml|mg|m|s|g|L|l|lít|mét|độ|V|kV|W|Wh|kWh|mAh|MB|GB|TB";

// The power of an area or a volume glued to a length unit of `RANGE_UNITS`: «20m2-30m2».
constexpr std::string_view AREA_OR_VOLUME = "(?:(?<=m)[23²³])?";

// The currencies of `RANGE_UNITS`: after the second bound alone they make the first money.
constexpr std::string_view CURRENCY_UNITS = "₫|€|\\$|đồng|đ|VND|VNĐ|vnd|USD|usd|euro";

// Words of a balance, with their marks or without as a text message writes them: a minus
// glued to an amount after one is a balance below zero, "âm".
constexpr std::array<std::string_view, 3> BALANCE_WORDS = {"số dư", "so du", "sd"};

// Whether a plus or minus glued to a digit follows a blank, a colon, a bracket or the start.
bool sign_glued_to_digit(std::string_view text) {
  for (const char sign : {'+', '-'}) {
    for (std::size_t at = text.find(sign); at != std::string_view::npos; at = text.find(sign, at + 1)) {
      if (at + 1 < text.size() && is_ascii_digit(text[at + 1]) &&
          (at == 0 || text[at - 1] == ' ' || text[at - 1] == ':' || text[at - 1] == '(')) {
        return true;
      }
    }
  }
  return false;
}

// A sign glued to an amount of money and apart from what stands before it is a debit or a
// credit, as a statement writes them: «TK 1029 -120.000đ» is "… trừ 120.000đ", «+50.000đ»
// "cộng 50.000đ", and so in a message without marks, where an amount of thousands ends in d
// («thay doi -350.000d»); after a balance's word a minus is "âm" («Số dư: -50.000đ»). A dash
// between two amounts («30.000đ - 45.000đ», «30.000đ-45.000đ») stays a range's.
void read_signed_amounts(std::string& text) {
  if (!sign_glued_to_digit(text)) return;
  static const Regex& pattern = rule(fmt::format(
      R"((?<![^\s:(])([+-])(?=(?:\d+(?:[.,]\d+)*\s*(?:{})|\d{{1,3}}(?:[.,]\d{{3}})+\s*d|\d{{4,}}\s*d))"
      R"((?![\p{{L}}\p{{N}}_])))",
      CURRENCY_UNITS));
  rewrite(text, pattern, [](const Match& match) {
    if (match[1] == "+") return std::string("cộng ");
    return std::string(follows_phrase(match.subject, match.begin(), BALANCE_WORDS) ? "âm " : "trừ ");
  });
}

// Whether a dash comes before a number, a sign or a dollar sign, blanks between, where a
// number with a unit or sign of a few bytes (no longer word, an area's power after it) ends
// before it, or where a number ends before it in a text where a currency follows a number.
bool dash_between_unit_and_number(std::string_view text) {
  constexpr std::size_t LONGEST_UNIT = 6;  // bytes: «đồng», «euro», «°C»
  std::optional<bool> currency;
  for (std::size_t at = 1; at + 1 < text.size(); ++at) {
    if (text[at] != '-' && (text[at] != '\xE2' || !(text.substr(at).starts_with("–") || text.substr(at).starts_with("—")))) {
      continue;
    }
    std::size_t before = at;
    while (before > 0 && text[before - 1] == ' ') --before;
    std::size_t after = at + (text[at] == '-' ? 1 : 3);
    while (after < text.size() && text[after] == ' ') ++after;
    if (before == 0 || after == text.size()) continue;
    if (text[after] == '$') return true;
    if (!is_ascii_digit(text[after]) && text[after] != '-') continue;
    // An area's or a volume's power after its metres: «20m2-30m2».
    const bool power = before > 2 && text[before - 2] == 'm' && (text[before - 1] == '2' || text[before - 1] == '3') &&
                       is_ascii_digit(text[before - 3]);
    if (power) return true;
    if (is_ascii_digit(text[before - 1])) {
      if (!currency) currency = mark_after_digit(text, {"đ", "₫", "€", "VN", "vn", "USD", "usd", "euro"}, true);
      if (*currency || text[after] == '-') return true;
      continue;
    }
    std::size_t unit = before;
    while (unit > 0 && before - unit <= LONGEST_UNIT && text[unit - 1] != ' ' && !is_ascii_digit(text[unit - 1])) --unit;
    if (unit > 0 && text[unit - 1] == ' ') --unit;
    if (unit > 0 && before - unit <= LONGEST_UNIT + 1 && is_ascii_digit(text[unit - 1])) return true;
  }
  return false;
}

// A dash between two values that carry their unit, currency or sign is a range, read "đến":
// «18°C-25°C», «giá 30.000đ-45.000đ», «30.000-45.000đ» (a currency after the second bound
// alone), «1,5kg-2kg», «220V-240V», «$5 - $10», «5$-10$», «-5 - -1» (spaced, the second bound
// negative, outside an equation). «COVID-19» and «3-5» are no such range, nor are bounds
// measured in units of two things, a list («5V-3A»).
void read_unit_ranges(std::string& text) {
  if (!holds_any(text, {"-", "–", "—"}) || !dash_between_unit_and_number(text)) return;
  static const Regex& pattern = rule(fmt::format(
      R"((?<![\p{{L}}\p{{N}}_.,/-])(-?\d+(?:[.,]\d+)*\s*(?:{0}){2}(?![\p{{L}}\p{{N}}_])|\$\s*\d+(?:[.,]\d+)*)"
      R"(|(?<![-–—]\s)\d+(?:[.,]\d+)*(?=\s*[-–—]\s*\d+(?:[.,]\d+)*\s*(?:{1})(?![\p{{L}}\p{{N}}_]))))"
      R"(\s*[-–—]\s*(?=-?\d+(?:[.,]\d+)*\s*(?:{0}){2}(?![\p{{L}}\p{{N}}_])|\$\s*\d))",
      RANGE_UNITS, CURRENCY_UNITS, AREA_OR_VOLUME));
  // Bounds measured in units of two things are a list, not a range: «5V-3A», «4000mAh - 220V».
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view first = unit_after_number(match[1], match[1].find_first_of("0123456789"));
    const std::string_view second = unit_after_number(match.subject, match.end());
    if (first != second && lookup_unit_reading(first) && lookup_unit_reading(second)) return std::string(match[0]);
    return fmt::format("{} đến ", match[1]);
  });
  // A negative number after a dash and blanks: «-5 - -1».
  const auto negative_after_dash = [&text] {
    for (std::size_t at = text.find(" -"); at != std::string::npos; at = text.find(" -", at + 1)) {
      if (at + 2 >= text.size() || !is_ascii_digit(text[at + 2])) continue;
      const std::string_view before = std::string_view(text).substr(0, text.find_last_not_of(' ', at) + 1);
      if (before.ends_with('-') || before.ends_with("–") || before.ends_with("—")) return true;
    }
    return false;
  };
  if (text.find('=') != std::string::npos || !negative_after_dash()) return;
  static const Regex& signed_bounds =
      rule(R"((?<![\p{L}\p{N}_.,-])(-?\d+(?:[.,]\d+)?)\s+[-–—]\s+(?=-\d))");
  rewrite(text, signed_bounds, [](const Match& match) { return fmt::format("{} đến ", match[1]); });
}

}  // namespace

// The shorthands are read before the STEM pass, whose unit readers would take their letters
// for units.
void read_number_shorthands(std::string& text, Dialect dialect) {
  read_signed_amounts(text);
  read_heights(text, dialect);
  read_blood_pressures(text, dialect);
  read_signs_after_units(text);
  write_currency_signs(text);
  read_per_slashes(text);
  read_letters_after_numbers(text, dialect);
  read_money_shorthand(text, dialect);
  mark_degrees(text);
  mark_litres(text);
  read_unit_ranges(text);
  read_chainages(text, dialect);
}

// A unit symbol standing alone after mỗi, một, từng, per or trên is the unit: «50.000 đồng
// mỗi kg» is "mỗi ki lô gam", «mỗi m2» "mỗi mét bình phương". A one-letter symbol needs its
// power («một A» stays a letter).
void read_units_after_per_words(std::string& text) {
  constexpr std::array<std::string_view, 10> PER_WORDS = {"mỗi ", "Mỗi ", "một ", "Một ", "từng ",
                                                          "Từng ", "per ",  "Per ", "trên ", "Trên "};
  // Gate: one of the words, then a unit symbol of ASCII letters.
  const auto unit_after = [&text](std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
      const std::size_t start = at + word.size();
      std::size_t end = start;
      while (end < text.size() && is_ascii_letter(text[end])) ++end;
      if (end > start && lookup_unit_reading(std::string_view(text).substr(start, end - start))) return true;
    }
    return false;
  };
  if (std::ranges::none_of(PER_WORDS, unit_after)) return;
  static const Regex& pattern =
      rule(R"((?<![\p{L}\p{N}_])((?i:mỗi|một|từng|per|trên)\s+)([A-Za-z]+)([23²³])?(?![\p{L}\p{N}_]))");
  rewrite(text, pattern, [](const Match& match) {
    const std::string_view symbol = match[2];
    if (!lookup_unit_reading(symbol) || (symbol.size() < 2 && !match.matched(3))) return std::string(match[0]);
    return fmt::format("{}{}", match[1], unit_phrase(symbol, match[3]));
  });
}

void read_currencies(std::string& text, Dialect dialect) {
  for (const CurrencyRule& currency : CURRENCY_RULES) {
    const std::initializer_list<std::string_view> signs = {currency.triggers[0], currency.triggers[1],
                                                          currency.triggers[2]};
    if (!(currency.sign_first ? holds_any(text, signs) : mark_after_digit(text, signs, true))) continue;
    rewrite(text, rule(currency.pattern), [&](const Match& match) {
      return fmt::format(fmt::runtime(currency.template_text), read_amount(match[1], dialect));
    });
  }
}

}  // namespace orvane::text
