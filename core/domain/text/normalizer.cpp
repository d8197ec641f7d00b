#include "core/domain/text/normalizer.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <ranges>
#include <string>

#include <fmt/format.h>

#include "core/common/regex.hpp"
#include "core/common/unicode.hpp"
#include "core/domain/text/abbreviations.hpp"
#include "core/domain/text/ambiguous_forms.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/clock_times.hpp"
#include "core/domain/text/dates.hpp"
#include "core/domain/text/digit_strings.hpp"
#include "core/domain/text/money_units.hpp"
#include "core/domain/text/number_forms.hpp"
#include "core/domain/text/numbers.hpp"
#include "core/domain/text/oov.hpp"
#include "core/domain/text/overrides.hpp"
#include "core/domain/text/places.hpp"
#include "core/domain/text/plain_numbers.hpp"
#include "core/domain/text/reading_tables.hpp"
#include "core/domain/text/rule_support.hpp"
#include "core/domain/text/sequences.hpp"
#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/syllable.hpp"
#include "core/domain/text/web_addresses.hpp"
#include "core/domain/text/word_memo.hpp"

namespace orvane::text {
namespace {

using regex::Match;
using regex::Regex;

// The rule chain only has work when the text holds an ASCII digit, a STEM trigger, a Greek
// letter or a number form (a superscript, subscript, vulgar fraction or Roman numeral character).
bool passes_rule_gate(std::string_view text) {
  if (holds_ascii_digit(text) || holds_greek_or_number_form(text)) return true;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (STEM_TRIGGERS.find(unicode::next_code_point(text, pos)) != std::u32string_view::npos) return true;
  }
  return false;
}

// ---- the phrase step's gate ---------------------------------------------------------------

// True when the key is surely made of letters (`is_letter`) only, read from its bytes: ASCII
// letters, two-byte characters from U+00C0 on and three-byte ones up to U+1EF9. A key this
// says nothing about is asked of `holds_non_letter`.
bool surely_letters_only(std::string_view key) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(key[i]); };
  const auto continues = [&](std::size_t i) { return i < key.size() && (byte(i) & 0xC0) == 0x80; };
  std::size_t i = 0;
  while (i < key.size()) {
    const unsigned char lead = byte(i);
    if ((lead >= 'a' && lead <= 'z') || (lead >= 'A' && lead <= 'Z')) {
      i += 1;
    } else if (lead >= 0xC3 && lead <= 0xDF && continues(i + 1)) {
      i += 2;
    } else if (lead == 0xE1 && continues(i + 1) && continues(i + 2) &&
               (byte(i + 1) < 0xBB || (byte(i + 1) == 0xBB && byte(i + 2) <= 0xB9))) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

// The lower-cased, cleaned form in which a reading key is searched by the phrase step; none
// for a key that is no phrase or cleans to nothing. A pure function of the key; the forms of
// keys that may be phrases are remembered per thread, as the gate below asks for them on
// every text.
std::optional<std::string_view> phrase_form(const std::string& key) {
  if (surely_letters_only(key)) return std::nullopt;
  thread_local WordMemo<std::optional<std::string>> forms(1 << 14);
  const auto& form = forms.get(key, [](std::string_view text) -> std::optional<std::string> {
    if (!holds_non_letter(text)) return std::nullopt;
    std::string cleaned = clean_text(text);
    if (cleaned.empty()) return std::nullopt;
    return unicode::to_lower(cleaned);
  });
  if (!form) return std::nullopt;
  return std::string_view(*form);
}

// Whether the phrase step can change the text: a phrase key of the readings occurs in it.
bool phrase_key_in(std::string_view text, const TextMap& readings) {
  std::optional<std::string> lower;
  for (const auto& entry : readings) {
    const std::optional<std::string_view> form = phrase_form(entry.first);
    if (!form) continue;
    if (!lower) lower = lower_case(text);
    if (lower->find(*form) != std::string::npos) return true;
  }
  return false;
}

// The rule chain, in order: each family's rules live in a file of their own, and the order
// in which they run is written here once. Steps that only run on a text holding an ASCII
// digit or a STEM trigger.
void read_numbers_and_signs(std::string& text, const TextFrontend& frontend) {
  const Dialect dialect = frontend.dialect;
  if (holds_decimal_digit(text)) {
    mark_english_thousands(text);
    read_time_zone_offsets(text);
    read_clock_ranges(text, dialect);
    read_clock_times_with_h(text, dialect);
    read_minutes_with_p(text, dialect);
    read_minutes_with_prime(text, dialect);
    read_short_quarters(text, dialect);
    // Before the STEM pass, whose thousands separators would join their groups.
    read_digit_strings(text, dialect);
    read_dotted_groups(text, frontend);
    read_number_shorthands(text, dialect);
  }
  if (frontend.read_stem_notation) text = read_stem(text, stem_number_reader(dialect));
  read_number_forms(text, dialect);
  if (holds_decimal_digit(text)) {
    join_thousands(text);
    if (mark_after_digit(text, {"/"})) read_document_numbers(text, dialect);
    read_quarters(text, dialect);
    read_dates(text, dialect);
    read_number_sequences(text, dialect);
    if (mark_after_digit(text, {"/"})) read_slash_numbers(text, dialect);
    read_ordinal_words(text, dialect);
  }
  // An equation may be of letters only: «a + b = c».
  read_clause_signs(text, dialect);
  read_colon_times(text, dialect);
  read_phone_numbers(text);
  read_mail_addresses(text, frontend);
  read_operators(text);
  if (!holds_decimal_digit(text)) return;
  read_currencies(text, dialect);
  read_fractions(text, dialect);
  read_ranges(text, dialect);
  read_percentages(text, dialect);
  read_plain_numbers(text, dialect);
  read_leftover_digits(text, dialect);
}

// ---- words read by the words around them ------------------------------------------------

constexpr std::array<std::string_view, 23> ROMAN_NUMBERED_WORDS = {
    "phần", "chương", "tập", "khóa", "khoá", "thế kỷ", "thế kỉ", "quý", "quí", "loại", "đại hội", "vùng", "độ", "cấp",
    "bậc", "hạng", "kỳ", "kì", "giai đoạn", "đợt", "phụ lục", "mục", "khu vực"};

// Whether one of the capitals stands alone as a word: after a blank or at the start, and
// before neither a letter nor a digit.
bool holds_lone_capital(std::string_view text, std::string_view capitals) {
  // Byte by byte: a search for any of several characters costs a search per byte.
  for (std::size_t at = 0; at < text.size(); ++at) {
    if ((at > 0 && text[at - 1] != ' ') || capitals.find(text[at]) == std::string_view::npos) continue;
    if (at + 1 == text.size()) return true;
    const auto next = static_cast<unsigned char>(text[at + 1]);
    if (next < 0x80 && !std::isalnum(next)) return true;
  }
  return false;
}

// A lone I, V or X after a word that numbers its parts, its levels or its periods is a Roman
// numeral: «Tập V» is "tập năm", «Khóa X» "khóa mười", «béo phì cấp độ I» "cấp độ một", «học
// kỳ I», «giai đoạn I», «Phụ lục I». Elsewhere it stays a letter («Nhóm máu A», «size X», «I
// love you»).
void read_lone_roman_numerals(std::string& text, Dialect dialect) {
  if (!holds_lone_capital(text, "IVX")) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_])([IVX])(?![\p{L}\p{N}_/-]))");
  rewrite(text, pattern, [dialect](const Match& match) {
    if (!follows_phrase(match.subject, match.begin(), ROMAN_NUMBERED_WORDS)) return std::string(match[0]);
    const std::int64_t value = match[1] == "I" ? 1 : match[1] == "V" ? 5 : 10;
    return read_signed_integer(value, dialect);
  });
}

// Hyphenated parts that a reading table knows once joined are that word: «wi-fi» is wifi.
void join_hyphenated_words(std::string& text, const TextFrontend& frontend) {
  if (!mark_between_letters(text, '-')) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_-])\p{L}+(?:-\p{L}+)+(?![\p{L}\p{N}_-]))");
  rewrite(text, pattern, [&frontend](const Match& match) {
    std::string joined(match[0]);
    std::erase(joined, '-');
    return has_table_reading(joined, frontend) ? joined : std::string(match[0]);
  });
}

// Titles joined by dots: «Th.S» is the title ThS, «GS.TS» and «TS.BS» two titles each.
// Only titles of the acronym table are split, so «file.zip» keeps its dot.
void split_dotted_titles(std::string& text) {
  if (!mark_between_letters(text, '.')) return;
  static const Regex& pattern = rule(R"((?<![\p{L}\p{N}_.])\p{L}+(?:\.\p{L}+)+(?![\p{L}\p{N}_]|\.\p{L}))");
  rewrite(text, pattern, [](const Match& match) {
    std::string joined;
    std::string apart;
    bool all_titles = true;
    for (const auto part : std::views::split(match[0], '.')) {
      const std::string_view title(part.begin(), part.end());
      joined += title;
      apart += apart.empty() ? "" : " ";
      apart += title;
      all_titles = all_titles && lookup_acronym_reading(title).has_value();
    }
    if (lookup_acronym_reading(joined)) return joined;
    return all_titles ? apart : std::string(match[0]);
  });
}

// Rules that need no digit: they run on every text, each behind its own cheap test.
void read_words_in_context(std::string& text, const TextFrontend& frontend) {
  if (frontend.read_roman_numerals) read_lone_roman_numerals(text, frontend.dialect);
  read_place_names(text);
  join_hyphenated_words(text, frontend);
  split_dotted_titles(text);
  drop_abbreviation_stops(text);
  read_units_after_per_words(text);
  read_chat_abbreviations(text);
}

// A trip's days and nights: «tour 3N2Đ» is "ba ngày hai đêm", its nights as many as its days or
// one fewer, N and Đ both capitals or both small.
std::optional<std::string> read_days_and_nights(std::string_view word, Dialect dialect) {
  const std::size_t letter = word.find_first_of("Nn");
  if (letter == 0 || letter == std::string_view::npos || letter > 2 || !word.ends_with(word[letter] == 'N' ? "Đ" : "đ")) {
    return std::nullopt;
  }
  const std::string_view days = word.substr(0, letter);
  const std::string_view nights = word.substr(letter + 1, word.size() - letter - 1 - std::string_view("Đ").size());
  const auto day_count = parse_u32(days);
  const auto night_count = parse_u32(nights);
  if (!day_count || !night_count || nights.size() > 2 || *night_count == 0 ||
      (*night_count != *day_count && *night_count + 1 != *day_count)) {
    return std::nullopt;
  }
  return fmt::format("{} ngày {} đêm", read_integer(days, dialect), read_integer(nights, dialect));
}

// Whether the letters are capitals, two or more: the series a model's number ends with.
bool is_model_series(std::string_view letters) {
  return letters.size() >= 2 && std::ranges::all_of(letters, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The word text[start, end) that glues letters and digits together ("16GB", "QL1A", "PM2.5"),
// read piece by piece where each piece stands, the pieces set apart by blanks: every digit is
// spoken and no reading fuses with a number. A "." or "," between two digits is a decimal
// mark. Digits that `digit_run_kind` finds a code, inside letters or in a word after a code's
// word («FT24123ABC», «mã đơn DH1029», «đơn hàng 2409ABC123»), are said one by one. In a model's name
// (`model`: the word goes on a name after a hyphen, «Su-27MK», or begins with letters,
// «A320NEO»), the capitals after its number are its series, never an abbreviation of the
// tables («MK» is no "mật khẩu").
std::string read_glued_word(std::string_view text, std::size_t start, std::size_t end, const TextFrontend& frontend,
                            bool model) {
  const std::string_view word = text.substr(start, end - start);
  // A name the acronym table knows, in any case: «CMT8» is the street "cách mạng tháng tám".
  if (auto reading = lookup_acronym_reading(unicode::ascii_upper(word))) return std::move(*reading);
  if (auto reading = read_days_and_nights(word, frontend.dialect)) return std::move(*reading);
  std::string out;
  std::size_t pos = 0;
  model = model || !is_ascii_digit(word[0]);
  while (pos < word.size()) {
    const std::size_t piece_start = pos;
    const bool number = is_ascii_digit(word[pos]);
    // Within the word a mark always stands between two digits.
    while (pos < word.size() && (is_ascii_digit(word[pos]) || word[pos] == '.' || word[pos] == ',') == number) ++pos;
    const std::string_view piece = word.substr(piece_start, pos - piece_start);
    if (!out.empty()) out += ' ';
    if (!number && model && piece_start > 0 && is_model_series(piece)) {
      out += read_model_series(piece, frontend);
    } else if (!number) {
      out += read_glued_letters(piece, frontend);
    } else if (piece.find_first_of(".,") != std::string_view::npos) {
      out += read_decimal(piece, frontend.dialect);
    } else if (digit_run_kind(text, start + piece_start, start + pos) == DigitRun::code) {
      out += join_digit_words(piece);
    } else {
      out += read_digit_run(piece, frontend.dialect);
    }
  }
  return out;
}

// The token pass: every word of letters is read by `read_word`; a word that glues letters and
// ASCII digits together is read piece by piece; everything else is copied as it stands.
std::string read_letter_runs(std::string_view text, const TextFrontend& frontend) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  std::size_t copied = 0;  // the text before this is in `out`
  std::string_view previous_word;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    bool letters = false;
    bool digits = false;
    std::size_t next = pos;
    while (pos < text.size()) {
      next = pos;
      const auto byte = static_cast<unsigned char>(text[pos]);
      const char32_t cp = byte < 0x80 ? (++next, char32_t{byte}) : unicode::next_code_point(text, next);
      // × and ÷ lie in the range of letters but are signs: «euro×» is the word euro.
      if (is_letter(cp) && cp != U'×' && cp != U'÷') {
        letters = true;
      } else if (is_ascii_digit(text[pos])) {
        digits = true;
      } else if (!(digits && (cp == '.' || cp == ',') && is_ascii_digit(text[pos - 1]) && next < text.size() &&
                   is_ascii_digit(text[next]))) {
        break;
      }
      pos = next;
    }
    if (pos == start) {
      pos = next;  // a character outside every word
      continue;
    }
    if (!letters) continue;  // digits the rules left: as they stand
    out += text.substr(copied, start - copied);
    copied = pos;
    const std::string_view word = text.substr(start, pos - start);
    if (!digits) {
      // A word written twice is said twice («HOT HOT»): what was said right before is its own.
      const std::string_view before = word == previous_word ? std::string_view() : std::string_view(out);
      previous_word = word;
      out += read_word(word, frontend, before);
      continue;
    }
    // Set apart from a word character beside it (a digit of another script, "_").
    if (start > 0 && is_word_character(code_point_before(text, start))) out += ' ';
    const bool after_name = start > 1 && text[start - 1] == '-' && letter_byte_at(text, start - 2);
    out += read_glued_word(text, start, pos, frontend, after_name);
    if (std::size_t after = pos; pos < text.size() && is_word_character(unicode::next_code_point(text, after))) {
      out += ' ';
    }
  }
  out += text.substr(copied);
  return out;
}

}  // namespace

std::string keep_ascii_digits(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
  }
  return out;
}

std::string read_word_runs(std::string_view text, const TextFrontend& frontend) {
  return read_letter_runs(text, frontend);
}

std::string normalize_text(std::string_view input, Dialect dialect, const TextFrontend* frontend) {
  TextFrontend defaults;
  if (frontend == nullptr) {
    defaults.dialect = dialect;
    frontend = &defaults;
  }
  std::string text = clean_text(input);
  // Before the phrases and numbers, which would read an address's parts as text.
  read_web_addresses(text, *frontend);
  if (phrase_key_in(text, frontend->readings)) text = apply_phrase_overrides(text, frontend->readings);
  // Before the numbers: the number after «P.» is no number after a full stop.
  read_place_abbreviations(text);
  // Before the operator «&» reads "và" between any two words, and «T7» is a number.
  read_abbreviations_before_numbers(text);
  if (passes_rule_gate(text)) read_numbers_and_signs(text, *frontend);
  read_words_in_context(text, *frontend);
  return collapse_whitespace(read_letter_runs(text, *frontend));
}

}  // namespace orvane::text
