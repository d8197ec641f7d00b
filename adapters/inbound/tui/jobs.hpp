#pragma once
// The local worker: the one thread that loads a model, owns the engine for the whole run of
// the terminal UI and serves synthesis and model-swap requests one at a time, reporting each
// outcome as an event to the UI thread.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "adapters/inbound/tui/channel.hpp"
#include "adapters/inbound/tui/messages.hpp"
#include "adapters/outbound/ort/model_session.hpp"
#include "core/common/error.hpp"

namespace orvane::tui {

struct LocalWorkerStart {
  Sender<TuiEvent> events;
  Receiver<WorkerRequest> requests;
  std::filesystem::path vocoder;
  std::filesystem::path acoustic;
  std::optional<std::filesystem::path> oac;
  std::optional<std::filesystem::path> obnd;
};

// The worker's body: loads the model (an acoustic-only bundle, else a full bundle, else the
// two ONNX files), then serves requests until the request channel closes.
void local_worker_main(LocalWorkerStart start);

// A downloaded bundle by its extension, exactly "obnd" or "oac"; anything else is refused
// with "model browser chỉ tải .oac/.obnd".
Result<ort::Engine> load_bundle_by_extension(const std::filesystem::path& path,
                                             const std::filesystem::path& vocoder);

// Whole milliseconds of a duration, truncated.
std::uint64_t elapsed_ms(std::chrono::nanoseconds elapsed);

}  // namespace orvane::tui
