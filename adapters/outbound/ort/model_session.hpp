#pragma once
// The loaded model pair every synthesis runs on: session options, the two loader cores (from
// files and from bytes in memory), the digests that identify the models, and the typed calls
// that run a session: tensors in by position, outputs out by name.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/outbound/ort/contract.hpp"
#include "adapters/outbound/ort/runtime.hpp"
#include "core/common/error.hpp"

namespace orvane::ort {

// A complete, validated model pair; a load never returns a partial one. Used by one thread
// at a time.
struct Engine {
  ModelSession acoustic_session;  // first input "features", an output "mel"
  ModelSession vocoder_session;   // outputs "spec_real" and "spec_imag"
  ModelInfo info;
};

// The fixed options of every session, in this order: automatic device policy 1, the CPU
// execution provider without memory arena, graph optimisation level 3, two intra-operator
// threads and one inter-operator thread.
Result<SessionOptionsHandle> configure_session(SessionOptionsHandle builder);

// The loader cores. Errors are the plain texts of the failing step, in load order.
Result<Engine> load_model_files(const std::filesystem::path& acoustic, const std::filesystem::path& vocoder);
// The bytes are only read, never kept.
Result<Engine> load_model_bytes(std::span<const std::uint8_t> acoustic, std::span<const std::uint8_t> vocoder);

// The public loaders for a plain pair of ONNX files and for in-memory images (bundles).
Result<Engine> load_engine_from_files(const std::filesystem::path& acoustic,
                                      const std::filesystem::path& vocoder);
Result<Engine> load_engine_from_bytes(std::span<const std::uint8_t> acoustic,
                                      std::span<const std::uint8_t> vocoder);

// Lower-case hex SHA-256 of a file, read through a 1 MiB buffer; "mở {}: {}" or "đọc {}: {}".
Result<std::string> sha256_file_hex(const std::filesystem::path& path);
// Lower-case hex SHA-256 of bytes in memory.
std::string hash_model_bytes(std::span<const std::uint8_t> bytes);

// A shape as a bracketed, comma-separated list: [1, 200, 100].
std::string format_shape(std::span<const std::int64_t> shape);

// One runtime tensor that owns its values.
struct Tensor {
  ValueHandle value;
};

// Tensors from a shape and exactly as many values as the shape holds.
Result<Tensor> make_int64_tensor(std::span<const std::int64_t> shape, std::span<const std::int64_t> values);
Result<Tensor> make_float_tensor(std::span<const std::int64_t> shape, std::span<const float> values);

// A float tensor of that shape whose values are left for the caller to write, all of them,
// before the tensor is used; `values` stays valid as long as the tensor lives.
struct WritableFloatTensor {
  Tensor tensor;
  std::span<float> values;
};
Result<WritableFloatTensor> make_writable_float_tensor(std::span<const std::int64_t> shape);

// Every output of one run, in the session's output order.
struct RunOutputs {
  std::vector<std::string> names;
  std::vector<ValueHandle> values;

  // The output of that name, or nullptr when the model has none.
  const OrtValue* find(std::string_view name) const;
};

// Runs the session with the inputs given by position: the first tensor feeds the session's
// first input, and so on. Every output of the session is returned.
Result<RunOutputs> run_session(const ModelSession& session, std::span<const Tensor> inputs);

template <class Element>
struct TensorData {
  std::vector<std::int64_t> shape;
  std::vector<Element> values;  // all elements, in the tensor's order
};

// The values of a tensor where the runtime keeps them, not copied: valid only while the
// value itself lives (for a run's output, while its RunOutputs do).
template <class Element>
struct TensorView {
  std::vector<std::int64_t> shape;
  std::span<const Element> values;  // all elements, in the tensor's order
};

// An output read as 32-bit floats or signed 64-bit integers; a value of another element
// type (or not a tensor) is an error, checked before any data is touched.
Result<TensorData<float>> read_float_tensor(const OrtValue& value);
Result<TensorData<std::int64_t>> read_int64_tensor(const OrtValue& value);
// The same check and shape for 32-bit floats, with the values borrowed instead of copied.
Result<TensorView<float>> view_float_tensor(const OrtValue& value);

}  // namespace orvane::ort
