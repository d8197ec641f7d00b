/*
 * Parses a lexicon text into trimmed key/value entries with per-line warnings, folds those entries
 * into a map, and builds the sample-text list for a client kind. parse_lexicon walks the text line
 * by line. It skips blank and '#' lines and drops lines lacking '=' or a side. It keeps duplicate
 * keys, and values the north-dialect front end reads badly, but adds a warning for each.
 * lexicon_to_map then lets the later of two equal keys win. sample_presets normalises the kind,
 * maps it to preset ids through preset_ids_for, copies each matching PRESETS row and marks the
 * first as the default.
 */
#include "core/domain/text/lexicon.hpp"
#include "core/domain/text/clean.hpp"

#include <algorithm>
#include <array>
#include <set>

#include <fmt/format.h>

#include "core/common/unicode.hpp"
#include "core/domain/text/stem_math.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {
namespace {

// The warning, if any, about how the test front end reads a value.
std::optional<std::string> reading_warning(const TextFrontend& frontend, std::uint64_t line, std::string_view value) {
  // No tokens gives the unparsable warning and returns before the fallback check, so a value
  // yields at most one warning.
  const auto tokens = frontend.process(value);
  if (tokens.empty()) return fmt::format("dòng {}: value `{}` không parse được", line, value);
  const bool has_fallback =
      std::ranges::any_of(tokens, [](const SyllableToken& token) { return token.origin == TokenOrigin::fallback; });
  if (has_fallback) return fmt::format("dòng {}: `{}` có âm tiết fallback; audio có thể đọc khác", line, value);
  return std::nullopt;
}

// Views into the literals of PRESETS; SamplePreset::create copies them into owned strings.
struct PresetText {
  std::string_view id;
  std::string_view label;
  std::string_view text;
};

constexpr std::array<PresetText, 6> PRESETS = {{
    {"greeting", "Chào", "Xin chào các bạn, hôm nay trời đẹp."},
    {"android", "Android", "Xin chào các bạn, đây là bản Android của Orvane."},
    {"ios", "iOS", "Xin chào, đây là bản iOS của Orvane."},
    {"desktop", "Desktop", "Xin chào, đây là bản desktop local-first của Orvane."},
    {"tui", "TUI", "Xin chào, đây là bản TUI của Orvane."},
    {"web", "Web", "Xin chào các bạn, đây là bản web của Orvane."},
}};

SamplePreset preset(std::string_view id) {
  // Searches PRESETS by id through a projection onto PresetText::id; the ids passed in come from
  // preset_ids_for.
  const auto* found = std::ranges::find(PRESETS, id, &PresetText::id);
  return SamplePreset::create(found->id, found->label, found->text);
}

// The kind arrives trimmed and ASCII lower-cased; "extension" shares the web list, and any other
// kind, empty included, gets the general list. Every list holds at least two ids.
std::vector<std::string_view> preset_ids_for(std::string_view kind) {
  if (kind == "ios") return {"ios", "greeting"};
  if (kind == "tui") return {"tui", "greeting"};
  if (kind == "web" || kind == "extension") return {"web", "greeting"};
  if (kind == "desktop") return {"desktop", "greeting"};
  if (kind == "android") return {"android", "greeting", "ios"};
  return {"greeting", "android", "ios"};
}

}  // namespace

LexiconParse parse_lexicon(std::string_view text) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  // Keys met so far; the bool of emplace flags a repeat.
  std::set<std::string, std::less<>> seen;
  LexiconParse parse;
  std::uint64_t number = 0;
  // With no line feed left the rest is the last line, so a final feed starts no empty line.
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    // A carriage return is cut only before a feed: "a\r\nb" gives lines "a" and "b".
    if (feed != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    // Counts every line, skipped ones included, so warnings and entries carry the line number of
    // the source text.
    ++number;

    line = strip_whitespace(line);
    if (line.empty() || line.starts_with('#')) continue;
    // Splits at the first '=', so the value may hold more: "a=xin=chào" gives key "a" and value
    // "xin=chào".
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      parse.warnings.push_back(fmt::format("dòng {}: thiếu dấu =", number));
      continue;
    }
    const std::string_view key = strip_whitespace(line.substr(0, equals));
    const std::string_view value = strip_whitespace(line.substr(equals + 1));
    if (key.empty() || value.empty()) {
      parse.warnings.push_back(fmt::format("dòng {}: key/value rỗng", number));
      continue;
    }
    // A duplicate still becomes an entry after its warning.
    if (!seen.emplace(key).second) parse.warnings.push_back(fmt::format("dòng {}: key `{}` bị trùng", number, key));
    if (auto warning = reading_warning(frontend, number, value)) parse.warnings.push_back(std::move(*warning));
    parse.entries.push_back(LexiconEntry{std::string(key), std::string(value), number});
  }
  return parse;
}

TextMap lexicon_to_map(const LexiconParse& parse) {
  TextMap map;
  for (const LexiconEntry& entry : parse.entries) map.insert_or_assign(entry.key, entry.value);
  return map;
}

SamplePreset SamplePreset::create(std::string_view id, std::string_view label, std::string_view text) {
  // Starts as not default; sample_presets marks only the first of its list.
  return SamplePreset{std::string(id), std::string(label), std::string(text), false};
}

std::vector<SamplePreset> sample_presets(std::string_view kind) {
  // " IOS " becomes "ios" before the lookup.
  const std::string wanted = unicode::ascii_lower(strip_whitespace(kind));
  std::vector<SamplePreset> presets;
  for (std::string_view id : preset_ids_for(wanted)) presets.push_back(preset(id));
  // preset_ids_for never returns an empty list, so front() has an element.
  presets.front().is_default = true;
  return presets;
}

}  // namespace orvane::text
