#include "adapters/inbound/tui/jobs.hpp"

#include <exception>
#include <utility>

#include <fmt/format.h>

#include "adapters/outbound/ort/loaders.hpp"
#include "core/application/engine/synthesis.hpp"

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
      auto output = engine::synthesize(*engine, job->text, job->options);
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

}  // namespace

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
