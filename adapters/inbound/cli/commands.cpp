#include "adapters/inbound/cli/commands.hpp"

#include <fmt/format.h>

#include "adapters/inbound/cli/bench.hpp"
#include "adapters/inbound/cli/bundle_commands.hpp"
#include "adapters/inbound/cli/synth_commands.hpp"
#include "adapters/inbound/cli/tui_command.hpp"

namespace orvane::cli {
namespace {

Result<void> not_available(std::string_view what) {
  return fail(fmt::format("{} chưa có trong bản dựng này", what));
}

}  // namespace

Result<void> run(const Cli& cli) {
  if (!cli.command) return run_tui_defaults();
  return std::visit(
      [](const auto& command) -> Result<void> {
        using T = std::decay_t<decltype(command)>;
        if constexpr (std::is_same_v<T, InspectArgs>) return run_inspect(command);
        else if constexpr (std::is_same_v<T, SynthArgs>)
          return command.server ? not_available("synth --server") : run_synth(command);
        else if constexpr (std::is_same_v<T, StreamArgs>) return run_stream(command);
        else if constexpr (std::is_same_v<T, ModelsArgs>) return not_available("models");
        else if constexpr (std::is_same_v<T, OacArgs>) return run_oac(command);
        else if constexpr (std::is_same_v<T, ObndArgs>) return run_obnd(command);
        else if constexpr (std::is_same_v<T, TuiCliArgs>) return run_tui(command);
        else if constexpr (std::is_same_v<T, ServerArgs>) return not_available("server");
        else return run_bench(command);
      },
      *cli.command);
}

}  // namespace orvane::cli
