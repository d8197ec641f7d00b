/*
 * Builds and runs ONNX Runtime sessions for the acoustic and vocoder models. load_pair drives a
 * load: one shared environment, a session per model configured by configure_session, metadata from
 * both, a SHA-256 of each source, then the contract check and the per-model input/output checks,
 * stopping at the first failure. Tensors come from the default allocator in the requested shape,
 * either copied from caller values or left for the caller to fill. run_session feeds tensors by
 * position and collects every declared output. Reads check that a value is a tensor of the
 * expected element type before touching its data, then copy or borrow the values.
 */
#include "adapters/outbound/ort/model_session.hpp"

#include <fcntl.h>
#include <onnxruntime_c_api.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/common/digest.hpp"

namespace orvane::ort {
namespace {

namespace fs = std::filesystem;

// Cast to the runtime's policy and optimisation-level enums in configure_session, so these must be
// valid values of those enums.
constexpr int automatic_device_policy = 1;
constexpr int graph_optimization_level = 3;
constexpr int intra_op_threads = 2;
constexpr int inter_op_threads = 1;
// 1 << 20 bytes: sha256_file_hex reads at most this much per call.
constexpr std::size_t file_hash_buffer_size = 1 << 20;

// Where a model comes from: a file path or an image in the caller's memory.
using ModelSource = std::variant<fs::path, std::span<const std::uint8_t>>;

// Creates options, configures them, then builds a session from whichever source is held. A path is
// checked for existence first, so a missing file gets a fixed message instead of the runtime's.
// Error prefixes carry the role and the path, or the bytes wording for memory images.
Result<SessionHandle> create_session(const Environment& environment, std::string_view role,
                                     const ModelSource& source) {
  const OrtApi& api = *environment->api;
  OrtSessionOptions* raw_options = nullptr;
  if (auto created = check_status(api.CreateSessionOptions(&raw_options)); !created) {
    return fail_prefixed(fmt::format("builder {}: ", role), created.error());
  }
  // SessionOptionsHandle owns raw_options from here, so the options are released on every later
  // return, including a configure failure.
  auto options = configure_session(SessionOptionsHandle(raw_options));
  if (!options) return std::unexpected(options.error());
  OrtSession* session = nullptr;
  if (const auto* path = std::get_if<fs::path>(&source)) {
    const std::string prefix = fmt::format("nạp {} {}: ", role, path->string());
    std::error_code error;
    // The error_code overload does not throw; a failed status check also reads as a missing file.
    if (!fs::exists(*path, error)) return fail(prefix + "file does not exist");
    if (auto created = check_status(api.CreateSession(environment->env, path->c_str(), options->get(), &session));
        !created) {
      return fail_prefixed(prefix, created.error());
    }
  } else {
    const auto bytes = std::get<std::span<const std::uint8_t>>(source);
    if (auto created = check_status(api.CreateSessionFromArray(environment->env, bytes.data(), bytes.size(),
                                                               options->get(), &session));
        !created) {
      return fail_prefixed(fmt::format("nạp {} từ bytes: ", role), created.error());
    }
  }
  return SessionHandle(session);
}

// Hashes the same source the session was built from, so the digest describes exactly what was
// loaded.
Result<std::string> hash_source(const ModelSource& source) {
  if (const auto* path = std::get_if<fs::path>(&source)) return sha256_file_hex(*path);
  return hash_model_bytes(std::get<std::span<const std::uint8_t>>(source));
}

// The order fixes which error a caller sees. A bad acoustic source is reported before the vocoder
// is opened, and both sessions exist before any metadata or hash is taken. The sessions are moved
// into the input/output checks, so a failure there releases them along with the Result.
Result<Engine> load_pair(const ModelSource& acoustic_source, const ModelSource& vocoder_source) {
  auto environment = onnxruntime_environment();
  if (!environment) return std::unexpected(environment.error());
  auto acoustic = create_session(*environment, "acoustic", acoustic_source);
  if (!acoustic) return std::unexpected(acoustic.error());
  auto vocoder = create_session(*environment, "vocoder", vocoder_source);
  if (!vocoder) return std::unexpected(vocoder.error());
  auto acoustic_metadata = read_model_metadata(**acoustic);
  if (!acoustic_metadata) return std::unexpected(acoustic_metadata.error());
  auto vocoder_metadata = read_model_metadata(**vocoder);
  if (!vocoder_metadata) return std::unexpected(vocoder_metadata.error());
  // Hashing runs only after both sessions have loaded, so a file path is read a second time here.
  auto acoustic_sha256 = hash_source(acoustic_source);
  if (!acoustic_sha256) return std::unexpected(acoustic_sha256.error());
  auto vocoder_sha256 = hash_source(vocoder_source);
  if (!vocoder_sha256) return std::unexpected(vocoder_sha256.error());
  auto info = check_model_contract(*acoustic_metadata, *vocoder_metadata, std::move(*acoustic_sha256),
                                   std::move(*vocoder_sha256));
  if (!info) return std::unexpected(info.error());
  auto acoustic_session = check_acoustic_io(*environment, std::move(*acoustic), *info);
  if (!acoustic_session) return std::unexpected(acoustic_session.error());
  auto vocoder_session = check_vocoder_io(*environment, std::move(*vocoder), *info);
  if (!vocoder_session) return std::unexpected(vocoder_session.error());
  return Engine{std::move(*acoustic_session), std::move(*vocoder_session), std::move(*info)};
}

// Closes the descriptor on every path out of the hash.
struct FileDescriptor {
  // -1 when open failed; the destructor then skips close.
  int fd = -1;
  explicit FileDescriptor(int descriptor) : fd(descriptor) {}
  // Not copyable, so exactly one object closes a given descriptor.
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The system's text for an errno value, for example "No such file or directory", which the tests
// compare against.
std::string system_error_text(int error_number) {
  return std::error_code(error_number, std::system_category()).message();
}

// Used only to build type-mismatch messages; any unlisted type gets a generic phrase.
std::string_view element_type_name(ONNXTensorElementDataType type) {
  switch (type) {
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT: return "float";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_DOUBLE: return "double";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT16: return "float16";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64: return "int64";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_INT32: return "int32";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_BOOL: return "bool";
    case ONNX_TENSOR_ELEMENT_DATA_TYPE_STRING: return "string";
    default: return "another element type";
  }
}

// Covers the two element types the tensor helpers are instantiated with; any other type fails to
// compile at the static_assert.
template <class Element>
constexpr ONNXTensorElementDataType element_type_of() {
  if constexpr (std::is_same_v<Element, float>) {
    return ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT;
  } else {
    static_assert(std::is_same_v<Element, std::int64_t>);
    return ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64;
  }
}

// The number of values a shape holds, when no dimension is negative and the product fits.
Result<std::size_t> shape_element_count(std::span<const std::int64_t> shape) {
  // An empty shape gives 1. A zero dimension makes the count 0 and skips the division, so [1, 0,
  // 100] gives 0. Testing count > max / size before multiplying keeps the product from wrapping.
  std::size_t count = 1;
  for (std::int64_t dimension : shape) {
    if (dimension < 0) return fail(fmt::format("shape {} has a negative dimension", format_shape(shape)));
    const auto size = static_cast<std::size_t>(dimension);
    if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) {
      return fail(fmt::format("shape {} is too large", format_shape(shape)));
    }
    count *= size;
  }
  return count;
}

// A new tensor of `count` values in that shape, the values not yet written, and where they are.
template <class Element>
Result<std::pair<Tensor, std::span<Element>>> new_tensor(std::span<const std::int64_t> shape, std::size_t count) {
  // The runtime allocates storage sized by the shape. The data pointer is fetched only when count
  // is nonzero, so an empty tensor comes back with an empty span. The span points into the
  // tensor's own storage and is valid only while that Tensor lives.
  const OrtApi& api = runtime_api();
  OrtAllocator* allocator = nullptr;
  if (auto got = check_status(api.GetAllocatorWithDefaultOptions(&allocator)); !got) {
    return std::unexpected(got.error());
  }
  OrtValue* raw = nullptr;
  if (auto created = check_status(
          api.CreateTensorAsOrtValue(allocator, shape.data(), shape.size(), element_type_of<Element>(), &raw));
      !created) {
    return std::unexpected(created.error());
  }
  // Wrapped at once, so the value is released if fetching its data pointer then fails.
  Tensor tensor{ValueHandle(raw)};
  std::span<Element> values;
  if (count != 0) {
    void* data = nullptr;
    if (auto got = check_status(api.GetTensorMutableData(raw, &data)); !got) return std::unexpected(got.error());
    values = std::span<Element>(static_cast<Element*>(data), count);
  }
  return std::pair<Tensor, std::span<Element>>(std::move(tensor), values);
}

template <class Element>
Result<Tensor> make_tensor(std::span<const std::int64_t> shape, std::span<const Element> values) {
  // The count is checked before anything is allocated: [1, 2, 7] needs 14 values, and 13 fails
  // with "holds 14 values, 13 given".
  auto count = shape_element_count(shape);
  if (!count) return std::unexpected(std::move(count.error()));
  if (*count != values.size()) {
    return fail(fmt::format("shape {} holds {} values, {} given", format_shape(shape), *count, values.size()));
  }
  auto created = new_tensor<Element>(shape, *count);
  if (!created) return std::unexpected(std::move(created.error()));
  // Skipped when empty, because the span then has no data pointer to copy into.
  if (!values.empty()) std::memcpy(created->second.data(), values.data(), values.size_bytes());
  return std::move(created->first);
}

// Lets a unique_ptr return the type-and-shape info to the runtime on every exit from view_tensor.
struct TypeAndShapeReleaser {
  void operator()(OrtTensorTypeAndShapeInfo* info) const { runtime_api().ReleaseTensorTypeAndShapeInfo(info); }
};

template <class Element>
Result<TensorView<Element>> view_tensor(const OrtValue& value) {
  const OrtApi& api = runtime_api();
  int is_tensor = 0;
  if (auto got = check_status(api.IsTensor(&value, &is_tensor)); !got) return std::unexpected(got.error());
  if (!is_tensor) return fail("the value is not a tensor");
  OrtTensorTypeAndShapeInfo* raw_info = nullptr;
  if (auto got = check_status(api.GetTensorTypeAndShape(&value, &raw_info)); !got) {
    return std::unexpected(got.error());
  }
  std::unique_ptr<OrtTensorTypeAndShapeInfo, TypeAndShapeReleaser> info(raw_info);
  ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
  if (auto got = check_status(api.GetTensorElementType(info.get(), &type)); !got) {
    return std::unexpected(got.error());
  }
  if (type != element_type_of<Element>()) {
    return fail(fmt::format("tensor of {} where {} is expected", element_type_name(type),
                            element_type_name(element_type_of<Element>())));
  }
  std::size_t rank = 0;
  if (auto got = check_status(api.GetDimensionsCount(info.get(), &rank)); !got) return std::unexpected(got.error());
  TensorView<Element> data;
  data.shape.resize(rank);
  if (auto got = check_status(api.GetDimensions(info.get(), data.shape.data(), rank)); !got) {
    return std::unexpected(got.error());
  }
  std::size_t count = 0;
  if (auto got = check_status(api.GetTensorShapeElementCount(info.get(), &count)); !got) {
    return std::unexpected(got.error());
  }
  // An empty tensor returns its shape with an empty span and never asks for a data pointer.
  if (count == 0) return data;
  const void* raw_values = nullptr;
  if (auto got = check_status(api.GetTensorData(&value, &raw_values)); !got) return std::unexpected(got.error());
  // Borrowed from the runtime value, not copied; the view is only valid while that value lives.
  data.values = std::span<const Element>(static_cast<const Element*>(raw_values), count);
  return data;
}

template <class Element>
Result<TensorData<Element>> read_tensor(const OrtValue& value) {
  auto view = view_tensor<Element>(value);
  if (!view) return std::unexpected(std::move(view.error()));
  // Copies the borrowed values into an owned vector, so the result outlives the value it was read
  // from.
  return TensorData<Element>{std::move(view->shape), std::vector<Element>(view->values.begin(), view->values.end())};
}

}  // namespace

// Applies each option to the builder in turn and returns the same handle. The first failing setter
// ends the call with a prefixed error, and the builder is released with it.
Result<SessionOptionsHandle> configure_session(SessionOptionsHandle builder) {
  const OrtApi& api = runtime_api();
  OrtSessionOptions* options = builder.get();
  if (auto set = check_status(api.SessionOptionsSetEpSelectionPolicy(
          options, static_cast<OrtExecutionProviderDevicePolicy>(automatic_device_policy)));
      !set) {
    return fail_prefixed("auto device: ", set.error());
  }
  if (auto set = check_status(api.DisableCpuMemArena(options)); !set) return fail_prefixed("CPU EP: ", set.error());
  // A CPU provider that cannot be registered leaves the runtime's own CPU default in place.
  (void)append_cpu_execution_provider(*options, false);
  if (auto set = check_status(api.SetSessionGraphOptimizationLevel(
          options, static_cast<GraphOptimizationLevel>(graph_optimization_level)));
      !set) {
    return fail_prefixed("optimization level: ", set.error());
  }
  if (auto set = check_status(api.SetIntraOpNumThreads(options, intra_op_threads)); !set) {
    return fail_prefixed("intra threads: ", set.error());
  }
  if (auto set = check_status(api.SetInterOpNumThreads(options, inter_op_threads)); !set) {
    return fail_prefixed("inter threads: ", set.error());
  }
  return builder;
}

// Files and bytes both end in load_pair, so every check and message after the session step is
// shared between the two routes.
Result<Engine> load_model_files(const fs::path& acoustic, const fs::path& vocoder) {
  return load_pair(acoustic, vocoder);
}

Result<Engine> load_model_bytes(std::span<const std::uint8_t> acoustic, std::span<const std::uint8_t> vocoder) {
  return load_pair(acoustic, vocoder);
}

Result<Engine> load_engine_from_files(const fs::path& acoustic, const fs::path& vocoder) {
  return load_model_files(acoustic, vocoder);
}

Result<Engine> load_engine_from_bytes(std::span<const std::uint8_t> acoustic,
                                      std::span<const std::uint8_t> vocoder) {
  return load_model_bytes(acoustic, vocoder);
}

// Reads until read returns 0 and feeds each short read as it comes, so the digest covers exactly
// the bytes read. A negative read ends the call with the errno text. A directory opens but fails
// on read, so it gets the read prefix rather than the open one.
Result<std::string> sha256_file_hex(const fs::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.fd < 0) return fail(fmt::format("mở {}: {}", path.string(), system_error_text(errno)));
  // Allocated once per call and reused for every read.
  std::vector<std::uint8_t> buffer(file_hash_buffer_size, 0);
  Sha256 digest;
  while (true) {
    const ssize_t read = ::read(file.fd, buffer.data(), buffer.size());
    if (read < 0) return fail(fmt::format("đọc {}: {}", path.string(), system_error_text(errno)));
    if (read == 0) break;
    digest.update(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(read)));
  }
  return digest.hex();
}

std::string hash_model_bytes(std::span<const std::uint8_t> bytes) { return sha256_hex(bytes); }

// For example, {1, 200, 100} gives "[1, 200, 100]", and an empty shape gives "[]".
std::string format_shape(std::span<const std::int64_t> shape) {
  return fmt::format("[{}]", fmt::join(shape, ", "));
}

Result<Tensor> make_int64_tensor(std::span<const std::int64_t> shape, std::span<const std::int64_t> values) {
  return make_tensor(shape, values);
}

Result<Tensor> make_float_tensor(std::span<const std::int64_t> shape, std::span<const float> values) {
  return make_tensor(shape, values);
}

// Uses the same count check as make_tensor but copies nothing; a zero-size shape returns an empty
// values span.
Result<WritableFloatTensor> make_writable_float_tensor(std::span<const std::int64_t> shape) {
  auto count = shape_element_count(shape);
  if (!count) return std::unexpected(std::move(count.error()));
  auto created = new_tensor<float>(shape, *count);
  if (!created) return std::unexpected(std::move(created.error()));
  return WritableFloatTensor{std::move(created->first), created->second};
}

// A linear search that returns the first match; names and values are parallel vectors paired by
// index.
const OrtValue* RunOutputs::find(std::string_view name) const {
  for (std::size_t index = 0; index < names.size(); ++index) {
    if (names[index] == name) return values[index].get();
  }
  return nullptr;
}

// Fewer inputs than the session declares are allowed and bind to the first names in order. More
// inputs are refused before the runtime is called. Every declared output is requested, so the
// result holds one value per output name. The name pointers refer to the session's own strings,
// which outlive the call.
Result<RunOutputs> run_session(const ModelSession& session, std::span<const Tensor> inputs) {
  if (inputs.size() > session.input_names.size()) {
    return fail(fmt::format("the model takes {} inputs, {} given", session.input_names.size(), inputs.size()));
  }
  std::vector<const char*> input_names;
  std::vector<const OrtValue*> input_values;
  for (std::size_t index = 0; index < inputs.size(); ++index) {
    input_names.push_back(session.input_names[index].c_str());
    input_values.push_back(inputs[index].value.get());
  }
  std::vector<const char*> output_names;
  for (const std::string& name : session.output_names) output_names.push_back(name.c_str());
  std::vector<OrtValue*> raw_outputs(output_names.size(), nullptr);
  if (auto ran = check_status(runtime_api().Run(session.session.get(), nullptr, input_names.data(),
                                                input_values.data(), input_values.size(), output_names.data(),
                                                output_names.size(), raw_outputs.data()));
      !ran) {
    // No handle owns the raw outputs yet, so any that the runtime filled before failing are
    // released here.
    for (OrtValue* output : raw_outputs) {
      if (output != nullptr) runtime_api().ReleaseValue(output);
    }
    return std::unexpected(ran.error());
  }
  RunOutputs outputs;
  outputs.names = session.output_names;
  // Each raw output is taken by a ValueHandle in the same order as names, which keeps find's index
  // pairing intact.
  for (OrtValue* output : raw_outputs) outputs.values.emplace_back(output);
  return outputs;
}

Result<TensorData<float>> read_float_tensor(const OrtValue& value) { return read_tensor<float>(value); }

Result<TensorView<float>> view_float_tensor(const OrtValue& value) { return view_tensor<float>(value); }

Result<TensorData<std::int64_t>> read_int64_tensor(const OrtValue& value) {
  return read_tensor<std::int64_t>(value);
}

}  // namespace orvane::ort
