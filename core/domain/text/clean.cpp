#include "core/domain/text/clean.hpp"

#include <algorithm>

#include "core/common/unicode.hpp"
#include "core/domain/text/number_forms.hpp"

namespace orvane::text {

namespace {

// Whether the character is a compatibility character to fold: not a number form (the
// readings read those as they stand), nor ™ or ℠, which nobody says. The letters of
// Vietnamese (Latin-1 and Latin Extended-A up to ı, ơ and ư, Latin Extended Additional) have
// no compatibility form and are answered without a property lookup.
bool folds(char32_t cp) {
  if (cp < 0xA0 || (cp >= 0xC0 && cp <= 0x131) || (cp >= 0x1A0 && cp <= 0x1B0) || (cp >= 0x1EA0 && cp <= 0x1EF9)) {
    return false;
  }
  return number_form(cp) == NumberForm::none && cp != U'™' && cp != U'℠' &&
         unicode::has_compatibility_decomposition(cp);
}

constexpr bool is_subscript_digit(char32_t cp) { return cp >= 0x2080 && cp <= 0x2089; }

// Whether the character may stand in a chemical formula: ASCII letters and digits, brackets,
// subscript digits.
constexpr bool is_formula_character(char32_t cp) {
  return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9') || cp == '(' ||
         cp == ')' || is_subscript_digit(cp);
}

// The NFC text with every character that `folds` in its NFKC form, and the subscript digits
// of a word that begins with a capital (a formula: «H₂O», «CO₂», «C₆H₁₂O₆») made digits, so
// that the phrase table and the formula reader read it as they read H2O and CO2.
std::string fold_compatibility_characters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Within a word of formula characters whose first letter is a capital («(NH₄)₂SO₄»).
  bool in_formula = false;
  bool letter_seen = false;
  char32_t before = U' ';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = unicode::next_code_point(text, pos);
    const std::string_view written = text.substr(start, pos - start);
    if (!is_formula_character(before)) letter_seen = false;
    if (!letter_seen && cp != '(') {
      in_formula = cp >= 'A' && cp <= 'Z';
      letter_seen = true;
    }
    in_formula = in_formula && is_formula_character(cp);
    before = cp;
    if (in_formula && is_subscript_digit(cp)) {
      out += static_cast<char>('0' + (cp - 0x2080));
    } else if (!folds(cp)) {
      out += written;
    } else if (unicode::is_other_number(cp)) {
      // A circled or bracketed number stands alone: ①② are one and two, not twelve.
      out += ' ' + unicode::nfkc(written) + ' ';
    } else {
      out += unicode::nfkc(written);
    }
  }
  // A folded letter may compose with a mark after it.
  return unicode::nfc(out);
}

}  // namespace

std::string clean_text(std::string_view text) {
  std::string composed = unicode::nfc(text);
  std::string out;
  out.reserve(composed.size());
  bool blank_pending = false;
  bool folded = false;
  std::size_t pos = 0;
  while (pos < composed.size()) {
    const char32_t cp = unicode::next_code_point(composed, pos);
    if (cp >= 0xA0 && !folded && (folds(cp) || is_subscript_digit(cp))) {
      // Seldom: the whole text folded once, and read again from its start.
      composed = fold_compatibility_characters(composed);
      folded = true;
      out.clear();
      blank_pending = false;
      pos = 0;
      continue;
    }
    // A zero-width space breaks words as a blank does; the other invisible characters (a soft
    // hyphen, joiners, a byte order mark) are dropped, so none of them parts a stop from the
    // word after it or reaches a subtitle.
    if (unicode::is_white_space(cp) || cp == U'\u200B') {
      blank_pending = !out.empty();
      continue;
    }
    if (cp >= U'\u00AD' && (cp == U'\u00AD' || cp == U'\u200C' || cp == U'\u200D' || cp == U'\u2060' || cp == U'\uFEFF')) continue;
    if (blank_pending) {
      out.push_back(' ');
      blank_pending = false;
    }
    switch (cp) {
      case U'\u2026': out += "..."; break;
      case U'\u201C':
      case U'\u201D': out.push_back('"'); break;
      case U'\u2018':
      case U'\u2019': out.push_back('\''); break;
      default: unicode::append_utf8(out, cp);
    }
  }
  return out;
}

char32_t code_point_before(std::string_view text, std::size_t end) {
  std::size_t start = end - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return unicode::next_code_point(text, start);
}

bool next_is_whitespace(std::string_view text, std::size_t& pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    ++pos;
    return byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
  }
  return unicode::is_white_space(unicode::next_code_point(text, pos));
}

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank_pending = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    if (next_is_whitespace(text, pos)) {
      blank_pending = !out.empty();
      continue;
    }
    if (blank_pending) {
      out += ' ';
      blank_pending = false;
    }
    out.append(text.substr(start, pos - start));
  }
  return out;
}

std::string_view strip_whitespace(std::string_view text) {
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    if (!next_is_whitespace(text, pos)) {
      begin = std::min(begin, start);
      end = pos;
    }
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace orvane::text
