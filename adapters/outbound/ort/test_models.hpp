#pragma once
// The generated test models for the test programs: the variant indexes the generator writes
// beside the broken and accepted models, and model pairs loaded once per test program.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "adapters/outbound/ort/model_session.hpp"
#include "core/common/json_reader.hpp"
#include "core/common/test_support.hpp"

namespace orvane::testing {

// One entry of a variant index: the model pair and where and how it must fail.
struct ModelVariant {
  std::string acoustic;
  std::string vocoder;
  std::optional<std::string> fails_at;  // "load", "synthesis" or none
  std::optional<std::string> message;
  std::optional<std::string> message_prefix;  // followed by the runtime's own text
  std::optional<std::string> note;
};

struct VariantIndex {
  std::map<std::string, ModelVariant> variants;
};

}  // namespace orvane::testing

namespace orvane::json {

template <>
struct Record<testing::ModelVariant> {
  static constexpr std::string_view name = "ModelVariant";
  static const Fields<testing::ModelVariant>& fields() {
    using testing::ModelVariant;
    static const Fields<ModelVariant> f{
        required("acoustic", &ModelVariant::acoustic),     required("vocoder", &ModelVariant::vocoder),
        optional("fails_at", &ModelVariant::fails_at),     optional("message", &ModelVariant::message),
        optional("message_prefix", &ModelVariant::message_prefix), optional("note", &ModelVariant::note)};
    return f;
  }
};

template <>
struct Record<testing::VariantIndex> {
  static constexpr std::string_view name = "VariantIndex";
  static const Fields<testing::VariantIndex>& fields() {
    static const Fields<testing::VariantIndex> f{required("variants", &testing::VariantIndex::variants)};
    return f;
  }
};

}  // namespace orvane::json

namespace orvane::testing {

// The index of "broken" or "accepted" under the models folder.
inline VariantIndex read_variant_index(const std::string& folder) {
  std::ifstream file(test_models_dir() / folder / "index.json", std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  auto index = json::parse<VariantIndex>(bytes.str());
  EXPECT_TRUE(index) << folder << ": " << index.error().text();
  return index ? *index : VariantIndex{};
}

// The error is the variant's message, or its prefix followed by the runtime's own text.
inline void expect_variant_message(const Error& error, const ModelVariant& variant, const std::string& name) {
  if (variant.message) {
    EXPECT_EQ(error.text(), *variant.message) << name;
  } else {
    ASSERT_TRUE(variant.message_prefix.has_value()) << name;
    EXPECT_TRUE(error.text().starts_with(*variant.message_prefix)) << name << ": " << error.text();
    EXPECT_GT(error.text().size(), variant.message_prefix->size()) << name << ": the runtime's message is missing";
  }
}

// The pair of model files under the models folder, loaded on first use and kept.
inline const ort::Engine& engine_for(const std::string& acoustic, const std::string& vocoder) {
  static std::map<std::string, ort::Engine> loaded;
  const std::string key = acoustic + "|" + vocoder;
  if (auto found = loaded.find(key); found != loaded.end()) return found->second;
  auto engine = ort::load_engine_from_files(test_models_dir() / acoustic, test_models_dir() / vocoder);
  if (!engine) {
    ADD_FAILURE() << "loading " << key << ": " << engine.error().text();
    std::abort();
  }
  return loaded.emplace(key, std::move(*engine)).first->second;
}

inline const ort::Engine& demo_engine() { return engine_for("acoustic.onnx", "vocoder.onnx"); }
inline const ort::Engine& no_timings_engine() { return engine_for("no_timings/acoustic.onnx", "vocoder.onnx"); }

}  // namespace orvane::testing
