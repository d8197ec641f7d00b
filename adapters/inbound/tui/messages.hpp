#pragma once
// The messages between the terminal UI's threads: events to the UI thread and requests to the
// local worker. Plain values; each thread owns what it receives.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "adapters/inbound/tui/browser.hpp"
#include "core/application/engine/options.hpp"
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
struct Repos {
  std::vector<HfModel> hits;
};
struct RepoFiles {
  std::vector<HfFile> files;
};
struct Downloaded {
  std::filesystem::path path;
};
struct HubFailed {
  std::string text;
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

}  // namespace orvane::tui
