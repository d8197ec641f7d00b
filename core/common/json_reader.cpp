/*
 * Reads JSON one value at a time as the caller asks for it, from either a fixed text or a Source
 * that yields pieces, without building a tree. Every read works on text_ at pos_. With a Source,
 * text_ views window_, and more() refills window_, drops the consumed prefix and folds the lost
 * lines and columns into dropped_lines_ and dropped_column_, so position_error still reports true
 * positions. Errors are messages with " at line L column C" appended. Compound values are walked
 * in a fixed order: begin_compound or begin_record, then next_member with read_key or
 * next_element, a read per value, and end_compound, with depth_ counting open levels. skip_value
 * discards a value, and finish checks that only whitespace remains.
 */
#include "core/common/json_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/common/debug_format.hpp"

namespace orvane::json {

namespace {

// Nesting of known structure: the 128th open array or object is refused.
constexpr std::size_t MAX_DEPTH = 128;

// Syntax messages. Each is reported with the position suffix, which is the shape is_syntax_error
// looks for.
constexpr std::string_view EOF_VALUE = "EOF while parsing a value";
constexpr std::string_view EOF_LIST = "EOF while parsing a list";
constexpr std::string_view EOF_OBJECT = "EOF while parsing an object";
constexpr std::string_view EOF_STRING = "EOF while parsing a string";
constexpr std::string_view EXPECTED_COLON = "expected `:`";
constexpr std::string_view EXPECTED_LIST_COMMA = "expected `,` or `]`";
constexpr std::string_view EXPECTED_OBJECT_COMMA = "expected `,` or `}`";
constexpr std::string_view EXPECTED_IDENT = "expected ident";
constexpr std::string_view EXPECTED_VALUE = "expected value";
constexpr std::string_view INVALID_ESCAPE = "invalid escape";
constexpr std::string_view INVALID_NUMBER = "invalid number";
constexpr std::string_view NUMBER_OUT_OF_RANGE = "number out of range";
constexpr std::string_view INVALID_CODE_POINT = "invalid unicode code point";
constexpr std::string_view CONTROL_CHARACTER = "control character (\\u0000-\\u001F) found while parsing a string";
constexpr std::string_view KEY_MUST_BE_STRING = "key must be a string";
constexpr std::string_view LONE_SURROGATE = "lone leading surrogate in hex escape";
constexpr std::string_view END_OF_HEX_ESCAPE = "unexpected end of hex escape";
constexpr std::string_view TRAILING_COMMA = "trailing comma";
constexpr std::string_view TRAILING_CHARACTERS = "trailing characters";
constexpr std::string_view RECURSION_LIMIT = "recursion limit exceeded";

// Holds every constant above, so messages built with fmt ("invalid type: ...", "unknown variant
// ...") are never taken for syntax errors.
constexpr std::string_view SYNTAX_MESSAGES[] = {
    EOF_VALUE,          EOF_LIST,           EOF_OBJECT,       EOF_STRING,          EXPECTED_COLON,
    EXPECTED_LIST_COMMA, EXPECTED_OBJECT_COMMA, EXPECTED_IDENT, EXPECTED_VALUE,     INVALID_ESCAPE,
    INVALID_NUMBER,     NUMBER_OUT_OF_RANGE, INVALID_CODE_POINT, CONTROL_CHARACTER, KEY_MUST_BE_STRING,
    LONE_SURROGATE,     END_OF_HEX_ESCAPE,  TRAILING_COMMA,   TRAILING_CHARACTERS, RECURSION_LIMIT,
};

// Takes an int so the -1 that peeks return at the end of text is simply not a digit.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// -1 marks a byte that is not a hex digit; hex_escape relies on that.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when ill-formed.
std::size_t utf8_sequence_length(std::string_view bytes) {
  // The view must be non-empty. scan_string calls this only while a byte remains at pos_.
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  std::size_t length;
  // Bounds for the second byte. They narrow for E0 and F0 (overlong forms), ED (surrogates
  // U+D800–U+DFFF) and F4 (above U+10FFFF). Example: ED A0 80 would encode U+D800, and A0 > 9F
  // rejects it.
  unsigned char low = 0x80, high = 0xBF;
  // C0 and C1 are left out because they could only give overlong two-byte forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) low = 0xA0;
    if (b0 == 0xED) high = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) low = 0x90;
    if (b0 == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the view counts as ill-formed.
  if (bytes.size() < length) return 0;
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  if (b1 < low || b1 > high) return 0;
  // Bytes after the second must be plain continuation bytes, 80–BF.
  for (std::size_t i = 2; i < length; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80 || b > 0xBF) return 0;
  }
  return length;
}

// Callers pass at most U+10FFFF. Example: U+00E9 gives 0xC0|3 = C3, then 0x80|0x29 = A9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A float as the messages show it: the shortest round-trip digits written out in full
// decimal notation, with ".0" added when there is no fraction ("floating point `1.0`").
std::string display_float(double value) {
  char buffer[64];
  // Scientific format with no precision gives the shortest digits that round-trip, e.g. 100.0 as
  // "1e+02" and 0.001 as "1e-03".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  int exponent = 0;
  // from_chars rejects a leading '+', so it is stepped over. A '-' is parsed as part of the
  // exponent.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  // digits = d1 d2 ... dn, value = 0.d1...dn * 10^(exponent + 1)
  const int point = exponent + 1;
  // Example: "1e-03" gives digits "1" and point -2, so two zeros are inserted, giving "0.001".
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    out += digits;
    out.append(static_cast<std::size_t>(point) - digits.size(), '0');
    out += ".0";
  } else {
    out += digits.substr(0, static_cast<std::size_t>(point));
    out += '.';
    out += digits.substr(static_cast<std::size_t>(point));
  }
  return out;
}

}  // namespace

// A number as the reader met it: a non-negative integer, a negative one, or a float.
struct Reader::Number {
  // Only the field matching kind is set. A skipped number comes back as the default, an unsigned
  // zero.
  enum class Kind { unsigned_integer, signed_integer, floating } kind = Kind::unsigned_integer;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  // The value as a type message shows it ("integer `5`", "floating point `1.5`").
  std::string unexpected() const {
    switch (kind) {
      case Kind::unsigned_integer: return fmt::format("integer `{}`", u);
      case Kind::signed_integer: return fmt::format("integer `{}`", i);
      case Kind::floating: break;
    }
    return fmt::format("floating point `{}`", display_float(f));
  }
};

// A syntax message must be followed at once by the " at line " that position_error appends. A
// message that merely begins with one, or a source failure's own text, does not match.
bool is_syntax_error(const Error& error) {
  const std::string_view message = error.message;
  return std::ranges::any_of(SYNTAX_MESSAGES, [&](std::string_view syntax) {
    return message.starts_with(syntax) && message.substr(syntax.size()).starts_with(" at line ");
  });
}

// text_ only views the caller's text, which must outlive the reader. No source is set, so more()
// never pulls.
Reader::Reader(std::string_view text) : text_(text) {}

// text_ starts empty, so the first peek pulls from the source.
Reader::Reader(Source source) : source_(std::move(source)) {}

// Line is 1 plus the dropped newlines plus the newlines before index. Column is the bytes from the
// last newline to index. On the window's first line it also counts the bytes already dropped from
// that line. Example: dropped_column_ 5 and index 3 with no newline gives column 8.
Error Reader::position_error(std::size_t index, std::string_view message) const {
  const std::string_view before = text_.substr(0, index);
  const auto newline = before.rfind('\n');
  const std::size_t line_start = newline == std::string_view::npos ? 0 : newline + 1;
  const auto line = 1 + dropped_lines_ +
                    static_cast<std::size_t>(std::count(
                        before.begin(), before.begin() + static_cast<std::ptrdiff_t>(line_start), '\n'));
  const std::size_t column = newline == std::string_view::npos ? dropped_column_ + index : index - line_start;
  // Once the source has failed, whatever stopped the reading is that failure.
  if (source_failure_) message = *source_failure_;
  return Error{fmt::format("{} at line {} column {}", message, line, column), {}};
}

// Returns whether count bytes lie at pos_. Refilling erases the consumed prefix and resets pos_ to
// 0, so any offset or view into text_ taken before the call is stale afterwards.
bool Reader::more(std::size_t count) {
  if (text_.size() - pos_ >= count) return true;
  if (!source_ || source_ended_ || source_failure_) return false;
  const std::string_view dropped = text_.substr(0, pos_);
  if (const auto newline = dropped.rfind('\n'); newline != std::string_view::npos) {
    // Example: dropping "ab\ncd" adds one line and sets the column to 5 - 2 - 1 = 2, the bytes of
    // "cd".
    dropped_lines_ += static_cast<std::size_t>(std::count(dropped.begin(), dropped.end(), '\n'));
    dropped_column_ = dropped.size() - newline - 1;
  } else {
    // No newline was dropped, so the current line just grew longer.
    dropped_column_ += dropped.size();
  }
  window_.erase(0, pos_);
  pos_ = 0;
  // Pieces are appended until count bytes are held. An empty piece marks the end for good. A
  // failed piece is kept as the message that every later error reports.
  while (window_.size() < count) {
    auto piece = source_();
    if (!piece) {
      source_failure_ = piece.error().text();
      break;
    }
    if (piece->empty()) {
      source_ended_ = true;
      break;
    }
    window_.append(*piece);
  }
  // Rebuilt after erasing and appending, since window_ may have moved its storage.
  text_ = window_;
  return text_.size() >= count;
}

// Pulls until the byte after the number-like run is present, so the whole token sits in text_ at
// once. parse_number can then index it and hand it to from_chars without more() dropping its
// start.
void Reader::prefetch_number() {
  if (!source_) return;
  auto in_number = [](char c) { return is_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; };
  // The work is in the condition. It stops at the first byte outside the set or when the source
  // has no more.
  for (std::size_t ahead = 0; more(ahead + 1) && in_number(text_[pos_ + ahead]); ++ahead) {
  }
}

Error Reader::error(std::string_view message) const { return position_error(pos_, message); }

// Points one byte past pos_, clamped to the text's end: the byte that was peeked and rejected.
Error Reader::peek_error(std::string_view message) const {
  return position_error(std::min(text_.size(), pos_ + 1), message);
}

// Whitespace is consumed, but the returned byte is not. Bytes come back as 0–255, and -1 means the
// end or a failed source.
int Reader::peek_non_space() {
  while (more(1)) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return static_cast<unsigned char>(c);
    ++pos_;
  }
  return -1;
}

// The caller has consumed the first letter. A mismatching byte is consumed as well, so the error
// points just after it.
Result<void> Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (!more(1)) return std::unexpected(error(EOF_VALUE));
    if (text_[pos_++] != expected) return std::unexpected(error(EXPECTED_IDENT));
  }
  return {};
}

Result<std::uint16_t> Reader::hex_escape() {
  // Moving to the end makes the EOF_STRING position the end of the text.
  if (!more(4)) {
    pos_ = text_.size();
    return std::unexpected(error(EOF_STRING));
  }
  unsigned value = 0;
  bool valid = true;
  // All four bytes are read even when one is bad, and pos_ then passes them all, so INVALID_ESCAPE
  // points after the escape. Example: "00e9" gives 0xE9.
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(text_[pos_ + static_cast<std::size_t>(i)]);
    valid = valid && digit >= 0;
    value = value * 16 + static_cast<unsigned>(std::max(digit, 0));
  }
  pos_ += 4;
  if (!valid) return std::unexpected(error(INVALID_ESCAPE));
  return static_cast<std::uint16_t>(value);
}

// After the backslash. `out` null: the string is skipped, escapes are checked for form only.
Result<void> Reader::parse_escape(std::string* out) {
  if (!more(1)) return std::unexpected(error(EOF_STRING));
  const char c = text_[pos_++];
  char plain;
  switch (c) {
    case '"': plain = '"'; break;
    case '\\': plain = '\\'; break;
    case '/': plain = '/'; break;
    case 'b': plain = '\b'; break;
    case 'f': plain = '\f'; break;
    case 'n': plain = '\n'; break;
    case 'r': plain = '\r'; break;
    case 't': plain = '\t'; break;
    case 'u': {
      auto unit = hex_escape();
      if (!unit) return std::unexpected(std::move(unit.error()));
      // When skipping, only the four hex digits are checked. Surrogate pairing is not.
      if (!out) return {};
      std::uint32_t n = *unit;
      // A trailing surrogate with no leading one before it.
      if (n >= 0xDC00 && n <= 0xDFFF) return std::unexpected(error(LONE_SURROGATE));
      if (n < 0xD800 || n > 0xDBFF) {
        append_utf8(*out, n);
        return {};
      }
      // A leading surrogate needs "\u" and a trailing one.
      for (char expected : {'\\', 'u'}) {
        if (!more(1)) return std::unexpected(error(EOF_STRING));
        if (text_[pos_++] != expected) return std::unexpected(error(END_OF_HEX_ESCAPE));
      }
      auto trail = hex_escape();
      if (!trail) return std::unexpected(std::move(trail.error()));
      if (*trail < 0xDC00 || *trail > 0xDFFF) return std::unexpected(error(LONE_SURROGATE));
      // Example: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
      append_utf8(*out, 0x10000 + ((n - 0xD800) << 10) + (*trail - 0xDC00u));
      return {};
    }
    default: return std::unexpected(error(INVALID_ESCAPE));
  }
  if (out) *out += plain;
  return {};
}

// Starts just after the opening quote. Runs of plain bytes are appended in one piece from start to
// pos_. start is moved past each escape, and pull resets it after every refill.
Result<void> Reader::scan_string(std::string* out) {
  bool ill_formed = false;
  std::size_t start = pos_;
  // A stream drops what it has consumed when it pulls more: keep the scanned text first.
  auto pull = [&](std::size_t count) {
    if (text_.size() - pos_ >= count) return true;
    if (out) out->append(text_.substr(start, pos_ - start));
    const bool pulled = more(count);
    start = pos_;
    return pulled;
  };
  while (true) {
    while (pull(1)) {
      const auto c = static_cast<unsigned char>(text_[pos_]);
      // Stops at a quote, a backslash or a control byte. Bytes of 0x80 and above go through the
      // UTF-8 check.
      if (c == '"' || c == '\\' || c < 0x20) break;
      if (c < 0x80) {
        ++pos_;
        continue;
      }
      // The result is ignored. A sequence still cut short after this fails the length check below.
      pull(4);  // a sequence is at most four bytes; fewer near the end
      const std::size_t length = utf8_sequence_length(text_.substr(pos_));
      if (length == 0) {
        // A bad byte does not stop the scan. The error is raised once the closing quote is passed,
        // so it points after the string, and the bytes are still copied into out.
        ill_formed = true;
        ++pos_;
      } else {
        pos_ += length;
      }
    }
    // pull(1) failed: the text ended inside the string.
    if (pos_ >= text_.size()) return std::unexpected(error(EOF_STRING));
    const char c = text_[pos_];
    if (c == '"') {
      if (out) out->append(text_.substr(start, pos_ - start));
      ++pos_;
      if (ill_formed) return std::unexpected(error(INVALID_CODE_POINT));
      return {};
    }
    if (c == '\\') {
      if (out) out->append(text_.substr(start, pos_ - start));
      ++pos_;
      // Escape errors end the scan. Otherwise a new run begins after the escape.
      if (auto escape = parse_escape(out); !escape) return escape;
      start = pos_;
      continue;
    }
    // A control character: a string being read stands after it, a skipped one before it.
    if (out) ++pos_;
    return std::unexpected(error(CONTROL_CHARACTER));
  }
}

// At the number's first character ('-' or a digit). `store` false: the number is skipped
// (its form is checked, not its range).
Result<Reader::Number> Reader::parse_number(bool store, bool far_is_infinite) {
  // Must come before token_start is taken, since later more() calls could otherwise drop the
  // token's start.
  prefetch_number();
  const std::size_t token_start = pos_;
  const bool negative = text_[pos_] == '-';
  if (negative) ++pos_;
  auto peek = [&]() -> int { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1; };
  const int first = peek();
  // A '-' is the last byte. Storing reads this as an unfinished value, skipping as a bad number.
  if (first < 0) return std::unexpected(error(store ? EOF_VALUE : INVALID_NUMBER));
  ++pos_;
  Number number;
  std::uint64_t significand = 0;
  bool overflow = false;
  if (first == '0') {
    // A leading zero may not be followed by another digit, e.g. "01".
    if (is_digit(peek())) return std::unexpected(peek_error(INVALID_NUMBER));
  } else if (is_digit(first)) {
    significand = static_cast<std::uint64_t>(first - '0');
    while (is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      // Once significand * 10 + digit would pass UINT64_MAX, digits are still consumed, and the
      // number is re-read as a float. Example: 18446744073709551616 becomes about
      // 1.8446744073709552e19.
      if (!overflow && significand > (UINT64_MAX - digit) / 10) overflow = true;
      if (!overflow) significand = significand * 10 + digit;
      ++pos_;
    }
  } else {
    return std::unexpected(error(INVALID_NUMBER));
  }
  bool is_float = overflow;
  const std::size_t int_digits_end = pos_;
  if (peek() == '.') {
    is_float = true;
    ++pos_;
    const std::size_t digits_start = pos_;
    while (is_digit(peek())) ++pos_;
    if (pos_ == digits_start) {
      // "1." followed by the end of text is an unfinished value when storing. Any other byte makes
      // it a bad number.
      return std::unexpected(peek_error(peek() < 0 && store ? EOF_VALUE : INVALID_NUMBER));
    }
  }
  std::size_t exponent_start = 0;
  if (peek() == 'e' || peek() == 'E') {
    is_float = true;
    ++pos_;
    if (peek() == '+' || peek() == '-') ++pos_;
    exponent_start = pos_;
    // An exponent needs at least one digit after its optional sign, e.g. "1e+" fails.
    if (peek() < 0) return std::unexpected(error(store ? EOF_VALUE : INVALID_NUMBER));
    if (!is_digit(text_[pos_++])) return std::unexpected(error(INVALID_NUMBER));
    while (is_digit(peek())) ++pos_;
  }
  // Skipping checks form only: no range, no conversion.
  if (!store) return number;
  if (!is_float) {
    if (!negative) {
      number.u = significand;
      return number;
    }
    // -0 and values below i64's minimum become floats, as the serde-style reader does.
    if (significand != 0 && significand <= static_cast<std::uint64_t>(INT64_MAX) + 1) {
      number.kind = Number::Kind::signed_integer;
      // Negating in unsigned arithmetic keeps 2^63 exact. Example: "-9223372036854775808" wraps to
      // 2^63, which converts to INT64_MIN.
      number.i = static_cast<std::int64_t>(0 - significand);
      return number;
    }
  }
  number.kind = Number::Kind::floating;
  const char* begin = text_.data() + token_start;
  const char* end = text_.data() + pos_;
  // The range starts at token_start, so from_chars parses the '-' too. The whole token has to be
  // consumed, or the number is rejected below.
  auto [parsed_end, ec] = std::from_chars(begin, end, number.f);
  if (ec == std::errc::result_out_of_range) {
    // Too large is an error, or the infinity where one is asked for; too small is zero. The decimal magnitude tells which: the
    // digits before the point, or minus the zeros after it, plus the exponent. Both parts
    // are bounded, so their sum cannot overflow however many digits the exponent has.
    constexpr long long FAR_EXPONENT = INT64_MAX / 4;
    long long scale = 0;
    // The integer digits without the sign.
    const std::string_view integer = text_.substr(token_start + (negative ? 1 : 0), int_digits_end - token_start - (negative ? 1 : 0));
    if (integer != "0") {
      scale = static_cast<long long>(integer.size());
    } else if (text_[int_digits_end] == '.') {
      std::size_t i = int_digits_end + 1;
      while (i < text_.size() && text_[i] == '0') ++i;
      scale = -static_cast<long long>(i - int_digits_end - 1);
    }
    if (exponent_start != 0) {
      long long exponent = 0;
      auto [_, exponent_ec] = std::from_chars(text_.data() + exponent_start, end, exponent);
      // A huge exponent is capped, so adding it to a scale bounded by the text size stays in
      // range.
      if (exponent_ec == std::errc::result_out_of_range || exponent > FAR_EXPONENT) exponent = FAR_EXPONENT;
      // The byte before the digits is '-', '+', 'e' or 'E', and only '-' negates. Example:
      // "12e400" gives 2 + 400 = 402 > 0, so it is out of range.
      scale += text_[exponent_start - 1] == '-' ? -exponent : exponent;
    }
    if (scale > 0 && !far_is_infinite) return std::unexpected(error(NUMBER_OUT_OF_RANGE));
    const double magnitude = scale > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    number.f = negative ? -magnitude : magnitude;
  } else if (ec != std::errc() || parsed_end != end) {
    return std::unexpected(error(INVALID_NUMBER));
  }
  return number;
}

// Consumes the offending value to describe it. Brackets are not consumed. An error inside that
// value is returned instead of the type message. The message points at pos_ after what was
// consumed.
Error Reader::invalid_type(std::string_view expected) {
  const int c = peek_non_space();
  std::string found;
  switch (c) {
    case 'n':
      ++pos_;
      if (auto ident = parse_ident("ull"); !ident) return std::move(ident.error());
      found = "null";
      break;
    case 't':
      ++pos_;
      if (auto ident = parse_ident("rue"); !ident) return std::move(ident.error());
      found = "boolean `true`";
      break;
    case 'f':
      ++pos_;
      if (auto ident = parse_ident("alse"); !ident) return std::move(ident.error());
      found = "boolean `false`";
      break;
    case '"': {
      ++pos_;
      std::string text;
      if (auto scanned = scan_string(&text); !scanned) return std::move(scanned.error());
      found = "string " + debug_quote(text);
      break;
    }
    case '[': found = "sequence"; break;
    case '{': found = "map"; break;
    default: {
      if (c != '-' && !is_digit(c)) return peek_error(EXPECTED_VALUE);
      auto number = parse_number(true);
      if (!number) return std::move(number.error());
      found = number->unexpected();
    }
  }
  return error(fmt::format("invalid type: {}, expected {}", found, expected));
}

Result<bool> Reader::read_bool() {
  const int c = peek_non_space();
  // Only whitespace was left, so the value is missing.
  if (c < 0) return std::unexpected(peek_error(EOF_VALUE));
  if (c == 't' || c == 'f') {
    ++pos_;
    if (auto ident = parse_ident(c == 't' ? "rue" : "alse"); !ident) return std::unexpected(std::move(ident.error()));
    return c == 't';
  }
  return std::unexpected(invalid_type("a boolean"));
}

// Negative integers are an invalid value and floats an invalid type. Example: max 255 and "300"
// give "invalid value: integer `300`, expected ...".
Result<std::uint64_t> Reader::read_u64(std::string_view expected, std::uint64_t max) {
  const int c = peek_non_space();
  if (c < 0) return std::unexpected(peek_error(EOF_VALUE));
  if (c != '-' && !is_digit(c)) return std::unexpected(invalid_type(expected));
  auto number = parse_number(true);
  if (!number) return std::unexpected(std::move(number.error()));
  switch (number->kind) {
    case Number::Kind::unsigned_integer:
      if (number->u <= max) return number->u;
      // An unsigned value above max is reported like a negative one, as an invalid value.
      [[fallthrough]];
    case Number::Kind::signed_integer:
      return std::unexpected(error(fmt::format("invalid value: {}, expected {}", number->unexpected(), expected)));
    case Number::Kind::floating: break;
  }
  return std::unexpected(error(fmt::format("invalid type: {}, expected {}", number->unexpected(), expected)));
}

// Integers outside [min, max] are an invalid value, whatever their sign. Floats are an invalid
// type.
Result<std::int64_t> Reader::read_i64(std::string_view expected, std::int64_t min, std::int64_t max) {
  const int c = peek_non_space();
  if (c < 0) return std::unexpected(peek_error(EOF_VALUE));
  if (c != '-' && !is_digit(c)) return std::unexpected(invalid_type(expected));
  auto number = parse_number(true);
  if (!number) return std::unexpected(std::move(number.error()));
  switch (number->kind) {
    case Number::Kind::unsigned_integer:
      // max is at least 0 wherever an unsigned value can meet it, so the cast only widens the
      // comparison.
      if (number->u <= static_cast<std::uint64_t>(max)) return static_cast<std::int64_t>(number->u);
      break;
    case Number::Kind::signed_integer:
      if (number->i >= min && number->i <= max) return number->i;
      break;
    case Number::Kind::floating:
      return std::unexpected(error(fmt::format("invalid type: {}, expected {}", number->unexpected(), expected)));
  }
  return std::unexpected(error(fmt::format("invalid value: {}, expected {}", number->unexpected(), expected)));
}

Result<double> Reader::read_f64(std::string_view expected) { return read_floating(expected, false); }

// far_is_infinite picks whether an exponent beyond double's range is an error or reads as the
// infinity of its sign.
Result<double> Reader::read_floating(std::string_view expected, bool far_is_infinite) {
  const int c = peek_non_space();
  if (c < 0) return std::unexpected(peek_error(EOF_VALUE));
  if (c != '-' && !is_digit(c)) return std::unexpected(invalid_type(expected));
  auto number = parse_number(true, far_is_infinite);
  if (!number) return std::unexpected(std::move(number.error()));
  switch (number->kind) {
    // Integers above 2^53 round to the nearest double.
    case Number::Kind::unsigned_integer: return static_cast<double>(number->u);
    case Number::Kind::signed_integer: return static_cast<double>(number->i);
    case Number::Kind::floating: break;
  }
  return number->f;
}

Result<float> Reader::read_f32() {
  // The smallest magnitude that rounds to infinity as a float: FLT_MAX and half its last unit.
  constexpr double FLOAT_OVERFLOW = 0x1.ffffffp127;
  // Huge exponents read as infinity here, which the check below turns into a float infinity.
  auto value = read_floating("f32", true);
  if (!value) return std::unexpected(std::move(value.error()));
  // Beyond the float range the value reads as the infinity of its sign, which a caller's
  // clamp brings back into its range; said outright, as a conversion out of range is no
  // defined C++.
  if (std::fabs(*value) >= FLOAT_OVERFLOW) return std::copysign(std::numeric_limits<float>::infinity(), *value);
  // Below FLOAT_OVERFLOW, the conversion rounds to the nearest float.
  return static_cast<float>(*value);
}

Result<std::string> Reader::read_string() {
  const int c = peek_non_space();
  if (c < 0) return std::unexpected(peek_error(EOF_VALUE));
  if (c != '"') return std::unexpected(invalid_type("a string"));
  ++pos_;
  std::string text;
  if (auto scanned = scan_string(&text); !scanned) return std::unexpected(std::move(scanned.error()));
  return text;
}

// Consumes the literal only when the next byte is 'n'. Otherwise only whitespace is consumed, and
// false is returned.
Result<bool> Reader::peek_null() {
  if (peek_non_space() != 'n') return false;
  ++pos_;
  if (auto ident = parse_ident("ull"); !ident) return std::unexpected(std::move(ident.error()));
  return true;
}

Result<void> Reader::skip_value() {
  // Open brackets of the skipped value, innermost last: an explicit stack, so depth costs
  // no recursion.
  std::string open;
  while (true) {
    const int c = peek_non_space();
    if (c < 0) return std::unexpected(peek_error(EOF_VALUE));
    // Set only for a bracket, so the closing loop knows no value has been read yet in the new
    // level.
    bool opened = false;
    switch (c) {
      case 'n': ++pos_; if (auto r = parse_ident("ull"); !r) return r; break;
      case 't': ++pos_; if (auto r = parse_ident("rue"); !r) return r; break;
      case 'f': ++pos_; if (auto r = parse_ident("alse"); !r) return r; break;
      case '"': ++pos_; if (auto r = scan_string(nullptr); !r) return r; break;
      case '[':
      case '{':
        ++pos_;
        open += static_cast<char>(c);
        opened = true;
        break;
      default: {
        if (c != '-' && !is_digit(c)) return std::unexpected(peek_error(EXPECTED_VALUE));
        if (auto r = parse_number(false); !r) return std::unexpected(std::move(r.error()));
      }
    }
    // A scalar outside any container is the whole value.
    if (open.empty()) return {};
    // After a value (or an opening bracket): close brackets until a comma asks for more.
    bool accept_comma = !opened;
    while (true) {
      const int next = peek_non_space();
      const char frame = open.back();
      if (next < 0) return std::unexpected(peek_error(frame == '[' ? EOF_LIST : EOF_OBJECT));
      if (next == ',' && accept_comma) {
        ++pos_;
        break;
      }
      if ((next == ']' && frame == '[') || (next == '}' && frame == '{')) {
        ++pos_;
        open.pop_back();
        if (open.empty()) return {};
        accept_comma = true;
        continue;
      }
      // A byte other than a matching close, right after an opening bracket, is left to the next
      // pass, which reads it as a value or key.
      if (accept_comma) return std::unexpected(peek_error(frame == '[' ? EXPECTED_LIST_COMMA : EXPECTED_OBJECT_COMMA));
      break;
    }
    // In an object each value is preceded by its key and colon, which are checked and skipped
    // here. skip_value never reads or changes depth_.
    if (open.back() == '{') {
      const int quote = peek_non_space();
      if (quote < 0) return std::unexpected(peek_error(EOF_OBJECT));
      if (quote != '"') return std::unexpected(peek_error(KEY_MUST_BE_STRING));
      ++pos_;
      if (auto r = scan_string(nullptr); !r) return r;
      if (auto r = read_colon(); !r) return r;
    }
  }
}

// Consumes the bracket and counts the level. Example: depth_ 127 gives 128 ≥ MAX_DEPTH, which is
// refused. Each success must be matched by one end_compound.
Result<char> Reader::begin_compound(char open, std::string_view expected) {
  const int c = peek_non_space();
  if (c < 0) return std::unexpected(peek_error(EOF_VALUE));
  if (c != open) return std::unexpected(invalid_type(expected));
  if (depth_ + 1 >= MAX_DEPTH) return std::unexpected(peek_error(RECURSION_LIMIT));
  ++depth_;
  ++pos_;
  return open;
}

// Either an object or an array is accepted. The bracket found is returned so the caller can read
// the matching form.
Result<char> Reader::begin_record(std::string_view expected) {
  auto open = peek_structure(expected);
  if (!open) return open;
  return begin_compound(*open, expected);
}

Result<char> Reader::peek_structure(std::string_view expected) {
  const int c = peek_non_space();
  if (c < 0) return std::unexpected(peek_error(EOF_VALUE));
  if (c != '{' && c != '[') return std::unexpected(invalid_type(expected));
  return static_cast<char>(c);
}

// Pass first as true before the first member. true means the opening quote of a key is next, still
// unconsumed. false means '}' is next, also unconsumed, for end_compound.
Result<bool> Reader::next_member(bool first) {
  int c = peek_non_space();
  if (c == '}') return false;
  if (c < 0) return std::unexpected(peek_error(EOF_OBJECT));
  if (!first) {
    if (c != ',') return std::unexpected(peek_error(EXPECTED_OBJECT_COMMA));
    ++pos_;
    c = peek_non_space();
  }
  if (c == '"') return true;
  // A comma followed by '}', as in {"a":1,}.
  if (c == '}') return std::unexpected(peek_error(TRAILING_COMMA));
  if (c < 0) return std::unexpected(peek_error(EOF_VALUE));
  return std::unexpected(peek_error(KEY_MUST_BE_STRING));
}

// Same protocol as next_member, for ']'. On the first element any byte other than ']' is left for
// the value read to judge.
Result<bool> Reader::next_element(bool first) {
  const int c = peek_non_space();
  if (c < 0) return std::unexpected(peek_error(EOF_LIST));
  if (c == ']') return false;
  if (first) return true;
  if (c != ',') return std::unexpected(peek_error(EXPECTED_LIST_COMMA));
  ++pos_;
  const int after = peek_non_space();
  // A comma followed by ']', as in [1,].
  if (after == ']') return std::unexpected(peek_error(TRAILING_COMMA));
  if (after < 0) return std::unexpected(peek_error(EOF_VALUE));
  return true;
}

Result<std::string> Reader::read_key_only() {
  // next_member has stopped at the opening quote.
  ++pos_;
  std::string key;
  if (auto scanned = scan_string(&key); !scanned) return std::unexpected(std::move(scanned.error()));
  return key;
}

Result<void> Reader::read_colon() {
  const int c = peek_non_space();
  if (c == ':') {
    ++pos_;
    return {};
  }
  // The end of text inside an object reports the object, not the colon.
  return std::unexpected(peek_error(c < 0 ? EOF_OBJECT : EXPECTED_COLON));
}

Result<std::string> Reader::read_key() {
  auto key = read_key_only();
  if (!key) return key;
  if (auto colon = read_colon(); !colon) return std::unexpected(std::move(colon.error()));
  return key;
}

// The next non-space byte is consumed without checking. It must follow a false from next_member or
// next_element, which leaves the closing bracket there.
void Reader::end_compound() {
  peek_non_space();
  ++pos_;
  --depth_;
}

// For an array that must end here. Example: "[1,2]" read as one element meets ',' then '2', giving
// trailing characters. A comma right before ']' is a trailing comma instead.
Result<void> Reader::end_array_strict() {
  const int c = peek_non_space();
  if (c == ']') {
    end_compound();
    return {};
  }
  if (c < 0) return std::unexpected(peek_error(EOF_LIST));
  if (c == ',') {
    ++pos_;
    if (peek_non_space() == ']') return std::unexpected(peek_error(TRAILING_COMMA));
  }
  return std::unexpected(peek_error(TRAILING_CHARACTERS));
}

// A matching close bracket is consumed first, so the error points after the compound value.
Error Reader::close_with_error(char open, std::string_view message) {
  const int c = peek_non_space();
  if ((open == '{' && c == '}') || (open == '[' && c == ']')) ++pos_;
  return error(message);
}

Result<std::size_t> Reader::read_unit_variant(std::span<const std::string_view> names) {
  // The name, matched against `names`; another name stands after its closing quote.
  auto variant = [&]() -> Result<std::size_t> {
    auto name = read_key_only();
    if (!name) return std::unexpected(std::move(name.error()));
    const auto found = std::find(names.begin(), names.end(), *name);
    if (found != names.end()) return static_cast<std::size_t>(found - names.begin());
    std::string expected;
    if (names.empty()) {
      // The name has been read, so the error points just after its closing quote.
      return std::unexpected(error(fmt::format("unknown variant `{}`, there are no variants", *name)));
    }
    if (names.size() == 1) {
      expected = fmt::format("`{}`", names[0]);
    } else if (names.size() == 2) {
      expected = fmt::format("`{}` or `{}`", names[0], names[1]);
    } else {
      expected = "one of ";
      // Example: three names give "one of `a`, `b`, `c`".
      for (std::size_t i = 0; i < names.size(); ++i) expected += fmt::format("{}`{}`", i > 0 ? ", " : "", names[i]);
    }
    return std::unexpected(error(fmt::format("unknown variant `{}`, expected {}", *name, expected)));
  };
  const int c = peek_non_space();
  if (c < 0) return std::unexpected(peek_error(EOF_VALUE));
  // A bare string names a unit variant.
  if (c == '"') return variant();
  if (c != '{') return std::unexpected(peek_error(EXPECTED_VALUE));
  // The object form is checked against the depth limit but does not change depth_.
  if (depth_ + 1 >= MAX_DEPTH) return std::unexpected(peek_error(RECURSION_LIMIT));
  ++pos_;
  const int key = peek_non_space();
  if (key < 0) return std::unexpected(peek_error(EOF_VALUE));
  if (key == '}') return std::unexpected(peek_error(EXPECTED_VALUE));
  if (key != '"') return std::unexpected(peek_error(KEY_MUST_BE_STRING));
  auto index = variant();
  if (!index) return index;
  if (auto colon = read_colon(); !colon) return std::unexpected(std::move(colon.error()));
  auto null = peek_null();
  if (!null) return std::unexpected(std::move(null.error()));
  // The object form {"name": null} is the only one accepted. Any other member value is an invalid
  // type.
  if (!*null) return std::unexpected(invalid_type("unit"));
  // Exactly one member: the object must close here.
  const int close = peek_non_space();
  // Unlike most checks here, this uses error(), so the position is pos_ itself.
  if (close < 0) return std::unexpected(error(EOF_OBJECT));
  if (close != '}') return std::unexpected(error(EXPECTED_VALUE));
  ++pos_;
  return index;
}

// peek_non_space also gives -1 when the source has failed, so the failure is checked after the
// trailing-character test. A failed source is never reported as success.
Result<void> Reader::finish() {
  if (peek_non_space() >= 0) return std::unexpected(peek_error(TRAILING_CHARACTERS));
  if (source_failure_) return std::unexpected(error(*source_failure_));
  return {};
}

}  // namespace orvane::json
