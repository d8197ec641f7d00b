#pragma once
// The two commands that synthesize on this machine, `synth` and `stream`, their output
// files and report lines, and the reader of the JSON maps of --overrides and --custom-reading.

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "adapters/inbound/cli/grammar.hpp"
#include "core/application/engine/streaming.hpp"
#include "core/common/error.hpp"
#include "core/common/json_reader.hpp"
#include "core/domain/text/karaoke.hpp"

namespace orvane::cli {

// Nothing without a path (which is not the same as an empty map). Errors carry the context
// "đọc {path}" (unreadable, or not UTF-8) or "parse JSON {path}" over the cause.
Result<std::optional<json::TextMap>> load_json_map(const std::optional<Path>& path);

// What a command-line stream gathers: every unit and every sample, in stream order.
struct StreamCollection {
  std::vector<text::TimedUnit> units;
  std::vector<float> samples;
};

// The `stream` command's callback: appends the event and always lets the stream go on.
engine::StreamControl collect_stream_event(StreamCollection& collection, engine::SynthStreamEvent event);

// The optional subtitle and karaoke outputs of one synthesis.
struct SubtitlePaths {
  std::optional<Path> srt;
  std::optional<Path> vtt;
  std::optional<Path> vtt_karaoke;
  std::optional<Path> karaoke;

  bool any() const { return srt || vtt || vtt_karaoke || karaoke; }
};

// The contents of the four outputs, each made only when its file is asked for.
struct SubtitleTexts {
  std::function<std::string()> srt;
  std::function<std::string()> vtt;
  std::function<std::string()> vtt_karaoke;
  std::function<std::string()> karaoke;
};

// The four contents rendered from a karaoke document, which must outlive them (its JSON
// pretty, without a final line feed).
SubtitleTexts subtitle_texts(const text::KaraokeDocument& document);
// Writes the WAV and each subtitle file asked for, rendered only then, as one set (`-` is
// standard output): a failure leaves every file as it was and names the file that failed
// ("ghi {path}: {error}").
Result<void> write_synthesis_files(const Path& output, std::span<const std::uint8_t> wav,
                                   const SubtitlePaths& paths = {}, const SubtitleTexts& texts = {});
// The document as the karaoke file holds it: pretty JSON without a final line feed.
std::string karaoke_document_json(const text::KaraokeDocument& document);

Result<void> run_synth(const SynthArgs& args);
Result<void> run_stream(const StreamArgs& args);

// A path as the reports show it: invalid bytes become U+FFFD.
std::string display_path(const std::filesystem::path& path);

}  // namespace orvane::cli
