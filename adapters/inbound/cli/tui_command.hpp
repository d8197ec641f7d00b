#pragma once
// `tui` and the start without a subcommand: the terminal UI with the command's options.

#include "adapters/inbound/cli/grammar.hpp"
#include "core/common/error.hpp"

namespace orvane::cli {

// Every option of `tui` handed to the terminal UI unchanged.
Result<void> run_tui(const TuiCliArgs& args);
// The terminal UI with its own defaults.
Result<void> run_tui_defaults();

}  // namespace orvane::cli
