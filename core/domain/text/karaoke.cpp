#include "core/domain/text/karaoke.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "core/common/unicode.hpp"

namespace orvane::text {

namespace {

// A line becomes a cue only with a duration and a text.
bool is_cue(const KaraokeLine& line) { return line.start_ms < line.end_ms && !line.text.empty(); }

std::string cue_timing(const KaraokeLine& line, char separator) {
  return format_subtitle_time(line.start_ms, separator) + " --> " + format_subtitle_time(line.end_ms, separator);
}

void write_timed_unit(const TimedUnit& unit, json::Writer& writer) {
  writer.begin_object();
  writer.member("text", std::string_view(unit.text));
  writer.member("start_ms", unit.start_ms);
  writer.member("end_ms", unit.end_ms);
  writer.member("kind", timed_unit_kind_name(unit.kind));
  if (unit.punctuation) writer.member("punctuation", std::string_view(*unit.punctuation));
  writer.member("sentence_end", unit.sentence_end);
  writer.member("phrase_end", unit.phrase_end);
  writer.end_object();
}

// Cue text as WebVTT reads it: "&", "<" and ">" as character references, so that a mark
// the reading kept can neither open a tag nor make a line that reads as a timing line ("-->").
void append_webvtt_text(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
}

// Cue text as SRT holds it: SRT has no escapes, and readers take a line holding "-->" for a
// timing line, so every "-->" is written as the arrow it stands for, "→"; the rest is kept
// as it is, tags that players read included.
std::string srt_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0;;) {
    const std::size_t arrow = text.find("-->", at);
    out += text.substr(at, arrow - at);
    if (arrow == std::string_view::npos) return out;
    out += "→";
    at = arrow + 3;
  }
}

// A unit's punctuation cut where its marks are shown: before its text, after it, and before
// the next unit's text.
struct UnitMarks {
  std::string_view leading;
  std::string_view closing;
  std::string_view opening;
};

UnitMarks unit_marks(const TimedUnit& unit) {
  const std::string_view marks = unit.punctuation ? std::string_view(*unit.punctuation) : std::string_view();
  const std::size_t leading = std::min(unit.leading_marks, marks.size());
  const std::size_t opening = std::min(unit.opening_marks, marks.size() - leading);
  return {marks.substr(0, leading), marks.substr(leading, marks.size() - leading - opening),
          marks.substr(marks.size() - opening)};
}

// Each unit's part of its line's text, which single blanks join. A line whose text does not
// cut so into one part per unit (one read from elsewhere) shows each unit's text and marks.
std::vector<std::string> unit_parts(const KaraokeLine& line) {
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    const std::size_t blank = line.text.find(' ', at);
    parts.push_back(line.text.substr(at, blank - at));
    if (blank == std::string::npos) break;
    at = blank + 1;
  }
  if (parts.size() == line.units.size()) return parts;
  parts.clear();
  for (const TimedUnit& unit : line.units) parts.push_back(unit.text + unit.punctuation.value_or(""));
  return parts;
}

// The WebVTT text of a document, each cue's body written by `body`.
template <class Body>
std::string render_webvtt(const KaraokeDocument& document, Body body) {
  std::string out = "WEBVTT\n\n";
  for (const KaraokeLine& line : document.lines) {
    if (!is_cue(line)) continue;
    out += cue_timing(line, '.');
    out += '\n';
    out += body(line);
    out += "\n\n";
  }
  return out;
}

}  // namespace

std::string_view timed_unit_kind_name(TimedUnitKind kind) {
  return kind == TimedUnitKind::word ? "word" : "syllable";
}

KaraokeLine KaraokeLine::from_units(std::vector<TimedUnit> units, std::string_view opening) {
  KaraokeLine line;
  for (const TimedUnit& unit : units) {
    if (&unit != &units.front()) line.text += ' ';
    const UnitMarks marks = unit_marks(unit);
    line.text += opening;
    line.text += marks.leading;
    line.text += unit.text;
    line.text += marks.closing;
    opening = marks.opening;
  }
  line.start_ms = units.front().start_ms;
  line.end_ms = units.back().end_ms;
  line.units = std::move(units);
  return line;
}

std::vector<KaraokeLine> group_karaoke_lines(const std::vector<TimedUnit>& units, std::size_t line_limit) {
  const std::size_t limit = line_limit == 0 ? 1 : line_limit;
  std::vector<KaraokeLine> lines;
  std::vector<TimedUnit> current;
  std::size_t count = 0;
  // The marks that end the line before and open this line's first text: no cue ends with them.
  std::string opening;
  auto close = [&] {
    const std::string next_opening(unit_marks(current.back()).opening);
    lines.push_back(KaraokeLine::from_units(std::move(current), opening));
    opening = next_opening;
    current.clear();
    count = 0;
  };
  for (const TimedUnit& unit : units) {
    if (unit.start_ms >= unit.end_ms) continue;
    const bool had_units = !current.empty();
    current.push_back(unit);
    if (unit.sentence_end || unit.phrase_end) {
      close();
      continue;
    }
    count += unicode::char_count(unit.text) + unicode::char_count(unit.punctuation.value_or("")) +
             (had_units ? 1 : 0);
    if (count >= limit) close();
  }
  if (!current.empty()) close();
  return lines;
}

KaraokeDocument build_karaoke_document(std::vector<TimedUnit> units, std::uint32_t sample_rate,
                                       std::uint64_t duration_ms, std::size_t line_limit) {
  KaraokeDocument document;
  document.sample_rate = sample_rate;
  document.duration_ms = duration_ms;
  document.lines = group_karaoke_lines(units, line_limit);
  document.units = std::move(units);
  return document;
}

std::string format_subtitle_time(std::uint64_t ms, char separator) {
  return fmt::format("{:02}:{:02}:{:02}{}{:03}", ms / 3'600'000, (ms / 60'000) % 60, (ms / 1000) % 60, separator,
                     ms % 1000);
}

std::string render_srt(const KaraokeDocument& document) {
  std::string out;
  std::size_t number = 0;
  for (const KaraokeLine& line : document.lines) {
    if (!is_cue(line)) continue;
    out += fmt::format("{}\n{}\n{}\n\n", ++number, cue_timing(line, ','), srt_text(line.text));
  }
  return out;
}

std::string render_vtt(const KaraokeDocument& document) {
  return render_webvtt(document, [](const KaraokeLine& line) {
    std::string body;
    append_webvtt_text(body, line.text);
    return body;
  });
}

std::string render_vtt_karaoke(const KaraokeDocument& document) {
  return render_webvtt(document, [](const KaraokeLine& line) {
    const std::vector<std::string> parts = unit_parts(line);
    std::string body;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (i != 0) body += ' ';
      body += '<';
      body += format_subtitle_time(line.units[i].start_ms, '.');
      body += '>';
      append_webvtt_text(body, parts[i]);
    }
    return body;
  });
}

void write_timed_units_json_field(const std::vector<TimedUnit>& units, json::Writer& writer) {
  writer.key("units").begin_array();
  for (const TimedUnit& unit : units) write_timed_unit(unit, writer);
  writer.end_array();
}

void write_karaoke_lines_json_field(const std::vector<KaraokeLine>& lines, json::Writer& writer) {
  writer.key("lines").begin_array();
  for (const KaraokeLine& line : lines) {
    writer.begin_object();
    writer.member("text", std::string_view(line.text));
    writer.member("start_ms", line.start_ms);
    writer.member("end_ms", line.end_ms);
    write_timed_units_json_field(line.units, writer);
    writer.end_object();
  }
  writer.end_array();
}

void write_karaoke_document_json(const KaraokeDocument& document, json::Writer& writer) {
  writer.begin_object();
  writer.member("version", document.version);
  writer.member("sample_rate", document.sample_rate);
  writer.member("duration_ms", document.duration_ms);
  write_timed_units_json_field(document.units, writer);
  write_karaoke_lines_json_field(document.lines, writer);
  writer.end_object();
}

void write_karaoke_json_field(std::string_view name, const KaraokeDocument& document, json::Writer& writer) {
  writer.key(name);
  write_karaoke_document_json(document, writer);
}

json::Value timed_units_to_json(const std::vector<TimedUnit>& units) {
  json::Value array = json::Value::array();
  for (const TimedUnit& unit : units) {
    json::Value object = json::Value::object();
    object["text"] = unit.text;
    object["start_ms"] = unit.start_ms;
    object["end_ms"] = unit.end_ms;
    object["kind"] = std::string(timed_unit_kind_name(unit.kind));
    if (unit.punctuation) object["punctuation"] = *unit.punctuation;
    object["sentence_end"] = unit.sentence_end;
    object["phrase_end"] = unit.phrase_end;
    array.push_back(std::move(object));
  }
  return array;
}

}  // namespace orvane::text

namespace orvane::json {

Result<text::TimedUnitKind> Decoder<text::TimedUnitKind>::read(Reader& reader) {
  // Indexed by the enum's values.
  static constexpr std::string_view names[] = {"syllable", "word"};
  auto index = reader.read_unit_variant(names);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<text::TimedUnitKind>(*index);
}

}  // namespace orvane::json
