#pragma once
// The model loaders beyond a plain pair of ONNX files: a pair with its model directory's
// manifest, a full bundle, an acoustic-only bundle with a named vocoder file, and an
// acoustic-only bundle whose shared vocoder is searched on disk by its SHA-256. Each returns
// the failing step's error text unchanged.

#include <filesystem>
#include <vector>

#include "adapters/outbound/ort/model_session.hpp"
#include "core/common/error.hpp"

namespace orvane::ort {

// Loads both models fully first; the manifest is read and checked only then.
Result<Engine> load_engine_with_manifest(const std::filesystem::path& acoustic, const std::filesystem::path& vocoder,
                                         const std::filesystem::path& manifest);
Result<Engine> load_engine_from_obnd(const std::filesystem::path& bundle);
Result<Engine> load_engine_from_oac(const std::filesystem::path& bundle, const std::filesystem::path& vocoder);
// Tries `vocoder_candidates()` in order and loads with the first whose digest matches.
Result<Engine> load_engine_from_oac_search_vocoder(const std::filesystem::path& bundle);

// ORVANE_VOCODER and ORVANE_VOCODER_PATH when set and not blank, then models/vocoder.onnx,
// vocoder.onnx and artifacts/onnx/n0_q/vocoder.onnx under the current directory, then
// models/vocoder.onnx, vocoder.onnx and Resources/vocoder.onnx beside the executable.
std::vector<std::filesystem::path> vocoder_candidates();

}  // namespace orvane::ort
