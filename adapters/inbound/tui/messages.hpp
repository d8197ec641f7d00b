#pragma once
// The messages between the terminal UI's threads: events to the UI thread, requests to the
// local worker, and what a remote job or a hub call is started with. Plain values; each
// thread owns what it receives.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "adapters/inbound/tui/browser.hpp"
#include "core/application/engine/options.hpp"
#include "core/domain/text/frontend.hpp"
#include "core/domain/text/karaoke.hpp"

namespace orvane::tui {

// The outcome of one successful synthesis job.
struct JobResult {
  std::vector<std::uint8_t> wav;  // the whole WAV file
  std::optional<text::KaraokeDocument> karaoke;
  std::uint64_t elapsed_ms = 0;
  bool remote = false;
};

namespace event {
struct Status {
  std::string text;
};
struct Ready {
  std::string text;
};
struct Done {
  JobResult result;
};
struct Failed {
  std::string text;
};
// The answers of the model browser's hub calls; each names the call it answers, so that an
// answer to a call the browser has given up on is known as such.
struct Repos {
  std::vector<HfModel> hits;
  std::uint64_t call = 0;
};
struct RepoFiles {
  std::vector<HfFile> files;
  std::uint64_t call = 0;
};
struct Downloaded {
  std::filesystem::path path;
  std::uint64_t call = 0;
};
struct HubFailed {
  std::string text;
  std::uint64_t call = 0;
};
}  // namespace event

using TuiEvent = std::variant<event::Status, event::Ready, event::Done, event::Failed, event::Repos,
                              event::RepoFiles, event::Downloaded, event::HubFailed>;

namespace request {
struct Synthesize {
  std::string text;  // already trimmed
  engine::SynthOptions options;
};
struct LoadBundle {
  std::filesystem::path path;
};
}  // namespace request

using WorkerRequest = std::variant<request::Synthesize, request::LoadBundle>;

// Everything a remote job is started with, copied so later edits do not reach it.
struct RemoteJob {
  std::string server;
  std::string text;  // trimmed
  std::string dialect;
  std::optional<std::string> token;
  std::size_t max_chars = 0;  // as set, not clamped
  std::optional<text::TextMap> dictionary;  // only when it holds a rule
  float speed = 1.0f;
  float alpha = 1.5f;
  bool fixed_pauses = false;
  bool peak_normalize = false;
  bool resolve_oov = true;
};

// The model browser's calls of the model hub.
namespace hub_operation {
struct Search {
  std::string query;
};
struct ListFiles {
  std::string repo;
};
struct Download {
  std::string repo;
  std::string path;
};
}  // namespace hub_operation
using HubOperation = std::variant<hub_operation::Search, hub_operation::ListFiles, hub_operation::Download>;

}  // namespace orvane::tui
