#pragma once
// The generated test models, shared by the engine's tests: their folder and engines loaded
// once per test program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "adapters/outbound/ort/model_session.hpp"

namespace orvane::engine::testing {

inline std::filesystem::path models_dir() {
  if (const char* dir = std::getenv("ORVANE_TEST_MODELS"); dir != nullptr && *dir != '\0') return dir;
  return std::filesystem::path(ORVANE_BINARY_DIR) / "models";
}

// The pair of model files under the models folder, loaded on first use and kept.
inline const ort::Engine& engine_for(const std::string& acoustic, const std::string& vocoder) {
  static std::map<std::string, ort::Engine> loaded;
  const std::string key = acoustic + "|" + vocoder;
  if (auto found = loaded.find(key); found != loaded.end()) return found->second;
  auto engine = ort::load_engine_from_files(models_dir() / acoustic, models_dir() / vocoder);
  if (!engine) {
    ADD_FAILURE() << "loading " << key << ": " << engine.error().text();
    std::abort();
  }
  return loaded.emplace(key, std::move(*engine)).first->second;
}

inline const ort::Engine& demo_engine() { return engine_for("acoustic.onnx", "vocoder.onnx"); }
inline const ort::Engine& no_timings_engine() { return engine_for("no_timings/acoustic.onnx", "vocoder.onnx"); }

}  // namespace orvane::engine::testing
