#pragma once
// The process's one log subscriber: lines on standard output, filtered by ORVANE_LOG.
// The program's own code logs one event, the server closing a client that took nothing for
// its write bound (target "orvane"); the other lines come from the libraries it drives (the
// ONNX Runtime's own log under the target "ort").

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <spdlog/common.h>

namespace orvane::cli {

// A filter: a default level and levels per target ("info", "ort=warn", "warn,orvane=debug").
struct LogFilter {
  spdlog::level::level_enum fallback = spdlog::level::off;
  std::map<std::string, spdlog::level::level_enum, std::less<>> targets;

  spdlog::level::level_enum level_of(std::string_view target) const;
};

// The default: the program's own target at info, the runtime's at warn, nothing else.
LogFilter default_log_filter();
// Parses a filter text; nullopt when it is not a valid filter.
std::optional<LogFilter> parse_log_filter(std::string_view text);

// Colours only on a terminal (a log file or a pipe gets plain lines), and there unless NO_COLOR
// holds a non-empty text; bytes that are not UTF-8 are no text.
bool colour_wanted(const char* no_color, bool terminal);

// Installs the subscriber from ORVANE_LOG, NO_COLOR and whether standard output is a terminal,
// before anything else runs.
void install_logging();

}  // namespace orvane::cli
