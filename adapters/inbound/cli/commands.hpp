#pragma once
// Dispatch of a parsed command line to its handler, and the handlers of each command group.

#include "adapters/inbound/cli/grammar.hpp"
#include "core/common/error.hpp"

namespace orvane::cli {

// Runs the one command the line names (the terminal UI without one).
Result<void> run(const Cli& cli);

}  // namespace orvane::cli
