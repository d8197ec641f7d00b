#include "core/domain/text/stem_chemistry.hpp"
#include "core/domain/text/clean.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

#include "core/domain/text/ambiguous_forms.hpp"
#include "core/domain/text/number_forms.hpp"
#include "core/domain/text/stem_math.hpp"

namespace orvane::text {
namespace {

// A power of a unit: 2 or 3, written plain or as a superscript.
constexpr std::string_view POWER = "[23²³]";
// What may not follow a measurement or a unit ratio: a letter of the Latin or Vietnamese
// alphabet, a digit (so "15h45p" is no measurement) or a superscript (the unit's own power
// «m⁴», read with it later).
const std::string& unit_end() {
  static const std::string pattern =
      fmt::format("(?![A-Za-zÀ-ỹĐđ\\d{}])", number_form_ranges(NumberForm::superscript));
  return pattern;
}

std::string remove_all(std::string text, std::string_view piece) {
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) {
    text.erase(at, piece.size());
  }
  return text;
}

// A count or bare digit run: the reader's words when it fits a signed 64-bit integer,
// else the digits as written.
std::string read_count(std::string_view digits, const NumberReader& reader) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::string(digits);
  return reader(digits);
}

// A number with its unit, without captures, for the look-aheads of the number joins.
const std::string& measured_number() {
  static const std::string pattern =
      fmt::format("\\d+(?:[,.]\\d+)?\\s*(?:{0})(?:\\^?{1})?(?:/(?:{0})(?:\\^?{1})?)?{2}", unit_alternation(),
                  POWER, unit_end());
  return pattern;
}

bool holds_known_symbol_only_as_ion(std::string_view formula, std::string_view symbol) {
  static const regex::Regex ion = compile_stem_regex("^([A-Z][a-z]?)([23]?)([+\\-]?)$");
  const auto found = ion.search(formula);
  if (found.outcome != regex::Outcome::found) return false;
  const auto& match = *found.match;
  if (match[1] != symbol) return false;
  if (!match[3].empty()) return true;
  constexpr std::string_view diatomic[] = {"F", "H", "I", "N", "O", "Cl", "Br"};
  const bool pair = match[2] == "2" || match[2] == "3";
  return pair && std::ranges::find(diatomic, symbol) != std::end(diatomic);
}

// Units a digit glued to them raises to its power: lengths and the second («5m2», «m/s2»).
constexpr std::array<std::string_view, 6> UNITS_WITH_GLUED_POWERS = {"m", "km", "cm", "mm", "μm", "s"};

// Whether the power in group `power` of a measure, if any, is one: written with a caret or
// as a superscript, or glued to a unit that takes one. «lớp 11A3» holds no cube of amperes.
bool power_fits(const regex::Match& match, std::size_t unit, std::size_t power) {
  if (!match.matched(power)) return true;
  const std::size_t at = match.groups[power].begin;
  const bool glued = match.subject[at] >= '0' && match.subject[at] <= '9' && match.subject[at - 1] != '^';
  return !glued || std::ranges::find(UNITS_WITH_GLUED_POWERS, match[unit]) != UNITS_WITH_GLUED_POWERS.end();
}

// The usual oxidation states of the elements written with one capital, which tell a compound
// written in capitals («CO2», «NH3», «HNO3») from a code that only looks like one («PS3»).
struct OxidationStates {
  char symbol;
  std::array<std::int8_t, 6> states;
  std::size_t count;
};

constexpr std::array<OxidationStates, 10> OXIDATION_STATES = {{
    {'H', {1, -1}, 2},
    {'B', {3}, 1},
    {'C', {-4, 2, 4}, 3},
    {'N', {-3, 1, 2, 3, 4, 5}, 6},
    {'O', {-2}, 1},
    {'F', {-1}, 1},
    {'P', {-3, 3, 5}, 3},
    {'S', {-2, 4, 6}, 3},
    {'K', {1}, 1},
    {'I', {-1, 1, 5, 7}, 4},
}};

// Counts larger than this belong to a code («KC135»), not to a formula written in capitals.
constexpr int LARGEST_COUNT = 20;

struct ElementCount {
  const OxidationStates* element;
  int count;
};

// Whether one state for each element makes the charges sum to zero.
bool charges_balance(const std::vector<ElementCount>& elements, std::size_t next, int sum) {
  if (next == elements.size()) return sum == 0;
  const OxidationStates& element = *elements[next].element;
  for (std::size_t i = 0; i < element.count; ++i) {
    if (charges_balance(elements, next + 1, sum + elements[next].count * element.states[i])) return true;
  }
  return false;
}

}  // namespace

bool reads_as_ion(std::string_view formula) {
  const std::size_t digits = formula.find_first_of("0123456789");
  if (digits == std::string_view::npos || formula.find_first_not_of("0123456789", digits) != std::string_view::npos ||
      !std::ranges::all_of(formula.substr(0, digits), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return true;
  }
  int last = 0;
  const std::errc error = std::from_chars(formula.data() + digits, formula.data() + formula.size(), last).ec;
  return error == std::errc() && last <= LARGEST_COUNT;
}

bool reads_as_compound(std::string_view formula) {
  const std::size_t digits = formula.find_first_of("0123456789");
  if (digits == std::string_view::npos || digits < 2 ||
      formula.find_first_not_of("0123456789", digits) != std::string_view::npos ||
      !std::ranges::all_of(formula.substr(0, digits), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return true;
  }
  int last = 0;
  const std::errc error = std::from_chars(formula.data() + digits, formula.data() + formula.size(), last).ec;
  if (error != std::errc() || last > LARGEST_COUNT) return false;
  std::vector<ElementCount> elements;
  for (std::size_t at = 0; at < digits; ++at) {
    const auto* element = std::ranges::find(OXIDATION_STATES, formula[at], &OxidationStates::symbol);
    if (element == OXIDATION_STATES.end()) return false;
    const int count = at + 1 == digits ? last : 1;
    const auto same = std::ranges::find(elements, element, &ElementCount::element);
    if (same != elements.end()) {
      same->count += count;
    } else {
      elements.push_back({element, count});
    }
  }
  return charges_balance(elements, 0, 0);
}

bool speaks_of_chemistry(std::string_view text) {
  static const regex::Regex words = compile_stem_regex(
      "(?<![\\p{L}\\p{N}_])(?i:axit|a xít|bazơ|ba zơ|oxit|ô xít|ion|mol|hoá học|hóa học|hoá chất|hóa chất|hợp chất|"
      "dung dịch|nguyên tố|nguyên tử|phân tử|kết tủa|điện phân)(?![\\p{L}\\p{N}_])");
  return words.is_match(text);
}

std::optional<std::string_view> lookup_element_name(std::string_view symbol) {
  for (const auto& element : ELEMENTS) {
    if (element.symbol == symbol) return element.name;
  }
  return std::nullopt;
}

std::optional<std::string_view> lookup_unit_reading(std::string_view symbol) {
  for (const auto& unit : UNITS) {
    if (unit.symbol == symbol) return unit.reading;
  }
  return std::nullopt;
}

std::string_view unit_power_words(std::string_view power) {
  if (power == "2" || power == "²") return " bình phương";
  if (power == "3" || power == "³") return " lập phương";
  return "";
}

std::string unit_phrase(std::string_view symbol, std::string_view power) {
  return fmt::format("{}{}", lookup_unit_reading(symbol).value_or(symbol), unit_power_words(power));
}

const std::string& unit_alternation() {
  static const std::string alternation = [] {
    std::vector<std::string_view> symbols;
    for (const auto& unit : UNITS) symbols.push_back(unit.symbol);
    std::ranges::stable_sort(symbols, [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    std::vector<std::string> escaped;
    for (auto symbol : symbols) escaped.push_back(regex::escape(symbol));
    return fmt::format("{}", fmt::join(escaped, "|"));
  }();
  return alternation;
}

std::string read_chemistry(std::string_view formula, const NumberReader& reader, bool standalone) {
  const std::string trimmed = remove_all(remove_all(std::string(strip_whitespace(formula)), "_{"), "}");
  static const regex::Regex token = compile_stem_regex("([A-Z][a-z]?)(\\d*)|([()])|(\\d+)|([+\\-])");

  std::vector<std::string> words;
  std::set<std::string_view> known_symbols;
  bool unknown_symbol = false;
  std::size_t at = 0;
  while (at < trimmed.size()) {
    const auto found = token.search(trimmed, at);
    if (found.outcome != regex::Outcome::found || found.match->begin() != at) return trimmed;
    const auto& match = *found.match;
    if (match.matched(1)) {
      const auto name = lookup_element_name(match[1]);
      words.emplace_back(name.value_or(match[1]));
      if (name) known_symbols.insert(match[1]);
      unknown_symbol = unknown_symbol || !name;
      if (!match[2].empty()) words.push_back(read_count(match[2], reader));
    } else if (match.matched(3)) {
      words.emplace_back(match[3] == "(" ? "mở ngoặc" : "đóng ngoặc");
    } else if (match.matched(4)) {
      words.push_back(read_count(match[4], reader));
    } else {
      words.emplace_back(match[5] == "+" ? "dương" : "âm");
    }
    at = match.end();
  }
  if (words.empty()) return trimmed;

  // In running text a word is a formula only when every symbol in it is an element: RON92
  // and COVID19 are names, and a flu strain (H5N1) is read by its letters.
  static const regex::Regex flu_strain = compile_stem_regex("H\\d+N\\d+");
  bool read = true;
  if (standalone && (known_symbols.empty() || unknown_symbol || flu_strain.full_match(trimmed))) read = false;
  if (read && standalone && known_symbols.size() == 1) {
    read = holds_known_symbol_only_as_ion(trimmed, *known_symbols.begin());
  }
  return read ? fmt::format("{}", fmt::join(words, " ")) : trimmed;
}

std::string read_charged_formulas(std::string_view text, const NumberReader& reader) {
  // Element symbols with their counts, then a charge: superscript digits and a sign.
  static const regex::Regex word = compile_stem_regex(
      fmt::format("(?<![\\p{{L}}\\p{{N}}_])([A-Z][A-Za-z0-9()]*)({}*[\\x{{207a}}\\x{{207b}}])(?![\\p{{L}}\\p{{N}}_])",
                  number_form_class(NumberForm::superscript)));
  return regex::replace_all(word, text, [&](const regex::Match& m) {
           const std::string_view base = m[1];
           const std::string charge = fold_script(m[2]);
           // A charge after a count is read after the formula: «SO₄²⁻» is SO4, then "hai âm".
           const bool charge_apart = holds_decimal_digit(base);
           const std::string formula = charge_apart ? std::string(base) : fmt::format("{}{}", base, charge);
           std::string words = read_chemistry(formula, reader, true);
           if (words == formula) return std::string(m[0]);
           if (charge_apart) words += " " + read_chemistry(charge, reader, false);
           return fmt::format(" {} ", words);
         }).text;
}

const std::string& unit_with_power() {
  static const std::string pattern = fmt::format("({})(?:\\^?({}))?{}", unit_alternation(), POWER, unit_end());
  return pattern;
}

const regex::Regex& measure_pattern() {
  static const regex::Regex pattern = compile_stem_regex(
      fmt::format("(?<![\\p{{L}}\\p{{N}}_])(-?\\d+(?:[,.]\\d+)?)\\s*({0})(?:\\^?({1}))?(?:/({0})(?:\\^?({1}))?)?{2}",
                  unit_alternation(), POWER, unit_end()),
      "measure");
  return pattern;
}

const regex::Regex& composite_pattern() {
  static const regex::Regex pattern = compile_stem_regex(
      fmt::format("(?<![\\p{{L}}\\p{{N}}_])({0})(?:\\^?({1}))?/({0})(?:\\^?({1}))?{2}", unit_alternation(), POWER,
                  unit_end()),
      "composite");
  return pattern;
}

std::string read_stem_number(std::string_view number, const NumberReader& reader) {
  std::string text(number);
  std::ranges::replace(text, ',', '.');
  const std::size_t point = text.find('.');
  if (point == std::string::npos) return reader(text);
  return fmt::format("{} phẩy {}", reader(std::string_view(text).substr(0, point)),
                     fmt::join(collect_digit_words(std::string_view(text).substr(point + 1), reader), " "));
}

std::string read_measure(const regex::Match& match, const NumberReader& reader) {
  if (!power_fits(match, 2, 3) || !power_fits(match, 4, 5)) return std::string(match[0]);
  std::string units = unit_phrase(match[2], match[3]);
  if (match.matched(4)) units += " trên " + unit_phrase(match[4], match[5]);
  return fmt::format("{} {}", read_stem_number(match[1], reader), units);
}

std::string read_unit_ratio(const regex::Match& match) {
  return fmt::format("{} trên {}", unit_phrase(match[1], match[2]), unit_phrase(match[3], match[4]));
}

std::string join_blank_thousands(std::string_view text) {
  static const regex::Regex thousands =
      compile_stem_regex(R"((?<![\d.,])[1-9]\d{0,2}(?: \d{3})+(?!\d))", "measure");
  return regex::replace_all(thousands, text, [](const regex::Match& m) {
           std::string number(m[0]);
           std::erase(number, ' ');
           return number;
         }).text;
}

std::string join_measured_numbers(std::string_view text, const NumberReader& reader) {
  // A "." before exactly three digits separates thousands, except after a lone 0, which
  // begins a decimal ("0.125 kg"); blanks only within a number written in thousands groups.
  static const regex::Regex thousands_stop =
      compile_stem_regex("(?<=[1-9]|\\d\\d)\\.(?=\\d{3}(?!\\d))", "measure");
  // A whole product "5x20x" before a measurement, so each "x" is looked at once.
  static const regex::Regex product = compile_stem_regex(
      fmt::format("(?<![\\p{{L}}\\p{{N}}_.,])(?:\\d+(?:[.,]\\d+)?\\s*[x×]\\s*)+(?={})", measured_number()),
      "measure");
  static const regex::Regex times = compile_stem_regex("\\s*[x×]\\s*", "measure");
  static const regex::Regex range = compile_stem_regex(
      fmt::format("(?<![\\p{{L}}\\p{{N}}_.,-])(\\d+(?:[.,]\\d+)?)\\s*[-–—]\\s*(?={})", measured_number()), "measure");
  static const regex::Regex fraction =
      compile_stem_regex(fmt::format("(?<![\\p{{L}}\\p{{N}}_/.,])(\\d+)\\s*/\\s*(?={})", measured_number()), "measure");

  // Each join runs only when the text holds the sign that every one of its matches holds,
  // between two digits where the match puts it so.
  const auto holds_any = [](std::string_view text, std::initializer_list<std::string_view> signs) {
    return std::ranges::any_of(signs, [&](std::string_view sign) { return text.find(sign) != std::string_view::npos; });
  };
  static const regex::Regex vulgar_fraction = compile_stem_regex(
      fmt::format("(?:(?<![\\p{{L}}\\p{{N}}_.,])(\\d+))?({})(?=\\s*{})", number_form_class(NumberForm::vulgar_fraction),
                  unit_with_power()),
      "measure");

  std::string out(text);
  if (holds_number_form(out, NumberForm::vulgar_fraction)) {
    out = regex::replace_all(vulgar_fraction, out, [](const regex::Match& m) {
            const FractionParts parts = vulgar_fraction_parts(m[2]);
            if (parts.denominator.empty()) return std::string(m[0]);  // ⅟ has no number of its own
            const std::string fraction = fmt::format(" {}/{}", parts.numerator, parts.denominator);
            return m.matched(1) ? fmt::format("{} và{}", m[1], fraction) : fraction;
          }).text;
  }
  if (mark_between_digits(out, {"."})) out = regex::replace_all(thousands_stop, out, "").text;
  if (mark_between_digits(out, {" "})) out = join_blank_thousands(out);
  if (holds_any(out, {"x", "×"})) {
    out = regex::replace_all(product, out, [](const regex::Match& m) {
            return regex::replace_all(times, m[0], " nhân ").text;
          }).text;
  }
  if (holds_any(out, {"-", "–", "—"})) {
    out = regex::replace_all(range, out, [&](const regex::Match& m) {
            return read_stem_number(m[1], reader) + " đến ";
          }).text;
  }
  if (!holds_any(out, {"/"})) return out;
  // Two years of a season, a date or a month of a year stay so whatever follows them: «Mùa
  // giải 2025/26 V.League», «từ 20/11 V.League».
  return regex::replace_all(fraction, out, [&](const regex::Match& m) {
           std::size_t end = m.end();
           while (end < m.subject.size() && m.subject[end] >= '0' && m.subject[end] <= '9') ++end;
           const SlashMeaning meaning = slash_meaning(m.subject, m.begin(), end);
           if (meaning == SlashMeaning::seasons || meaning == SlashMeaning::date) return std::string(m[0]);
           return reader(m[1]) + " phần ";
         }).text;
}

}  // namespace orvane::text
