#pragma once
// Timed syllables and words, their grouping into karaoke lines, the karaoke document, its
// SRT and WebVTT renderings and its JSON forms (written and read back).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/json_reader.hpp"
#include "core/common/json_writer.hpp"

namespace orvane::text {

enum class TimedUnitKind : std::uint8_t { syllable = 0, word = 1 };

// JSON text of a kind: "syllable" or "word".
std::string_view timed_unit_kind_name(TimedUnitKind kind);

struct TimedUnit {
  std::string text;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  TimedUnitKind kind = TimedUnitKind::syllable;
  std::optional<std::string> punctuation;  // written after the unit
  bool sentence_end = false;
  bool phrase_end = false;
  // Of `punctuation`, the bytes at its start shown before the text and those at its end shown
  // before the next unit's text, the marks that open it. Only the front end knows them: no
  // JSON form holds them, so a unit read back has none.
  std::size_t leading_marks = 0;
  std::size_t opening_marks = 0;

  bool operator==(const TimedUnit&) const = default;
};

struct KaraokeLine {
  // The units' texts, each with its marks, joined by single blanks: a mark that opens a text
  // stands before it, the others after it.
  std::string text;
  std::uint64_t start_ms = 0;
  std::uint64_t end_ms = 0;
  std::vector<TimedUnit> units;

  // `units` must not be empty. `opening` holds the marks of the line before that open this
  // line's first text; those that open the text after the last unit are left to the next line.
  static KaraokeLine from_units(std::vector<TimedUnit> units, std::string_view opening = {});

  bool operator==(const KaraokeLine&) const = default;
};

struct KaraokeDocument {
  std::uint32_t version = 1;
  std::uint32_t sample_rate = 0;
  std::uint64_t duration_ms = 0;
  std::vector<TimedUnit> units;  // every unit given to the builder, zero-length ones included
  std::vector<KaraokeLine> lines;

  bool operator==(const KaraokeDocument&) const = default;
};

// The line limit the callers use, in characters.
inline constexpr std::size_t karaoke_line_chars = 80;

KaraokeDocument build_karaoke_document(std::vector<TimedUnit> units, std::uint32_t sample_rate,
                                       std::uint64_t duration_ms, std::size_t line_limit);

// A line closes at a phrase or sentence end, or after the unit that brings its text to
// `line_limit` characters; units without duration are left out.
std::vector<KaraokeLine> group_karaoke_lines(const std::vector<TimedUnit>& units, std::size_t line_limit);

// Every cue shows its line's text; the karaoke WebVTT puts each unit's start time before its
// part of it. Cue text is written so that subtitle readers take it as text: in SRT every "-->" becomes
// "→" and nothing else changes; in WebVTT "&", "<" and ">" are written "&amp;", "&lt;" and
// "&gt;" (the karaoke timestamps stay tags).
std::string render_srt(const KaraokeDocument& document);
std::string render_vtt(const KaraokeDocument& document);
// WebVTT with the start time of every unit as an inline timestamp.
std::string render_vtt_karaoke(const KaraokeDocument& document);

// "HH:MM:SS{separator}mmm"; hours are not wrapped and may take more than two digits.
std::string format_subtitle_time(std::uint64_t ms, char separator);

// The document object, keys in record order (a pretty writer for the karaoke file).
void write_karaoke_document_json(const KaraokeDocument& document, json::Writer& writer);
// The member `name` holding the document object (the compact answer of the HTTP synthesis).
void write_karaoke_json_field(std::string_view name, const KaraokeDocument& document, json::Writer& writer);
void write_karaoke_lines_json_field(const std::vector<KaraokeLine>& lines, json::Writer& writer);
void write_timed_units_json_field(const std::vector<TimedUnit>& units, json::Writer& writer);

// An array of unit objects as a generic value (its keys come out sorted when written).
json::Value timed_units_to_json(const std::vector<TimedUnit>& units);

}  // namespace orvane::text

namespace orvane::json {

// A kind is read as the string "syllable" or "word", or as an object with that one key and
// a null value ({"word": null}).
template <>
struct Decoder<text::TimedUnitKind> {
  static Result<text::TimedUnitKind> read(Reader& reader);
};

// The array form needs only the first four values; the rest take their defaults.
template <>
struct Record<text::TimedUnit> {
  static constexpr std::string_view name = "TimedUnit";
  static const Fields<text::TimedUnit>& fields() {
    using text::TimedUnit;
    static const Fields<TimedUnit> f{
        required("text", &TimedUnit::text),
        required("start_ms", &TimedUnit::start_ms),
        required("end_ms", &TimedUnit::end_ms),
        required("kind", &TimedUnit::kind),
        optional("punctuation", &TimedUnit::punctuation),
        defaulted("sentence_end", &TimedUnit::sentence_end),
        defaulted("phrase_end", &TimedUnit::phrase_end)};
    return f;
  }
};

template <>
struct Record<text::KaraokeLine> {
  static constexpr std::string_view name = "KaraokeLine";
  static const Fields<text::KaraokeLine>& fields() {
    using text::KaraokeLine;
    static const Fields<KaraokeLine> f{
        required("text", &KaraokeLine::text), required("start_ms", &KaraokeLine::start_ms),
        required("end_ms", &KaraokeLine::end_ms), required("units", &KaraokeLine::units)};
    return f;
  }
};

template <>
struct Record<text::KaraokeDocument> {
  static constexpr std::string_view name = "KaraokeDocument";
  static const Fields<text::KaraokeDocument>& fields() {
    using text::KaraokeDocument;
    static const Fields<KaraokeDocument> f{
        required("version", &KaraokeDocument::version), required("sample_rate", &KaraokeDocument::sample_rate),
        required("duration_ms", &KaraokeDocument::duration_ms), required("units", &KaraokeDocument::units),
        required("lines", &KaraokeDocument::lines)};
    return f;
  }
};

}  // namespace orvane::json
