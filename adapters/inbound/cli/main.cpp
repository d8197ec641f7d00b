// The program entry: logging first, then the command line, then exactly one command.

#include <iostream>
#include <string>
#include <vector>

#include "adapters/inbound/cli/commands.hpp"
#include "adapters/inbound/cli/grammar.hpp"
#include "adapters/inbound/cli/logging.hpp"
#include "adapters/inbound/cli/report.hpp"

int main(int argc, char** argv) {
  orvane::cli::install_logging();
  std::vector<std::string> args(argv, argv + argc);
  auto parsed = orvane::cli::parse_command_line(args);
  if (auto* exit = std::get_if<orvane::cli::ParseExit>(&parsed)) return exit->status;
  auto outcome = orvane::cli::run(std::get<orvane::cli::Cli>(parsed));
  if (!outcome) {
    std::cout.flush();
    std::cerr << orvane::cli::format_error_report(outcome.error());
    return 1;
  }
  std::cout.flush();
  return 0;
}
