/*
 * Implements `inspect` and the `oac` and `obnd` command groups. run_inspect loads an engine by one
 * of four routes, labels where the models came from, and prints an eight-line report. run_oac and
 * run_obnd visit their subcommand variant and call pack, inspect or unpack. Pack builds a bundle,
 * checks its frontend vocabulary, then writes it. Inspect opens a bundle, prints its manifest and
 * sizes, then runs the same check. Unpack opens a bundle and extracts it to a directory. Each step
 * returns the first error it meets, and every line goes to standard output through write_console.
 */
#include "adapters/inbound/cli/bundle_commands.hpp"

#include <cstdio>
#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "adapters/inbound/cli/report.hpp"
#include "adapters/inbound/cli/synth_commands.hpp"
#include "adapters/outbound/ort/loaders.hpp"
#include "adapters/outbound/ort/model_session.hpp"
#include "adapters/outbound/ort/runtime.hpp"
#include "core/common/debug_format.hpp"
#include "core/domain/obnd/archive.hpp"
#include "core/domain/obnd/bundle_ops.hpp"
#include "core/common/files.hpp"

namespace orvane::cli {
namespace {

namespace fs = std::filesystem;

// Where the models of a bundle are shown to come from: the bundle and the entry inside it.
std::string bundle_entry_source(const Path& bundle, std::string_view entry) {
  // The label is "<bundle path> [<entry name>]", shown in place of a model file path.
  return fmt::format("{} [{}]", display_path(bundle), entry);
}

// The loaded engine together with the two source labels that the report prints.
struct LoadedModel {
  ort::Engine engine;
  std::string acoustic_source;
  std::string vocoder_source;
};

Result<LoadedModel> load_inspected_model(const InspectArgs& args) {
  // Precedence: --obnd wins over --from-bytes, which wins over --manifest, which wins over plain
  // files. The acoustic and vocoder paths always have defaults, so they are simply ignored when a
  // bundle is given.
  auto loaded = [&]() -> Result<ort::Engine> {
    if (args.obnd) return ort::load_engine_from_obnd(*args.obnd);
    if (args.from_bytes) {
      // With --from-bytes both files are read fully into memory, acoustic first. A read failure
      // returns before any engine is built.
      auto acoustic = read_file_content(args.acoustic);
      if (!acoustic) return std::unexpected(std::move(acoustic.error()));
      auto vocoder = read_file_content(args.vocoder);
      if (!vocoder) return std::unexpected(std::move(vocoder.error()));
      return ort::load_engine_from_bytes(*acoustic, *vocoder);
    }
    if (args.manifest) return ort::load_engine_with_manifest(args.acoustic, args.vocoder, *args.manifest);
    return ort::load_engine_from_files(args.acoustic, args.vocoder);
  }();
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // The labels follow the same precedence as the load, so the report names what was actually
  // loaded.
  if (args.obnd)
    return LoadedModel{std::move(*loaded), bundle_entry_source(*args.obnd, obnd::ACOUSTIC_ENTRY),
                       bundle_entry_source(*args.obnd, obnd::VOCODER_ENTRY)};
  return LoadedModel{std::move(*loaded), display_path(args.acoustic), display_path(args.vocoder)};
}

// Every printed line ends in a line feed, and a failed console write is returned to the caller.
Result<void> print_line(std::string_view line) { return write_console(stdout, fmt::format("{}\n", line)); }

// The size written, which is the file's size, also when the output is a pipe or a device.
Result<void> print_written_size(const Path& output, Result<std::uint64_t> written) {
  // A failed write returns its error before anything is printed.
  if (!written) return std::unexpected(std::move(written.error()));
  return print_line(fmt::format("wrote {} ({} B)", display_path(output), *written));
}

// Picks the opener at compile time; any bundle type other than OacBundle goes to the obnd opener.
template <class Bundle>
Result<Bundle> open_bundle(const Path& input) {
  if constexpr (std::is_same_v<Bundle, obnd::OacBundle>) return obnd::open_oac_file(input);
  else return obnd::open_obnd_file(input);
}

Result<void> oac_pack(const OacPack& args) {
  // Starts from the default pack options and replaces only the vocoder id with the --vocoder-id
  // value.
  obnd::OacPackOptions options = obnd::OacPackOptions::defaults();
  options.vocoder.id = args.vocoder_id;
  auto bundle = obnd::build_oac_bundle(args.acoustic, args.vocoder, resolve_frontend_dir(args.frontend_dir),
                                       std::move(options));
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  // The vocabulary check runs before the write, so a bundle that fails it never reaches disk.
  if (auto checked = obnd::check_oac_frontend_vocab(*bundle); !checked) return checked;
  return print_written_size(args.output, obnd::write_oac_file(*bundle, args.output));
}

Result<void> obnd_pack(const ObndPack& args) {
  auto bundle = obnd::build_obnd_bundle(args.acoustic, args.vocoder, resolve_frontend_dir(args.frontend_dir),
                                        obnd::ObndPackOptions::defaults());
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  if (auto checked = obnd::check_obnd_frontend_vocab(*bundle); !checked) return checked;
  return print_written_size(args.output, obnd::write_obnd_file(*bundle, args.output));
}

Result<void> oac_inspect(const BundleInspect& args) {
  auto bundle = open_bundle<obnd::OacBundle>(args.input);
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  // The manifest and sizes are printed before the vocabulary check, so a failing bundle still
  // shows what it holds.
  if (auto printed = print_line(fmt::format("{}\nacoustic: {} B; frontend: {}",
                                            obnd::write_oac_manifest_json(bundle->manifest), bundle->acoustic.size(),
                                            bundle->frontend.size()));
      !printed)
    return printed;
  if (auto checked = obnd::check_oac_frontend_vocab(*bundle); !checked) return checked;
  return print_line("runtime vocab: OK");
}

Result<void> obnd_inspect(const BundleInspect& args) {
  auto bundle = open_bundle<obnd::ObndBundle>(args.input);
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  std::vector<std::string_view> names;
  // The views point into the bundle, which outlives the join below; names keep the frontend
  // container's order.
  for (const auto& [name, bytes] : bundle->frontend) names.push_back(name);
  if (auto printed = print_line(fmt::format("{}\nbytes: acoustic={} vocoder={}\nfrontend: {}",
                                            obnd::write_obnd_manifest_json(bundle->manifest), bundle->acoustic.size(),
                                            bundle->vocoder.size(), fmt::join(names, ", ")));
      !printed)
    return printed;
  if (auto checked = obnd::check_obnd_frontend_vocab(*bundle); !checked) return checked;
  return print_line("runtime vocab: OK");
}

// The function pointer picks oac or obnd extraction. If the bundle fails to open, the extraction
// is never called.
template <class Bundle>
Result<void> unpack(const BundleUnpack& args, Result<void> (*unpack_to_dir)(const Bundle&, const fs::path&)) {
  auto bundle = open_bundle<Bundle>(args.input);
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  if (auto unpacked = unpack_to_dir(*bundle, args.output); !unpacked) return unpacked;
  return print_line(fmt::format("unpacked {}", display_path(args.output)));
}

// Keys come in the map's sorted order, and each key and value is quoted by debug_quote, joined by
// ", ". An empty map gives "{}".
std::string debug_map(const std::map<std::string, std::string>& map) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : map) {
    if (!first) out += ", ";
    first = false;
    out += debug_quote(key) + ": " + debug_quote(value);
  }
  return out + "}";
}

}  // namespace

std::optional<Path> resolve_frontend_dir(const std::optional<Path>& explicit_dir) {
  // A directory given on the command line is returned without checking that it exists.
  if (explicit_dir) return explicit_dir;
  // The candidates are relative to the working directory and tried in this order. The error_code
  // overload makes an unreadable or missing path count as absent instead of throwing.
  for (const char* candidate : {"orvane/core/domain/text/resources", "core/domain/text/resources"}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return Path(candidate);
  }
  return std::nullopt;
}

// Eight lines, each ending in a line feed. The vocoder lines carry an extra space so their values
// line up with the acoustic ones.
std::string format_inspect_report(const InspectReport& report) {
  return fmt::format(
      "ort: {}\nacoustic: {}\nvocoder:  {}\nsha256 acoustic: {}\nsha256 vocoder:  {}\nmetadata: {}\ninputs: {}\n"
      "outputs: {}\n",
      report.runtime_build, report.acoustic_source, report.vocoder_source, report.acoustic_sha256,
      report.vocoder_sha256, debug_map(report.metadata), debug_list(report.inputs), debug_list(report.outputs));
}

Result<void> run_inspect(const InspectArgs& args) {
  auto loaded = load_inspected_model(args);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  // A model from a bundle shows the bundle and its entries: what was loaded, not unused paths.
  const ort::ModelInfo& info = loaded->engine.info;
  // The metadata, inputs and outputs all come from the acoustic model; nothing from the vocoder
  // session is listed.
  return write_console(stdout, format_inspect_report({ort::onnxruntime_build_info(), loaded->acoustic_source,
                                                      loaded->vocoder_source, info.acoustic_sha256,
                                                      info.vocoder_sha256, info.acoustic_metadata,
                                                      loaded->engine.acoustic_session.input_names,
                                                      loaded->engine.acoustic_session.output_names}));
}

Result<void> run_oac(const OacArgs& args) {
  // The last branch handles every alternative that is neither pack nor inspect, which here is
  // unpack.
  return std::visit(
      [](const auto& command) -> Result<void> {
        using T = std::decay_t<decltype(command)>;
        if constexpr (std::is_same_v<T, OacPack>) return oac_pack(command);
        else if constexpr (std::is_same_v<T, BundleInspect>) return oac_inspect(command);
        else return unpack<obnd::OacBundle>(command, obnd::unpack_oac_to_dir);
      },
      args.command);
}

Result<void> run_obnd(const ObndArgs& args) {
  return std::visit(
      [](const auto& command) -> Result<void> {
        using T = std::decay_t<decltype(command)>;
        if constexpr (std::is_same_v<T, ObndPack>) return obnd_pack(command);
        else if constexpr (std::is_same_v<T, BundleInspect>) return obnd_inspect(command);
        else return unpack<obnd::ObndBundle>(command, obnd::unpack_obnd_to_dir);
      },
      args.command);
}

}  // namespace orvane::cli
