#include "core/domain/text/clean.hpp"

#include <algorithm>

#include "core/common/unicode.hpp"

namespace orvane::text {

std::string clean_text(std::string_view text) {
  const std::string composed = unicode::nfc(text);
  std::string out;
  out.reserve(composed.size());
  bool blank_pending = false;
  std::size_t pos = 0;
  while (pos < composed.size()) {
    const char32_t cp = unicode::next_code_point(composed, pos);
    if (unicode::is_white_space(cp)) {
      blank_pending = !out.empty();
      continue;
    }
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
