#include "adapters/inbound/tui/jobs.hpp"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "adapters/outbound/hub/remote_client.hpp"
#include "adapters/outbound/ort/loaders.hpp"
#include "core/application/engine/synthesis.hpp"
#include "core/domain/text/clean.hpp"

namespace orvane::tui {

namespace {

namespace fs = std::filesystem;

std::string model_line(std::string_view lead, const ort::ModelInfo& info) {
  return fmt::format("{} · {} Hz · {} · {}", lead, info.sample_rate, info.arch, info.vocab_version);
}

Result<ort::Engine> load_start_engine(const LocalWorkerStart& start) {
  if (start.oac) return ort::load_engine_from_oac(*start.oac, start.vocoder);
  if (start.obnd) return ort::load_engine_from_obnd(*start.obnd);
  return ort::load_model_files(start.acoustic, start.vocoder);
}

void serve(LocalWorkerStart& start) {
  // Sends that find the UI gone are dropped: there is no one left to tell.
  (void)start.events.send(event::Status{"Đang nạp model local…"});
  std::optional<ort::Engine> engine;
  if (auto loaded = load_start_engine(start)) {
    engine.emplace(std::move(*loaded));
    (void)start.events.send(event::Ready{model_line("Local sẵn sàng", engine->info)});
  } else {
    (void)start.events.send(event::Failed{fmt::format("nạp model: {}", loaded.error().text())});
  }
  while (auto request = start.requests.receive()) {
    if (auto* job = std::get_if<request::Synthesize>(&*request)) {
      if (!engine) {
        (void)start.events.send(event::Failed{"Model local chưa sẵn sàng"});
        continue;
      }
      const auto started = std::chrono::steady_clock::now();
      auto output = engine::synthesize(*engine, job->text, job->options, start.stop);
      const auto elapsed = std::chrono::steady_clock::now() - started;
      if (!output) {
        (void)start.events.send(event::Failed{output.error().text()});
        continue;
      }
      (void)start.events.send(event::Done{JobResult{std::move(output->wav), std::move(output->karaoke),
                                                    elapsed_ms(elapsed), false}});
      continue;
    }
    const auto& swap = std::get<request::LoadBundle>(*request);
    auto loaded = load_bundle_by_extension(swap.path, start.vocoder);
    if (!loaded) {
      (void)start.events.send(event::Failed{fmt::format("đổi model: {}", loaded.error().text())});
      continue;
    }
    // The old engine goes only once the new one has loaded.
    engine.emplace(std::move(*loaded));
    (void)start.events.send(event::Ready{model_line("Đã đổi model", engine->info)});
  }
}

// One exchange with the server, timed whole.
Result<JobResult> ask_server(const RemoteJob& job, std::stop_token stop) {
  const auto started = std::chrono::steady_clock::now();
  // A token of blanks only is no token; any other goes as it was given.
  std::optional<std::string> token;
  if (job.token && !text::strip_whitespace(*job.token).empty()) token = job.token;
  hub::RemoteTtsClient client = hub::RemoteTtsClient::create(job.server, std::move(token));
  client.stop = std::move(stop);
  hub::HttpTtsRequest request = hub::HttpTtsRequest::with_defaults();
  request.text = job.text;
  request.speed = job.speed;
  request.alpha = job.alpha;
  request.max_chars = job.max_chars;
  request.fixed_pauses = job.fixed_pauses;
  request.peak_normalize = job.peak_normalize;
  request.dialect = job.dialect;
  request.resolve_oov = job.resolve_oov;
  // The user's phrase readings travel as overrides; the request's own dictionary stays unset.
  request.overrides = job.dictionary;
  auto answer = client.synthesize_karaoke(request);
  if (!answer) return std::unexpected(hub::with_answer_advice(std::move(answer.error()), true));
  auto wav = hub::decode_audio_base64(*answer);
  if (!wav) return std::unexpected(std::move(wav.error()));
  return JobResult{std::move(*wav), std::move(answer->karaoke), elapsed_ms(std::chrono::steady_clock::now() - started),
                   true};
}

TuiEvent hub_outcome(const hub::ModelHub& hub, const HubOperation& operation) {
  auto failed = [](const Error& error) -> TuiEvent { return event::HubFailed{error.text()}; };
  if (const auto* search = std::get_if<hub_operation::Search>(&operation)) {
    auto hits = hub.search(search->query, hub_search_limit);
    return hits ? TuiEvent(event::Repos{std::move(*hits)}) : failed(hits.error());
  }
  if (const auto* listing = std::get_if<hub_operation::ListFiles>(&operation)) {
    auto files = hub.list_files(listing->repo);
    return files ? TuiEvent(event::RepoFiles{std::move(*files)}) : failed(files.error());
  }
  const auto& download = std::get<hub_operation::Download>(operation);
  auto installed = hub.download_and_verify(download.repo, download.path);
  return installed ? TuiEvent(event::Downloaded{std::move(installed->path)}) : failed(installed.error());
}

}  // namespace

void remote_job_main(RemoteJobStart start) {
  TuiEvent outcome;
  // A failure that escapes (memory running out) is the job's failure, not the program's end.
  try {
    auto result = ask_server(start.job, std::move(start.stop));
    outcome = result ? TuiEvent(event::Done{std::move(*result)}) : TuiEvent(event::Failed{result.error().text()});
  } catch (const std::exception& error) {
    outcome = event::Failed{error.what()};
  }
  (void)start.job_events.send(std::move(outcome));
}

void forward_events_main(Receiver<TuiEvent> job_events, Sender<TuiEvent> events) {
  while (auto event = job_events.receive()) {
    if (!events.send(std::move(*event))) return;
  }
}

void hub_operation_main(Sender<TuiEvent> events, hub::ModelHub hub, HubOperation operation, std::uint64_t call) {
  TuiEvent outcome;
  try {
    outcome = hub_outcome(hub, operation);
  } catch (const std::exception& error) {
    outcome = event::HubFailed{error.what()};
  }
  // A call stopped because the user gave up on it (or quit) fails for that reason alone:
  // nobody waits for that news. What it achieved before the stop is still told.
  if (std::holds_alternative<event::HubFailed>(outcome) && hub.site.stop.stop_requested()) return;
  std::visit(
      [call](auto& answer) {
        if constexpr (requires { answer.call; }) answer.call = call;
      },
      outcome);
  (void)events.send(std::move(outcome));
}

std::uint64_t elapsed_ms(std::chrono::nanoseconds elapsed) {
  const auto whole_seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto rest = elapsed - whole_seconds;
  return static_cast<std::uint64_t>(whole_seconds.count()) * 1000 +
         static_cast<std::uint64_t>(rest.count()) / 1'000'000;
}

Result<ort::Engine> load_bundle_by_extension(const fs::path& path, const fs::path& vocoder) {
  const std::string extension = path.extension().native();
  if (extension == ".obnd") return ort::load_engine_from_obnd(path);
  if (extension == ".oac") return ort::load_engine_from_oac(path, vocoder);
  return fail("model browser chỉ tải .oac/.obnd");
}

void local_worker_main(LocalWorkerStart start) {
  // A failure that escapes (memory running out) ends the worker with its text; the request
  // channel closes with it, so the next job reports that the worker has stopped.
  try {
    serve(start);
  } catch (const std::exception& error) {
    (void)start.events.send(event::Failed{error.what()});
  }
}

}  // namespace orvane::tui
