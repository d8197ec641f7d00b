// The program entry: logging first, then the command line, then exactly one command.

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "adapters/inbound/cli/commands.hpp"
#include "adapters/inbound/cli/grammar.hpp"
#include "adapters/inbound/cli/logging.hpp"
#include "adapters/inbound/cli/report.hpp"
#include "core/domain/obnd/archive.hpp"
#include "core/common/files.hpp"

int main(int argc, char** argv) {
  orvane::cli::install_logging();
  std::vector<std::string> args(argv, argv + argc);
  auto parsed = orvane::cli::parse_command_line(args);
  if (auto* exit = std::get_if<orvane::cli::ParseExit>(&parsed)) return exit->status;
  auto outcome = orvane::cli::run(std::get<orvane::cli::Cli>(parsed));
  // Standard output that cannot be written out (a full disk) fails the command too.
  if (outcome && std::fflush(stdout) != 0)
    outcome = orvane::fail(orvane::os_error_text(errno));
  if (!outcome) {
    std::fflush(stdout);
    (void)orvane::cli::write_console(stderr, orvane::cli::format_error_report(outcome.error()));
    return 1;
  }
  return 0;
}
