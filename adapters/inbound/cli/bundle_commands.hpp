#pragma once
// The commands that look into models and bundles or make bundles: `inspect` and the `pack`,
// `inspect` and `unpack` subcommands of `oac` and `obnd`. Their lines go to standard output.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "adapters/inbound/cli/grammar.hpp"
#include "core/common/error.hpp"

namespace orvane::cli {

Result<void> run_inspect(const InspectArgs& args);
Result<void> run_oac(const OacArgs& args);
Result<void> run_obnd(const ObndArgs& args);

// The front end's resource directory for a pack: the one given, else the repository's,
// looked for from the directory above the repository and then from its top; none when
// neither exists (the bundle then holds no front-end files).
std::optional<Path> resolve_frontend_dir(const std::optional<Path>& explicit_dir);

// The eight lines of `inspect`, from what was loaded and where it came from.
struct InspectReport {
  std::string runtime_build;
  std::string acoustic_source;
  std::string vocoder_source;
  std::string acoustic_sha256;
  std::string vocoder_sha256;
  std::map<std::string, std::string> metadata;
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};
std::string format_inspect_report(const InspectReport& report);

}  // namespace orvane::cli
