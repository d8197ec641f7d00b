#include "core/common/debug_format.hpp"

#include "core/common/unicode.hpp"

#include <fmt/format.h>

namespace orvane {

namespace {

// Characters written as \u{..}: grapheme extenders (a combining mark must not attach to the
// quote or backslash before it) and the unprintable ones: controls, format characters,
// surrogates, private use, unassigned, and separators other than the plain space.
bool needs_unicode_escape(char32_t cp) {
  return unicode::is_grapheme_extend(cp) || !unicode::is_printable(cp);
}

// Decodes one UTF-8 sequence at `pos`; an ill-formed byte comes back as itself with
// `valid` false.
char32_t decode(std::string_view text, std::size_t& pos, bool& valid) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  valid = true;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t length = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  char32_t cp = length == 4 ? b0 & 0x07 : length == 3 ? b0 & 0x0F : b0 & 0x1F;
  bool ok = length != 0 && b0 <= 0xF4 && pos + length <= text.size();
  for (std::size_t i = 1; ok && i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    ok = (b & 0xC0) == 0x80;
    cp = (cp << 6) | (b & 0x3F);
  }
  const char32_t min = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    valid = false;
    ++pos;
    return b0;
  }
  pos += length;
  return cp;
}

}  // namespace

std::string debug_quote(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    bool valid = true;
    const char32_t cp = decode(text, pos, valid);
    if (!valid) {
      // A byte that is not UTF-8 (a path from the file system) shows as \xHH.
      out += fmt::format("\\x{:02X}", static_cast<unsigned>(cp));
      continue;
    }
    switch (cp) {
      case U'\0': out += "\\0"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\\': out += "\\\\"; break;
      case U'"': out += "\\\""; break;
      default:
        if (needs_unicode_escape(cp)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(cp));
        } else {
          out.append(text.substr(start, pos - start));
        }
    }
  }
  out += '"';
  return out;
}

std::string debug_list(std::span<const std::string> items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += debug_quote(items[i]);
  }
  out += ']';
  return out;
}

std::string debug_optional(const std::optional<std::string>& value) {
  return value ? "Some(" + debug_quote(*value) + ")" : "None";
}

}  // namespace orvane
