/*
 * Runs the four model-hub subcommands. run_models picks one from the ModelsArgs variant. Each
 * builds a hub::ModelHub on a directory and calls one hub operation. It then turns every result
 * into one line and writes the whole text at once through write_console. A hub error is passed up
 * unchanged, so a failed call prints nothing on standard output.
 */
#include "adapters/inbound/cli/models_commands.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "adapters/inbound/cli/report.hpp"
#include "adapters/inbound/cli/synth_commands.hpp"
#include "adapters/outbound/hub/model_hub.hpp"

namespace orvane::cli {
namespace {

// Search and listing do not use the directory.
const Path kModelsDir = "models";

Result<void> run_models_search(const ModelsSearch& args) {
  // The limit is narrowed to std::size_t for the hub. Search and listing build the hub on
  // kModelsDir, which they do not use.
  auto models = hub::ModelHub{kModelsDir}.search(args.query, static_cast<std::size_t>(args.limit));
  if (!models) return std::unexpected(std::move(models.error()));
  std::string out;
  for (const auto& model : *models) {
    const auto bundles = model.bundle_files();
    // A model without bundle files shows "bundles=none"; otherwise its bundle names are joined by
    // commas, as in "bundles=x,y".
    out += fmt::format("{}  downloads={} likes={} bundles={}\n", model.id, model.downloads, model.likes,
                       bundles.empty() ? "none" : fmt::format("{}", fmt::join(bundles, ",")));
  }
  return write_console(stdout, out);
}

Result<void> run_models_files(const ModelsFiles& args) {
  auto files = hub::ModelHub{kModelsDir}.list_files(args.repo);
  if (!files) return std::unexpected(std::move(files.error()));
  std::string out;
  for (const auto& file : *files) out += fmt::format("{}\t{} B\n", file.path, file.size);
  return write_console(stdout, out);
}

Result<void> run_models_download(const ModelsDownload& args) {
  // The hub is built on the output directory, so the download lands there, and the line reports
  // the installed path and its size in bytes.
  auto installed = hub::ModelHub{args.output}.download_and_verify(args.repo, args.path);
  if (!installed) return std::unexpected(std::move(installed.error()));
  return write_console(stdout,
                       fmt::format("wrote {} ({} B)\n", display_path(installed->path), installed->size_bytes));
}

Result<void> run_models_installed(const ModelsInstalled& args) {
  std::string out;
  // list_installed returns a plain list, not a Result, so this command fails only when standard
  // output cannot be written.
  for (const auto& bundle : hub::ModelHub{args.directory}.list_installed())
    out += fmt::format("{}\t{}\t{} B\n", bundle.kind, display_path(bundle.path), bundle.size_bytes);
  return write_console(stdout, out);
}

}  // namespace

Result<void> run_models(const ModelsArgs& args) {
  return std::visit(
      [](const auto& command) -> Result<void> {
        using T = std::decay_t<decltype(command)>;
        // The final else is taken by ModelsInstalled, the one alternative left once the other
        // three are matched.
        if constexpr (std::is_same_v<T, ModelsSearch>) return run_models_search(command);
        else if constexpr (std::is_same_v<T, ModelsFiles>) return run_models_files(command);
        else if constexpr (std::is_same_v<T, ModelsDownload>) return run_models_download(command);
        else return run_models_installed(command);
      },
      args.command);
}

}  // namespace orvane::cli
