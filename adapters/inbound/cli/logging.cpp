/*
 * Sets up process logging: a filter is read from ORVANE_LOG or taken from the defaults, a coloured
 * or plain standard-output sink is chosen, and one spdlog logger is registered for each of the two
 * targets at the level the filter gives it. The runtime's own messages are then routed through a
 * hook into the runtime logger, with their severities mapped to spdlog levels. The two loggers can
 * only be fetched by name after install_logging has registered them.
 */
#include "adapters/inbound/cli/logging.hpp"

#include <unistd.h>

#include <cstdlib>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "adapters/inbound/cli/report.hpp"
#include "adapters/outbound/ort/runtime.hpp"
#include "core/common/log_target.hpp"
#include "core/common/unicode.hpp"

namespace orvane::cli {
namespace {

constexpr std::string_view kOwnTarget = own_log_target;
constexpr std::string_view kRuntimeTarget = "ort";

// Matching ignores ASCII case: OR-ing 0x20 lowercases a letter, so "WARN" matches "warn"; "error"
// maps to spdlog's err level.
std::optional<spdlog::level::level_enum> parse_level(std::string_view text) {
  static constexpr std::pair<std::string_view, spdlog::level::level_enum> levels[] = {
      {"trace", spdlog::level::trace}, {"debug", spdlog::level::debug}, {"info", spdlog::level::info},
      {"warn", spdlog::level::warn},   {"error", spdlog::level::err},   {"off", spdlog::level::off}};
  for (const auto& [name, level] : levels) {
    if (text.size() == name.size() &&
        std::equal(text.begin(), text.end(), name.begin(), [](char a, char b) { return (a | 0x20) == b; }))
      return level;
  }
  return std::nullopt;
}

}  // namespace

// Only an exact target name matches; any other target gets the fallback level.
spdlog::level::level_enum LogFilter::level_of(std::string_view target) const {
  auto it = targets.find(target);
  return it == targets.end() ? fallback : it->second;
}

// Only the two known targets get levels here; every other target uses the filter's fallback.
LogFilter default_log_filter() {
  LogFilter filter;
  filter.targets.emplace(kOwnTarget, spdlog::level::info);
  filter.targets.emplace(kRuntimeTarget, spdlog::level::warn);
  return filter;
}

// Directives are comma-separated: a level sets the fallback, a bare target gets trace, and
// target=level sets that target. For example, "warn,ort=error,foo" gives fallback warn, ort error
// and foo trace. A later directive for the same target replaces an earlier one, and one bad
// directive refuses the whole text.
std::optional<LogFilter> parse_log_filter(std::string_view text) {
  LogFilter filter;
  bool any = false;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string_view directive = text.substr(0, comma);
    // Without a comma the rest is consumed, which ends the loop.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    if (directive.empty()) continue;
    std::size_t equals = directive.find('=');
    if (equals == std::string_view::npos) {
      if (auto level = parse_level(directive)) {
        filter.fallback = *level;
      } else {
        // A bare target enables everything of it.
        if (directive.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
        filter.targets.insert_or_assign(std::string(directive), spdlog::level::trace);
      }
    } else {
      auto level = parse_level(directive.substr(equals + 1));
      std::string_view target = directive.substr(0, equals);
      // An unknown level or an empty target such as "=info" refuses the text.
      if (!level || target.empty()) return std::nullopt;
      filter.targets.insert_or_assign(std::string(target), *level);
    }
    any = true;
  }
  // Text made only of commas sets nothing and is refused.
  if (!any) return std::nullopt;
  return filter;
}

// Colour is used only on a terminal, and only when NO_COLOR is unset, empty or not valid UTF-8.
bool colour_wanted(const char* no_color, bool terminal) {
  return terminal && (no_color == nullptr || *no_color == '\0' || !unicode::is_valid_utf8(no_color));
}

void install_logging() {
  LogFilter filter = default_log_filter();
  // An unparsable ORVANE_LOG leaves the defaults in place without reporting.
  if (const char* text = std::getenv("ORVANE_LOG")) {
    if (auto parsed = parse_log_filter(text)) filter = *parsed;
  }
  spdlog::sink_ptr sink;
  if (colour_wanted(std::getenv("NO_COLOR"), ::isatty(STDOUT_FILENO) == 1)) {
    // The terminal check already ran, so colour is forced instead of being detected again.
    sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(spdlog::color_mode::always);
  } else {
    sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  }
  // Both loggers write to the one sink, so their lines share a single stream.
  for (std::string_view target : {kOwnTarget, kRuntimeTarget}) {
    auto logger = std::make_shared<spdlog::logger>(std::string(target), sink);
    logger->set_level(filter.level_of(target));
    spdlog::register_logger(logger);
  }
  auto runtime = spdlog::get(std::string(kRuntimeTarget));
  ort::set_runtime_log_hook(
      [runtime](ort::LogSeverity severity, std::string_view category, std::string_view message) {
        // The table is indexed by the severity's integer value, so LogSeverity must run from 0 to
        // 4 in this order.
        static constexpr spdlog::level::level_enum by_severity[] = {
            spdlog::level::trace, spdlog::level::info, spdlog::level::warn, spdlog::level::err,
            spdlog::level::critical};
        // The runtime's messages may quote a model file's own names: shown as every console line.
        runtime->log(by_severity[static_cast<int>(severity)], "{}: {}", printable_text(category),
                     printable_text(message));
      });
}

}  // namespace orvane::cli
