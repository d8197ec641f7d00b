/*
 * Decodes UTF-8 by hand, one scalar value at a time, through decode and decode_sequence, which
 * every validity check, repair, conversion and count here shares, so ill-formed bytes read the
 * same way everywhere. Normalisation and case mapping go through ICU, with an ASCII path that
 * skips it. Where ICU fails, normalize returns the repaired but unnormalised text. The property
 * tests are thin wrappers over ICU character property lookups.
 */
#include "core/common/unicode.hpp"

#include <unicode/normalizer2.h>
#include <unicode/locid.h>
#include <unicode/bytestream.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>


namespace orvane::unicode {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

// Decodes the sequence that a byte from 0x80 on starts at `pos`. An ill-formed sequence
// yields U+FFFD and consumes its maximal well-formed prefix (at least one byte), the
// replacement practice Unicode recommends.
char32_t decode_sequence(std::string_view text, std::size_t& pos, bool& valid) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length = 0;
  char32_t cp = 0;
  // These bounds apply to the second byte only; every later byte must be 0x80 to 0xBF. For
  // example, lead 0xE0 needs 0xA0 or more, which rejects overlong forms below U+0800.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    // Continuation bytes, 0xC0, 0xC1 and 0xF5 and above start nothing, so exactly one byte is
    // consumed: "\xC0\xAF" gives two U+FFFD.
    ++pos;
    valid = false;
    return replacement_character;
  }
  std::size_t i = pos + 1;
  for (std::size_t k = 1; k < length; ++k, ++i) {
    // A sequence cut off by the end of the text is consumed whole, so "\xE1\xBA" gives a single
    // U+FFFD.
    if (i >= text.size()) {
      pos = i;
      valid = false;
      return replacement_character;
    }
    const unsigned char next = byte(i);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (next < lo || next > hi) {
      // The offending byte is left unconsumed, so it is decoded as the next start. For
      // "\xED\xA0\x80", 0xA0 is above 0x9F, so 0xED is consumed alone, then 0xA0 and 0x80 each
      // fail as lone continuations: three replacements.
      pos = i;
      valid = false;
      return replacement_character;
    }
    // Six payload bits are appended per byte. For Đ, encoded C4 90, cp goes 0x04, then (0x04 << 6)
    // | 0x10 = 0x110.
    cp = (cp << 6) | (next & 0x3F);
  }
  pos = i;
  return cp;
}

// Decodes one scalar value at `pos`; an ASCII byte, most of the text, without a call.
inline char32_t decode(std::string_view text, std::size_t& pos, bool& valid) {
  // Precondition: pos < text.size(); every caller checks this before calling.
  const auto lead = static_cast<unsigned char>(text[pos]);
  // Reset on each call, so a caller may reuse one flag across calls.
  valid = true;
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  return decode_sequence(text, pos, valid);
}

bool is_ascii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

icu::UnicodeString to_icu(std::string_view text) {
  // fromUTF8 turns ill-formed bytes into U+FFFD.
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string from_icu(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// `instance` is the ICU getter for one normalisation form; it reports failure through its status
// argument.
std::string normalize(std::string_view text, const icu::Normalizer2* (*instance)(UErrorCode&)) {
  // Text made only of ASCII is already in every normalisation form, so ICU is skipped.
  if (is_ascii(text)) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = instance(status);
  // Without a normalizer the text is only repaired, not normalised.
  if (U_FAILURE(status)) return repair_utf8(text);
  // The UTF-8 checks below run only on valid text; ill-formed text goes through to_icu, so the
  // output is valid UTF-8 either way.
  if (!is_valid_utf8(text)) {
    // Through UTF-16, where each stray byte has become U+FFFD.
    icu::UnicodeString result = normalizer->normalize(to_icu(text), status);
    return U_FAILURE(status) ? repair_utf8(text) : from_icu(result);
  }
  // Most text is already in the wanted form: checked, and normalised, in UTF-8 directly.
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  // If the check itself fails, status holds an error and the code falls through to full
  // normalisation.
  if (normalizer->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return std::string(text);
  // ICU functions do nothing when handed a failed status, so it must be cleared before the next
  // call.
  status = U_ZERO_ERROR;
  std::string out;
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  normalizer->normalizeUTF8(0, piece, sink, nullptr, status);
  return U_FAILURE(status) ? repair_utf8(text) : out;
}

bool general_category_is(char32_t cp, int32_t category) {
  return u_charType(static_cast<UChar32>(cp)) == category;
}

}  // namespace

// Stops at the first ill-formed sequence instead of scanning the rest.
bool is_valid_utf8(std::string_view text) {
  std::size_t pos = 0;
  bool valid = true;
  while (pos < text.size()) {
    decode(text, pos, valid);
    if (!valid) return false;
  }
  return true;
}

std::string repair_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    bool valid = true;
    const char32_t cp = decode(text, pos, valid);
    // Valid sequences are copied byte for byte; an ill-formed one appends U+FFFD, which decode
    // returned as cp.
    if (valid) {
      out.append(text.substr(start, pos - start));
    } else {
      append_utf8(out, cp);
    }
  }
  return out;
}

std::u32string to_u32(std::string_view text) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count is an upper bound.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(next_code_point(text, pos));
  return out;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t cp : text) append_utf8(out, cp);
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates and values above U+10FFFF become U+FFFD, so the output is always valid. For
  // example, U+1F600 encodes as F0 9F 98 80.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = replacement_character;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

char32_t next_code_point(std::string_view text, std::size_t& pos) {
  // At or past the end, pos does not move, so a loop must test pos itself or it never ends.
  if (pos >= text.size()) return replacement_character;
  bool valid = true;
  return decode(text, pos, valid);
}

// Each ill-formed sequence counts as one value, the same as repair_utf8 turns it into one U+FFFD.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  std::size_t pos = 0;
  bool valid = true;
  while (pos < text.size()) {
    decode(text, pos, valid);
    ++count;
  }
  return count;
}

std::string nfc(std::string_view text) { return normalize(text, &icu::Normalizer2::getNFCInstance); }
std::string nfd(std::string_view text) { return normalize(text, &icu::Normalizer2::getNFDInstance); }
std::string nfkc(std::string_view text) { return normalize(text, &icu::Normalizer2::getNFKCInstance); }

bool has_compatibility_decomposition(char32_t cp) {
  const auto type = u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_DECOMPOSITION_TYPE);
  // Any decomposition type other than none or canonical (font, compat, super, fraction and so on)
  // is one that NFKC applies.
  return type != U_DT_NONE && type != U_DT_CANONICAL;
}

bool is_white_space(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_WHITE_SPACE); }
bool is_alphabetic(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC); }
bool is_uppercase(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_UPPERCASE); }
bool is_lowercase(char32_t cp) { return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_LOWERCASE); }
bool is_decimal_digit(char32_t cp) { return general_category_is(cp, U_DECIMAL_DIGIT_NUMBER); }
bool is_letter_number(char32_t cp) { return general_category_is(cp, U_LETTER_NUMBER); }
bool is_other_number(char32_t cp) { return general_category_is(cp, U_OTHER_NUMBER); }
std::optional<double> numeric_value(char32_t cp) {
  const double value = u_getNumericValue(static_cast<UChar32>(cp));
  if (value == U_NO_NUMERIC_VALUE) return std::nullopt;
  return value;
}
bool is_numeric(char32_t cp) { return is_decimal_digit(cp) || is_letter_number(cp) || is_other_number(cp); }
bool is_alphanumeric(char32_t cp) { return is_alphabetic(cp) || is_numeric(cp); }
unsigned combining_class(char32_t cp) { return u_getCombiningClass(static_cast<UChar32>(cp)); }

bool is_grapheme_extend(char32_t cp) {
  return u_hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_GRAPHEME_EXTEND);
}

unsigned display_width(char32_t cp) {
  const auto code = static_cast<UChar32>(cp);
  switch (u_charType(code)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_CONTROL_CHAR: return 0;
    // Other format characters, such as U+200B, take no column.
    case U_FORMAT_CHAR: return cp == U'\u00AD' ? 1 : 0;  // the soft hyphen shows as a hyphen
    default: break;
  }
  // These Hangul medial vowels and finals are letters, so the switch does not catch them.
  if (cp >= U'\u1160' && cp <= U'\u11FF') return 0;
  const auto width = static_cast<UEastAsianWidth>(u_getIntPropertyValue(code, UCHAR_EAST_ASIAN_WIDTH));
  // Ambiguous, neutral, narrow and halfwidth all count as one column.
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

bool is_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

bool is_printable(char32_t cp) {
  // The space is a space separator, which the switch below rejects, so it is accepted first.
  if (cp == U' ') return true;
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR: return false;
    default: return true;
  }
}

std::string to_lower(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  // Maps with the root locale, and the result may change length. Ill-formed bytes become U+FFFD
  // through to_icu.
  return from_icu(to_icu(text).toLower(icu::Locale::getRoot()));
}

std::string to_upper(std::string_view text) {
  if (is_ascii(text)) return ascii_upper(text);
  return from_icu(to_icu(text).toUpper(icu::Locale::getRoot()));
}

std::u32string to_lower(char32_t cp) {
  // An ASCII code point maps to exactly one ASCII code point.
  if (cp < 0x80) return std::u32string(1, cp >= U'A' && cp <= U'Z' ? cp - U'A' + U'a' : cp);
  std::string one;
  // Goes through the string mapping so that one code point can become several, as with ß to SS.
  append_utf8(one, cp);
  return to_u32(to_lower(one));
}

std::u32string to_upper(char32_t cp) {
  if (cp < 0x80) return std::u32string(1, cp >= U'a' && cp <= U'z' ? cp - U'a' + U'A' : cp);
  std::string one;
  append_utf8(one, cp);
  return to_u32(to_upper(one));
}

std::string ascii_lower(std::string_view text) {
  // Bytes from 0x80 on are left as they are, so multi-byte sequences pass through unchanged.
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace orvane::unicode
