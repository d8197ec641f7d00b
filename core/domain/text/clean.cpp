#include "core/domain/text/clean.hpp"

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

}  // namespace orvane::text
