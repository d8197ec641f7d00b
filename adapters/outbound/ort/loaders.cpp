/*
 * Builds an `Engine` from model files with their manifest, from a full bundle, or from an
 * acoustic-only bundle plus a vocoder that is named or found on disk. Each loader opens and checks
 * its container first (front-end vocabulary, vocoder digest), then hands model bytes to
 * `load_engine_from_bytes` or file paths to `load_model_files`. The first failing step's error is
 * returned unchanged. The vocoder search draws its candidates from two environment variables, the
 * current directory and the executable's folder, and loads the first file whose digest matches.
 */
#include "adapters/outbound/ort/loaders.hpp"

#include <cstdlib>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "adapters/outbound/ort/model_manifest.hpp"
#include "core/common/debug_format.hpp"
#include "core/common/unicode.hpp"
#include "core/domain/obnd/bundle_ops.hpp"

namespace orvane::ort {

namespace fs = std::filesystem;

namespace {

// Read in this order; each that is set, valid UTF-8 and not blank becomes one candidate.
constexpr std::string_view VOCODER_VARIABLES[] = {"ORVANE_VOCODER", "ORVANE_VOCODER_PATH"};
constexpr std::string_view CURRENT_DIR_CANDIDATES[] = {"models/vocoder.onnx", "vocoder.onnx",
                                                       "artifacts/onnx/n0_q/vocoder.onnx"};
constexpr std::string_view EXECUTABLE_DIR_CANDIDATES[] = {"models/vocoder.onnx", "vocoder.onnx",
                                                          "Resources/vocoder.onnx"};

bool is_blank(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (!unicode::is_white_space(unicode::next_code_point(text, pos))) return false;
  }
  return true;
}

// An opened acoustic-only bundle whose front-end vocabulary matches the built-in one.
Result<obnd::OacBundle> open_checked_oac(const fs::path& path) {
  auto bundle = obnd::open_oac_file(path);
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  // The vocabulary is checked before any vocoder is read or model loaded, so a mismatched bundle
  // fails early.
  if (auto vocab = obnd::check_oac_frontend_vocab(*bundle); !vocab) return std::unexpected(std::move(vocab.error()));
  return bundle;
}

}  // namespace

Result<Engine> load_engine_with_manifest(const fs::path& acoustic, const fs::path& vocoder, const fs::path& manifest_path) {
  // Both models are loaded fully first, so a missing manifest is reported only once the models
  // load.
  auto engine = load_model_files(acoustic, vocoder);
  if (!engine) return engine;
  auto manifest = read_model_manifest(manifest_path);
  if (!manifest) return std::unexpected(std::move(manifest.error()));
  if (auto agreed = verify_manifest_against_model(*manifest, engine->info); !agreed) {
    return std::unexpected(std::move(agreed.error()));
  }
  return engine;
}

Result<Engine> load_engine_from_obnd(const fs::path& path) {
  auto bundle = obnd::open_obnd_file(path);
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  if (auto vocab = obnd::check_obnd_frontend_vocab(*bundle); !vocab) return std::unexpected(std::move(vocab.error()));
  // The models come from the bundle's bytes; no separate files are read.
  return load_engine_from_bytes(bundle->acoustic, bundle->vocoder);
}

Result<Engine> load_engine_from_oac(const fs::path& path, const fs::path& vocoder) {
  auto bundle = open_checked_oac(path);
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  // The whole vocoder file is read and its digest compared with the bundle manifest before any
  // model is loaded.
  auto vocoder_bytes = obnd::read_file_bytes(vocoder);
  if (!vocoder_bytes) return std::unexpected(std::move(vocoder_bytes.error()));
  if (auto digest = obnd::verify_oac_vocoder_digest(*bundle, *vocoder_bytes); !digest) {
    return std::unexpected(std::move(digest.error()));
  }
  return load_engine_from_bytes(bundle->acoustic, *vocoder_bytes);
}

Result<Engine> load_engine_from_oac_search_vocoder(const fs::path& path) {
  auto bundle = open_checked_oac(path);
  if (!bundle) return std::unexpected(std::move(bundle.error()));
  std::vector<std::string> tried;
  // Unreadable or non-matching candidates are skipped without an error. The first match is loaded
  // and its result returned even when loading fails, so later candidates are never tried.
  for (const fs::path& candidate : vocoder_candidates()) {
    tried.push_back(candidate.string());
    auto vocoder_bytes = obnd::read_file_bytes(candidate);
    if (!vocoder_bytes || !obnd::verify_oac_vocoder_digest(*bundle, *vocoder_bytes)) continue;
    return load_engine_from_bytes(bundle->acoustic, *vocoder_bytes);
  }
  // Names the expected digest and every path tried, in search order.
  return fail(fmt::format("không tìm thấy vocoder khớp {}; đặt ORVANE_VOCODER hoặc --vocoder. Đã thử: {}",
                          bundle->manifest.vocoder.sha256, debug_list(tried)));
}

std::vector<fs::path> vocoder_candidates() {
  std::vector<fs::path> candidates;
  for (std::string_view variable : VOCODER_VARIABLES) {
    const char* value = std::getenv(std::string(variable).c_str());
    // The value is kept exactly as given, padding included; only blank values are dropped.
    if (value == nullptr || !unicode::is_valid_utf8(value) || is_blank(value)) continue;
    candidates.emplace_back(value);
  }
  std::error_code ec;
  // The error_code forms drop the current-directory or executable-folder candidates when those
  // paths cannot be read, instead of throwing.
  if (fs::path current = fs::current_path(ec); !ec) {
    for (std::string_view name : CURRENT_DIR_CANDIDATES) candidates.push_back(current / name);
  }
  if (fs::path executable = fs::read_symlink("/proc/self/exe", ec); !ec && executable.has_parent_path()) {
    for (std::string_view name : EXECUTABLE_DIR_CANDIDATES) candidates.push_back(executable.parent_path() / name);
  }
  return candidates;
}

}  // namespace orvane::ort
