/*
 * Routes a parsed command line to its handler. No command opens the terminal UI with its defaults;
 * otherwise std::visit picks the handler by the type of the parsed arguments.
 */
#include "adapters/inbound/cli/commands.hpp"

#include "adapters/inbound/cli/bench.hpp"
#include "adapters/inbound/cli/bundle_commands.hpp"
#include "adapters/inbound/cli/models_commands.hpp"
#include "adapters/inbound/cli/remote_synth.hpp"
#include "adapters/inbound/cli/server_command.hpp"
#include "adapters/inbound/cli/synth_commands.hpp"
#include "adapters/inbound/cli/tui_command.hpp"

namespace orvane::cli {

Result<void> run(const Cli& cli) {
  if (!cli.command) return run_tui_defaults();
  return std::visit(
      [](const auto& command) -> Result<void> {
        using T = std::decay_t<decltype(command)>;
        // synth goes to the remote client when --server was given and runs locally otherwise. The
        // final else receives any type not matched above, which is the bench arguments.
        if constexpr (std::is_same_v<T, InspectArgs>) return run_inspect(command);
        else if constexpr (std::is_same_v<T, SynthArgs>)
          return command.server ? run_synth_remote(command) : run_synth(command);
        else if constexpr (std::is_same_v<T, StreamArgs>) return run_stream(command);
        else if constexpr (std::is_same_v<T, ModelsArgs>) return run_models(command);
        else if constexpr (std::is_same_v<T, OacArgs>) return run_oac(command);
        else if constexpr (std::is_same_v<T, ObndArgs>) return run_obnd(command);
        else if constexpr (std::is_same_v<T, TuiCliArgs>) return run_tui(command);
        else if constexpr (std::is_same_v<T, ServerArgs>) return run_server(command);
        else return run_bench(command);
      },
      *cli.command);
}

}  // namespace orvane::cli
