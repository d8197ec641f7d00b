#pragma once
// The bodies of the terminal UI's worker threads. The local worker is the one thread that
// loads a model, owns the engine for the whole run and serves synthesis and model-swap
// requests one at a time. A remote job asks a running server and sends its one event through
// a forwarder; a hub call asks the model hub and sends its one event straight. Every outcome
// reaches the UI thread as an event; a send that finds the UI gone is dropped.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>

#include "adapters/inbound/tui/channel.hpp"
#include "adapters/inbound/tui/messages.hpp"
#include "adapters/outbound/hub/model_hub.hpp"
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
  std::stop_token stop;  // ends a synthesis in hand before its next chunk
};

// The worker's body: loads the model (an acoustic-only bundle, else a full bundle, else the
// two ONNX files), then serves requests until the request channel closes. A synthesis stopped
// through `stop` sends nothing but a failure that no one reads any more.
void local_worker_main(LocalWorkerStart start);

struct RemoteJobStart {
  Sender<TuiEvent> job_events;  // the job's private channel, read by its forwarder
  RemoteJob job;
  std::stop_token stop;  // ends the exchange with the server early
};

// Sends `Done` (remote) or `Failed` with the client's text into the job's channel.
void remote_job_main(RemoteJobStart start);
// Passes the job channel's events on until that channel closes or the UI is gone.
void forward_events_main(Receiver<TuiEvent> job_events, Sender<TuiEvent> events);

// The hits of a search.
inline constexpr std::size_t hub_search_limit = 20;

// One hub call over `hub` (whose site carries the stop): `Repos`, `RepoFiles` or
// `Downloaded`, else `HubFailed` with the hub's text; nothing when it failed after a stop.
void hub_operation_main(Sender<TuiEvent> events, hub::ModelHub hub, HubOperation operation, std::uint64_t call);

// A downloaded bundle by its extension, exactly "obnd" or "oac"; anything else is refused
// with "model browser chỉ tải .oac/.obnd".
Result<ort::Engine> load_bundle_by_extension(const std::filesystem::path& path,
                                             const std::filesystem::path& vocoder);

// Whole milliseconds of a duration, truncated.
std::uint64_t elapsed_ms(std::chrono::nanoseconds elapsed);

}  // namespace orvane::tui
