#pragma once
// ONNX Runtime is not linked: the process finds the shared library at run time, loads it by
// path and keeps one environment for every session. This header also holds the thin
// ownership layer over the runtime's C API that the rest of the adapter builds on.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.hpp"

struct OrtApi;
struct OrtEnv;
struct OrtStatus;
struct OrtSession;
struct OrtSessionOptions;
struct OrtValue;

namespace orvane::ort {

// Severity of one runtime log message; also the environment's threshold.
enum class LogSeverity { verbose, info, warning, error, fatal };

// The threshold named by ORT_LOG: "verbose", "info", "warning" or "fatal", compared exactly;
// any other value, and an unset variable, give error.
LogSeverity log_severity_from(const std::optional<std::string_view>& value);

// Receives the runtime's own log messages, on whatever thread the runtime logs from.
using RuntimeLogHook =
    std::function<void(LogSeverity severity, std::string_view category, std::string_view message)>;

// Replaces the hook; an empty function drops the messages, which is also the default.
void set_runtime_log_hook(RuntimeLogHook hook);

// The process-wide runtime environment, created once and kept until the process ends.
struct RuntimeEnvironment {
  const OrtApi* api = nullptr;
  OrtEnv* env = nullptr;
};
using Environment = std::shared_ptr<const RuntimeEnvironment>;

// Discovers and loads the library and creates the environment on the first successful call;
// later calls hand out the same environment.
Result<Environment> onnxruntime_environment();

// The library paths searched when neither library variable names a file, in search order.
std::vector<std::string> onnxruntime_library_candidates();

// The loaded runtime's build information; empty while no runtime is loaded.
std::string onnxruntime_build_info();

// Whether a runtime version text such as "1.31.1" is recent enough (second number >= 31).
bool onnxruntime_version_supported(std::string_view version);

// The C API of the loaded runtime. Only valid after onnxruntime_environment has succeeded.
const OrtApi& runtime_api();

// The outcome of one C API call: the runtime's error message when it failed. Releases the status.
Result<void> check_status(OrtStatus* status);

// Registers the CPU execution provider; with `use_arena` false its memory arena stays off.
Result<void> append_cpu_execution_provider(OrtSessionOptions& options, bool use_arena);

// Releases runtime objects through the loaded API.
struct RuntimeReleaser {
  void operator()(OrtSession* session) const;
  void operator()(OrtSessionOptions* options) const;
  void operator()(OrtValue* value) const;
};
using SessionHandle = std::unique_ptr<OrtSession, RuntimeReleaser>;
using SessionOptionsHandle = std::unique_ptr<OrtSessionOptions, RuntimeReleaser>;
using ValueHandle = std::unique_ptr<OrtValue, RuntimeReleaser>;

}  // namespace orvane::ort
