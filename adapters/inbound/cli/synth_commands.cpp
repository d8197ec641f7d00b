/*
 * Runs synthesis on this machine for `synth` and `stream` and writes the results. Both commands
 * load an ort engine, build options with base_options and synthesize. They then hand the WAV and
 * the requested subtitle contents to write_synthesis_files, which writes them as one set, and
 * write a summary line to standard error last. run_synth takes its karaoke document from the
 * synthesis output. run_stream instead gathers units and samples through collect_stream_event and
 * builds the document itself. Subtitle contents are SubtitleTexts callbacks, so only the files
 * asked for are rendered.
 */
#include "adapters/inbound/cli/synth_commands.hpp"

#include <array>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "adapters/inbound/cli/report.hpp"
#include "adapters/outbound/ort/loaders.hpp"
#include "adapters/outbound/ort/model_session.hpp"
#include "core/application/engine/options.hpp"
#include "core/application/engine/synthesis.hpp"
#include "core/common/json_writer.hpp"
#include "core/common/unicode.hpp"
#include "core/domain/audio/wav.hpp"
#include "core/domain/obnd/archive.hpp"
#include "core/domain/obnd/bundle_ops.hpp"
#include "core/domain/text/frontend.hpp"
#include "core/common/files.hpp"

namespace orvane::cli {
namespace {

namespace fs = std::filesystem;

// Views the string's bytes without copying, so the span is valid only while that string lives.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An output as the set writer takes it; `-` keeps its name in messages.
FileOutput output_file(const Path& given, std::span<const std::uint8_t> bytes) {
  // Only "-" gets a display name; every other path passes an empty one.
  return {output_target(given), bytes, given == "-" ? std::string_view("-") : std::string_view()};
}

Result<ort::Engine> load_synth_engine(const SynthArgs& args) {
  // An oac archive takes precedence over an obnd bundle, and an obnd bundle over separate model
  // files.
  if (args.oac) {
    std::error_code ec;
    // The given vocoder path goes with the oac only when its status can be read and it exists;
    // otherwise the loader looks for a vocoder itself.
    auto vocoder_status = fs::status(args.vocoder, ec);
    if (!ec && fs::exists(vocoder_status)) return ort::load_engine_from_oac(*args.oac, args.vocoder);
    return ort::load_engine_from_oac_search_vocoder(*args.oac);
  }
  if (args.obnd) return ort::load_engine_from_obnd(*args.obnd);
  return ort::load_engine_from_files(args.acoustic, args.vocoder);
}

// The options every local synthesis command starts from: the defaults with the command's
// chunk size, speed, alpha and fixed pauses (which also raise the gate).
engine::SynthOptions base_options(std::uint64_t max_chars, float speed, float alpha, bool fixed_pauses) {
  engine::SynthOptions options = engine::SynthOptions::defaults();
  options.max_chars = static_cast<std::size_t>(max_chars);
  options.speed = speed;
  options.alpha = alpha;
  options.fixed_pauses = fixed_pauses;
  if (fixed_pauses) options.gate = engine::fixed_pauses_gate;
  return options;
}

}  // namespace

std::string display_path(const fs::path& path) { return unicode::repair_utf8(path.native()); }

Result<std::optional<json::TextMap>> load_json_map(const std::optional<Path>& path) {
  // No path gives an empty optional, which differs from a file holding {}: that gives a present,
  // empty map.
  if (!path) return std::optional<json::TextMap>{};
  std::string shown = display_path(*path);
  auto bytes = read_file_content(*path);
  if (!bytes) return std::unexpected(std::move(bytes.error()).with_context("đọc " + shown));
  std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // UTF-8 is checked before parsing, so bad bytes are reported under the "đọc" context with their
  // own cause rather than as a JSON error.
  if (!unicode::is_valid_utf8(text))
    return std::unexpected(Error{"stream did not contain valid UTF-8", {}}.with_context("đọc " + shown));
  // A key given twice keeps its last value, as the tests check.
  auto map = json::parse<json::TextMap>(text);
  if (!map) return std::unexpected(std::move(map.error()).with_context("parse JSON " + shown));
  return std::optional<json::TextMap>(std::move(*map));
}

engine::StreamControl collect_stream_event(StreamCollection& collection, engine::SynthStreamEvent event) {
  // Anything that is not StreamUnits is taken as StreamAudio. Units are moved in and samples
  // copied, and both keep their arrival order.
  if (auto* units = std::get_if<engine::StreamUnits>(&event)) {
    collection.units.insert(collection.units.end(), std::make_move_iterator(units->units.begin()),
                            std::make_move_iterator(units->units.end()));
  } else {
    const auto& audio = std::get<engine::StreamAudio>(event);
    collection.samples.insert(collection.samples.end(), audio.samples.begin(), audio.samples.end());
  }
  return engine::StreamControl::go_on;
}

std::string karaoke_document_json(const text::KaraokeDocument& document) {
  json::Writer writer(json::Style::pretty);
  text::write_karaoke_document_json(document, writer);
  return writer.take();
}

SubtitleTexts subtitle_texts(const text::KaraokeDocument& document) {
  // Each lambda holds a reference to document, so the document must outlive the returned texts and
  // every call that runs them.
  return {[&document] { return text::render_srt(document); }, [&document] { return text::render_vtt(document); },
          [&document] { return text::render_vtt_karaoke(document); },
          [&document] { return karaoke_document_json(document); }};
}

Result<void> write_synthesis_files(const Path& output, std::span<const std::uint8_t> wav,
                                   const SubtitlePaths& paths, const SubtitleTexts& texts) {
  // Pairs each optional path with its content maker in a fixed order: srt, vtt, vtt_karaoke,
  // karaoke.
  const std::pair<const std::optional<Path>*, const std::function<std::string()>*> subtitles[] = {
      {&paths.srt, &texts.srt},
      {&paths.vtt, &texts.vtt},
      {&paths.vtt_karaoke, &texts.vtt_karaoke},
      {&paths.karaoke, &texts.karaoke},
  };
  // Rendered texts stay here until write_files_replacing runs, because each FileOutput only views
  // their bytes.
  std::array<std::string, std::size(subtitles)> contents;
  // The WAV is always the first output, whatever else is asked for.
  std::vector<FileOutput> outputs{output_file(output, wav)};
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const auto& [path, make] = subtitles[i];
    if (!*path) continue;
    // The maker runs only for a path that is set. A path set with an empty function would throw
    // std::bad_function_call, so texts needs a maker for every path that is set.
    contents[i] = (*make)();
    outputs.push_back(output_file(**path, bytes_of(contents[i])));
  }
  // All outputs go to one call, which writes them as a set.
  return write_files_replacing(outputs);
}

Result<void> run_synth(const SynthArgs& args) {
  auto engine = load_synth_engine(args);
  if (!engine) return std::unexpected(std::move(engine.error()));
  // The dialect and both maps are checked before anything is synthesized, so a bad argument fails
  // without running the models.
  auto dialect = text::parse_dialect(args.dialect);
  if (!dialect) return std::unexpected(std::move(dialect.error()));
  auto overrides = load_json_map(args.overrides);
  if (!overrides) return std::unexpected(std::move(overrides.error()));
  // The user's overrides go into both reading maps, over the built-in readings.
  text::TextFrontend frontend = text::TextFrontend::create(*dialect, *overrides);
  frontend.resolve_oov = args.resolve_oov;
  auto custom_readings = load_json_map(args.custom_reading);
  if (!custom_readings) return std::unexpected(std::move(custom_readings.error()));
  // Custom readings are set on the frontend after create, apart from the overrides passed into
  // create.
  frontend.custom_readings = std::move(*custom_readings);

  engine::SynthOptions options = base_options(args.max_chars, args.speed, args.alpha, args.fixed_pauses);
  options.peak_normalize = args.peak_normalize;
  options.frontend = std::move(frontend);

  auto output = engine::synthesize(*engine, args.text, options);
  if (!output) return std::unexpected(std::move(output.error()));
  // Without timings the WAV alone is written, and a warning says so.
  const SubtitlePaths subtitles{args.srt, args.vtt, args.vtt_karaoke, args.karaoke};
  // Only a model that gives timings yields a karaoke document. Without one, empty SubtitlePaths
  // and SubtitleTexts are passed, so only the WAV is written.
  const bool timed = output->karaoke.has_value();
  if (auto written = write_synthesis_files(args.output, output->wav, timed ? subtitles : SubtitlePaths{},
                                           timed ? subtitle_texts(*output->karaoke) : SubtitleTexts{});
      !written)
    return written;
  // The warning comes after the WAV was written, and only when some subtitle file was asked for.
  if (!timed && subtitles.any()) {
    if (auto warned = write_console(stderr, "model không xuất timing (slot_durations); bỏ qua phụ đề\n"); !warned)
      return warned;
  }
  // The duration is samples over rate; for example, 48000 samples at 24000 Hz print "2.00s".
  return write_console(stderr, fmt::format("wrote {} ({} samples, {:.2f}s @ {} Hz)\n", display_path(args.output),
                                           output->samples.size(),
                                           static_cast<double>(output->samples.size()) /
                                               static_cast<double>(output->sample_rate),
                                           output->sample_rate));
}

Result<void> run_stream(const StreamArgs& args) {
  // `stream` loads only separate model files, not an oac or obnd archive.
  auto engine = ort::load_model_files(args.acoustic, args.vocoder);
  if (!engine) return std::unexpected(std::move(engine.error()));
  // Unlike `synth`, the stream keeps the default frontend and the default peak normalization.
  engine::SynthOptions options = base_options(args.max_chars, args.speed, args.alpha, args.fixed_pauses);

  StreamCollection collection;
  // The callback always answers go_on, so the stream is never cancelled from here.
  auto summary = engine::synthesize_stream(*engine, args.text, options, [&collection](engine::SynthStreamEvent event) {
    return collect_stream_event(collection, std::move(event));
  });
  if (!summary) return std::unexpected(std::move(summary.error()));

  // The WAV is encoded only after every event has been gathered.
  auto wav = audio::encode_wav_pcm16(collection.samples, summary->sample_rate);
  if (!wav) return std::unexpected(std::move(wav.error()));
  // With no units there are no timings, so only the WAV is written, even when subtitle paths were
  // given, and no warning is printed.
  if (collection.units.empty()) {
    if (auto written = write_synthesis_files(args.output, *wav); !written) return written;
  } else {
    // A zero rate is replaced by 1 only for this division. For example, 36000 samples at 24000 Hz
    // give 1500 ms. The document still receives the original rate.
    std::uint64_t rate = summary->sample_rate == 0 ? 1 : summary->sample_rate;
    std::uint64_t duration_ms = static_cast<std::uint64_t>(collection.samples.size()) * 1000 / rate;
    auto document = text::build_karaoke_document(std::move(collection.units), summary->sample_rate, duration_ms,
                                                 text::karaoke_line_chars);
    if (auto written = write_synthesis_files(args.output, *wav, {args.srt, args.vtt, args.vtt_karaoke, args.karaoke},
                                             subtitle_texts(document));
        !written)
      return written;
  }
  return write_console(stderr, fmt::format("wrote {} ({} samples, {} chunks, cancelled={})\n",
                                           display_path(args.output), collection.samples.size(), summary->chunks,
                                           summary->cancelled));
}

}  // namespace orvane::cli
