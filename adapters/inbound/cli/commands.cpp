#include "adapters/inbound/cli/commands.hpp"

#include <fmt/format.h>

namespace orvane::cli {
namespace {

Result<void> not_available(std::string_view what) {
  return fail(fmt::format("{} chưa có trong bản dựng này", what));
}

}  // namespace

Result<void> run(const Cli& cli) {
  if (!cli.command) return not_available("tui");
  return std::visit(
      [](const auto& command) -> Result<void> {
        using T = std::decay_t<decltype(command)>;
        if constexpr (std::is_same_v<T, InspectArgs>) return not_available("inspect");
        else if constexpr (std::is_same_v<T, SynthArgs>) return not_available(command.server ? "synth --server" : "synth");
        else if constexpr (std::is_same_v<T, StreamArgs>) return not_available("stream");
        else if constexpr (std::is_same_v<T, ModelsArgs>) return not_available("models");
        else if constexpr (std::is_same_v<T, OacArgs>) return not_available("oac");
        else if constexpr (std::is_same_v<T, ObndArgs>) return not_available("obnd");
        else if constexpr (std::is_same_v<T, TuiCliArgs>) return not_available("tui");
        else if constexpr (std::is_same_v<T, ServerArgs>) return not_available("server");
        else return not_available("bench");
      },
      *cli.command);
}

}  // namespace orvane::cli
