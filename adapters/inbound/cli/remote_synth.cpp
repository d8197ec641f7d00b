/*
 * Sends one synthesis request to a running server and writes the WAV and subtitle files from its
 * answer. It loads both optional JSON maps first, then copies the command's settings into a
 * hub::HttpTtsRequest. After that it takes one of two calls: the plain WAV call when no subtitle
 * file is asked for, or else the karaoke call, whose answer carries base64 audio plus SRT, VTT and
 * karaoke data. Both paths end in write_synthesis_files and a summary line on standard error that
 * names the server in its displayed form.
 */
#include "adapters/inbound/cli/remote_synth.hpp"

#include <fmt/format.h>

#include "adapters/inbound/cli/report.hpp"
#include "adapters/inbound/cli/synth_commands.hpp"
#include "adapters/outbound/hub/remote_client.hpp"

namespace orvane::cli {
namespace {

// The command line can also offer the plain call, which answers far fewer bytes.
Error with_answer_advice(Error error, bool karaoke) {
  // Errors from the plain call get no extra text. Those from the karaoke call also suggest
  // dropping the four subtitle flags so that only the WAV is fetched.
  return hub::with_answer_advice(
      std::move(error), karaoke, karaoke ? ", hoặc bỏ --srt, --vtt, --vtt-karaoke và --karaoke để chỉ nhận WAV" : "");
}

}  // namespace

Result<void> run_synth_remote(const SynthArgs& args) {
  // args.server is dereferenced without a check, so this runs only when a server was given.
  const std::string& server = *args.server;
  const std::string shown_server = hub::displayed_url(server);
  const auto client = hub::RemoteTtsClient::create(server, args.token);
  // Both maps are loaded before any request, so a missing or malformed JSON file fails the command
  // before the server is contacted.
  auto overrides = load_json_map(args.overrides);
  if (!overrides) return std::unexpected(std::move(overrides.error()));
  auto custom_reading = load_json_map(args.custom_reading);
  if (!custom_reading) return std::unexpected(std::move(custom_reading.error()));

  // Fields that are not copied from the arguments keep the request's defaults.
  auto request = hub::HttpTtsRequest::with_defaults();
  request.text = args.text;
  request.dialect = args.dialect;
  request.max_chars = args.max_chars;
  request.speed = args.speed;
  request.alpha = args.alpha;
  request.fixed_pauses = args.fixed_pauses;
  request.peak_normalize = args.peak_normalize;
  request.resolve_oov = args.resolve_oov;
  request.overrides = std::move(*overrides);
  request.custom_reading = std::move(*custom_reading);

  const SubtitlePaths subtitles{args.srt, args.vtt, args.vtt_karaoke, args.karaoke};
  // With no subtitle file asked for, the WAV-only call is used, whose answer is far smaller.
  if (!subtitles.any()) {
    auto wav = client.synthesize_wav(request);
    if (!wav) return std::unexpected(with_answer_advice(std::move(wav.error()), false));
    if (auto written = write_synthesis_files(args.output, *wav); !written) return written;
    return write_console(stderr, fmt::format("server {}: wrote {}\n", shown_server, display_path(args.output)));
  }

  auto answer = client.synthesize_karaoke(request);
  if (!answer) return std::unexpected(with_answer_advice(std::move(answer.error()), true));
  // The audio arrives as base64 inside the karaoke answer and must be decoded before it can be
  // written.
  auto wav = hub::decode_audio_base64(*answer);
  if (!wav) return std::unexpected(std::move(wav.error()));
  // SRT and both VTT texts come straight from the answer, and only the karaoke JSON is rendered
  // here. The lambdas capture answer by reference and run inside write_synthesis_files while
  // answer is still alive.
  const SubtitleTexts texts{[&] { return answer->srt; }, [&] { return answer->vtt; },
                            [&] { return answer->vtt_karaoke; }, [&] { return karaoke_document_json(answer->karaoke); }};
  if (auto written = write_synthesis_files(args.output, *wav, subtitles, texts); !written) return written;
  return write_console(stderr, fmt::format("server {}: wrote {} ({} ms, {} units, {} lines)\n", shown_server,
                                           display_path(args.output), answer->duration_ms,
                                           answer->karaoke.units.size(), answer->karaoke.lines.size()));
}

}  // namespace orvane::cli
