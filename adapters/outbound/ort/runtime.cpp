/*
 * Finds the ONNX Runtime shared library at run time, loads it with dlopen and creates one
 * process-wide environment whose log messages go to a replaceable hook. onnxruntime_environment
 * runs the whole discovery under the environment slot's mutex: library variables first, then the
 * fixed candidate folders, each found path checked for a supported version before its C API is
 * taken. Once a library loads, its API and CPU-provider entry point are published in atomics that
 * runtime_api, check_status, the releasers and the build-info query read without that mutex. An
 * exception during creation poisons the slot, and every later call then fails.
 */
#include "adapters/outbound/ort/runtime.hpp"

#include <dlfcn.h>
#include <onnxruntime_c_api.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "core/common/debug_format.hpp"
#include "core/common/unicode.hpp"

#ifndef ORVANE_ORT_ADAPTER_DIR
#error "ORVANE_ORT_ADAPTER_DIR must name the adapter's source folder"
#endif

namespace orvane::ort {
namespace {

namespace fs = std::filesystem;

// The folder inside the current directory whose lib/ is searched first; the not-found
// message names it too.
constexpr std::string_view workspace_name = "orvane";
constexpr std::string_view environment_name = "orvane";
// Read in this order; the first one whose value is valid UTF-8 and names an existing file decides
// the library, and the candidate folders are then never tried.
constexpr std::array<const char*, 2> library_variables{"ORVANE_ORT_DYLIB", "ORT_DYLIB_PATH"};
// Each candidate folder is tried with all four names, so one list covers macOS, Linux and Windows
// layouts.
constexpr std::array<std::string_view, 4> library_file_names{
    "libonnxruntime.dylib", "libonnxruntime.so", "libonnxruntime.so.1", "onnxruntime.dll"};

struct LoadedLibrary {
  void* handle = nullptr;
  const OrtApi* api = nullptr;
};

// Guarded by one mutex for the whole of a call. A library that loaded stays loaded even when
// the environment could not be created, so a retry only creates the environment.
struct EnvironmentSlot {
  std::mutex mutex;
  bool poisoned = false;  // a holder left by an exception
  // Set by the first successful load and never cleared, even when creating the environment then
  // fails.
  std::optional<LoadedLibrary> library;
  Environment environment;
};

// Never destroyed: the environment lives until the process ends, past every static.
EnvironmentSlot& environment_slot() {
  static auto* slot = new EnvironmentSlot;
  return *slot;
}

using AppendCpuProvider = OrtStatus* (*)(OrtSessionOptions*, int);

// Null until a library loads; written by load_library_once and read without any lock by
// runtime_api, check_status, the releasers and onnxruntime_build_info.
std::atomic<const OrtApi*> loaded_api{nullptr};
// Also null when the loaded library does not export the CPU-provider symbol, which
// append_cpu_execution_provider reports as an error.
std::atomic<AppendCpuProvider> loaded_append_cpu{nullptr};

struct LogHookSlot {
  std::mutex mutex;
  // Shared so a log call can keep the hook it copied alive while another thread replaces it.
  std::shared_ptr<const RuntimeLogHook> hook;
};

// Never destroyed, like the environment slot that outlives every static, so the log callback never
// reaches a destroyed mutex.
LogHookSlot& log_hook_slot() {
  static auto* slot = new LogHookSlot;
  return *slot;
}

LogSeverity severity_from_runtime(OrtLoggingLevel level) {
  switch (level) {
    case ORT_LOGGING_LEVEL_VERBOSE: return LogSeverity::verbose;
    case ORT_LOGGING_LEVEL_INFO: return LogSeverity::info;
    case ORT_LOGGING_LEVEL_WARNING: return LogSeverity::warning;
    case ORT_LOGGING_LEVEL_ERROR: return LogSeverity::error;
    case ORT_LOGGING_LEVEL_FATAL: return LogSeverity::fatal;
  }
  // Reached only for a level outside the five named ones; such a message is treated as an error.
  return LogSeverity::error;
}

OrtLoggingLevel severity_to_runtime(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::verbose: return ORT_LOGGING_LEVEL_VERBOSE;
    case LogSeverity::info: return ORT_LOGGING_LEVEL_INFO;
    case LogSeverity::warning: return ORT_LOGGING_LEVEL_WARNING;
    case LogSeverity::error: return ORT_LOGGING_LEVEL_ERROR;
    case LogSeverity::fatal: return ORT_LOGGING_LEVEL_FATAL;
  }
  // Reached only for a value outside the five enumerators; it maps to the error level.
  return ORT_LOGGING_LEVEL_ERROR;
}

// Called by the runtime from C: nothing may escape.
void ORT_API_CALL forward_runtime_log(void* /*param*/, OrtLoggingLevel severity, const char* category,
                                      const char* /*logid*/, const char* /*code_location*/,
                                      const char* message) noexcept {
  try {
    // The hook is copied under the lock and called after the lock is released, so a slow hook
    // never holds up set_runtime_log_hook and a hook that replaces the hook does not deadlock.
    std::shared_ptr<const RuntimeLogHook> hook;
    {
      auto& slot = log_hook_slot();
      std::lock_guard lock(slot.mutex);
      hook = slot.hook;
    }
    if (hook) {
      (*hook)(severity_from_runtime(severity), category ? category : "", message ? message : "");
    }
  } catch (...) {
    // A failing hook loses one log line, never the runtime's call.
  }
}

std::optional<fs::path> executable_path() {
  std::error_code error;
  // Where /proc is absent the error makes this return nullopt, and callers then skip the
  // executable's folders.
  fs::path path = fs::read_symlink("/proc/self/exe", error);
  if (error || path.empty()) return std::nullopt;
  return path;
}

bool is_existing_file(const fs::path& path) {
  std::error_code error;
  // The error code keeps a permission or missing-folder failure from throwing; such a path just
  // counts as no file.
  return !path.empty() && fs::is_regular_file(path, error);
}

// A relative path is looked for beside the executable first. The result always holds a
// slash, so the loader never searches the system's library path for another runtime.
fs::path resolve_library_path(const fs::path& path) {
  fs::path chosen = path;
  std::error_code error;
  // Example: "libonnxruntime.so" with the executable at /opt/app/bin/server becomes
  // /opt/app/bin/libonnxruntime.so when that exists; otherwise it is made absolute against the
  // current directory.
  if (path.is_relative()) {
    if (auto executable = executable_path(); executable && executable->has_parent_path()) {
      fs::path beside = executable->parent_path() / path;
      if (fs::exists(beside, error)) chosen = beside;
    }
  }
  fs::path absolute = fs::absolute(chosen, error);
  // When absolute fails, the "." prefix still yields a path such as "./libonnxruntime.so", which
  // keeps the slash.
  return error ? fs::path(".") / chosen : absolute;
}

Result<LoadedLibrary> open_library(const std::string& path) {
  const fs::path resolved = resolve_library_path(path);
  // Clears any earlier error so the dlerror after a failed dlopen reports this call's reason.
  dlerror();
  // RTLD_NOW resolves every symbol now, so a library with unresolved symbols fails here rather
  // than on a later call; RTLD_LOCAL keeps its symbols out of the global namespace.
  void* handle = dlopen(resolved.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return fail(reason ? reason : fmt::format("{} could not be loaded", path));
  }
  using GetApiBase = const OrtApiBase* (*)();
  auto get_api_base = reinterpret_cast<GetApiBase>(dlsym(handle, "OrtGetApiBase"));
  // Every failure after dlopen closes the handle, so a rejected library does not stay mapped.
  if (get_api_base == nullptr) {
    dlclose(handle);
    return fail(fmt::format("{} has no entry point OrtGetApiBase", path));
  }
  const OrtApiBase* base = get_api_base();
  const char* version = base && base->GetVersionString ? base->GetVersionString() : nullptr;
  const std::string version_text = version ? version : "";
  // Checked before GetApi, so a runtime that is too old is rejected with its version text.
  if (!onnxruntime_version_supported(version_text)) {
    dlclose(handle);
    return fail(fmt::format("{} reports ONNX Runtime version {}; 1.31 or later is required", path,
                            debug_quote(version_text)));
  }
  // GetApi returns null when this runtime does not offer the API version these headers were
  // compiled against.
  const OrtApi* api = base->GetApi ? base->GetApi(ORT_API_VERSION) : nullptr;
  if (api == nullptr) {
    dlclose(handle);
    return fail(fmt::format("{} (ONNX Runtime {}) does not offer C API version {}", path, version_text,
                            ORT_API_VERSION));
  }
  return LoadedLibrary{handle, api};
}

// Steps that a later call skips once a library has loaded, whatever path it chose then.
Result<void> load_library_once(EnvironmentSlot& slot, const std::string& path) {
  // A library loaded by an earlier call whose environment creation failed is reused, and the path
  // given now is ignored.
  if (slot.library) return {};
  auto library = open_library(path);
  if (!library) return std::unexpected(library.error());
  slot.library = *library;
  loaded_append_cpu.store(reinterpret_cast<AppendCpuProvider>(
      dlsym(library->handle, "OrtSessionOptionsAppendExecutionProvider_CPU")));
  // Must be stored before create_environment runs: check_status releases failed statuses through
  // runtime_api, which reads this pointer.
  loaded_api.store(library->api);
  return {};
}

Result<Environment> create_environment(const OrtApi& api) {
  // An unset or unrecognised ORT_LOG gives the error threshold, so only error and fatal messages
  // reach the hook.
  const char* log_variable = std::getenv("ORT_LOG");
  const LogSeverity threshold =
      log_severity_from(log_variable ? std::optional<std::string_view>(log_variable) : std::nullopt);
  OrtEnv* env = nullptr;
  const std::string name(environment_name);
  if (auto created = check_status(api.CreateEnvWithCustomLogger(
          forward_runtime_log, nullptr, severity_to_runtime(threshold), name.c_str(), &env));
      !created) {
    return fail_prefixed("khởi tạo ORT: ", created.error());
  }
  // On failure the environment just created is released here, because no owner holds it yet.
  if (auto telemetry = check_status(api.EnableTelemetryEvents(env)); !telemetry) {
    api.ReleaseEnv(env);
    return fail_prefixed("khởi tạo ORT: ", telemetry.error());
  }
  // The deleter releases through the API the environment was created with; the slot keeps one copy
  // for the life of the process.
  return Environment(new RuntimeEnvironment{&api, env}, [](const RuntimeEnvironment* created) {
    created->api->ReleaseEnv(created->env);
    delete created;
  });
}

Result<Environment> discover_and_create(EnvironmentSlot& slot) {
  for (const char* variable : library_variables) {
    const char* raw = std::getenv(variable);
    if (raw == nullptr) continue;
    const std::string value = raw;  // used unchanged, not trimmed
    // A value that is not valid UTF-8 or names no existing file is skipped silently, falling
    // through to the next variable and then to the candidates.
    if (!unicode::is_valid_utf8(value) || !is_existing_file(value)) continue;
    // A load failure returns at once instead of trying later variables or candidates.
    if (auto loaded = load_library_once(slot, value); !loaded) {
      return fail_prefixed(fmt::format("nạp ORT từ {}={}: ", variable, value), loaded.error());
    }
    return create_environment(*slot.library->api);
  }
  // Same rule for candidates: the first existing file is the one loaded or reported, in the order
  // onnxruntime_library_candidates gives.
  for (const std::string& candidate : onnxruntime_library_candidates()) {
    if (!is_existing_file(candidate)) continue;
    if (auto loaded = load_library_once(slot, candidate); !loaded) {
      return fail_prefixed(fmt::format("nạp ORT từ {}: ", candidate), loaded.error());
    }
    return create_environment(*slot.library->api);
  }
  // Built again for the message, so it lists every path searched, whether or not it exists.
  const std::vector<std::string> searched = onnxruntime_library_candidates();
  return fail(fmt::format(
      "không tìm thấy ONNX Runtime 1.31.1; đặt ORVANE_ORT_DYLIB hoặc chép libonnxruntime vào {}/lib/ "
      "(đã tìm: {})",
      workspace_name, debug_list(searched)));
}

}  // namespace

LogSeverity log_severity_from(const std::optional<std::string_view>& value) {
  if (!value) return LogSeverity::error;
  if (*value == "verbose") return LogSeverity::verbose;
  if (*value == "info") return LogSeverity::info;
  if (*value == "warning") return LogSeverity::warning;
  if (*value == "fatal") return LogSeverity::fatal;
  return LogSeverity::error;
}

void set_runtime_log_hook(RuntimeLogHook hook) {
  // An empty function is stored as null, which forward_runtime_log treats as no hook.
  auto shared = hook ? std::make_shared<const RuntimeLogHook>(std::move(hook)) : nullptr;
  auto& slot = log_hook_slot();
  std::lock_guard lock(slot.mutex);
  slot.hook = std::move(shared);
}

Result<Environment> onnxruntime_environment() {
  auto& slot = environment_slot();
  std::lock_guard lock(slot.mutex);
  // After an exception the slot may be half filled, so every later call fails instead of retrying.
  if (slot.poisoned) return fail("khóa ORT environment bị poison");
  // Hands out a copy of the shared pointer; the caller and the slot share one environment.
  if (slot.environment) return slot.environment;
  try {
    auto created = discover_and_create(slot);
    // A failure is not stored, so the next call runs discovery again.
    if (created) slot.environment = *created;
    return created;
  } catch (const std::exception& failure) {
    slot.poisoned = true;
    return fail(fmt::format("khởi tạo ORT: {}", failure.what()));
  } catch (...) {
    slot.poisoned = true;
    return fail("khởi tạo ORT: unknown failure");
  }
}

// Order: current/orvane/lib, current/lib, two levels above the build-time adapter folder joined
// with lib, then the executable's folder and its lib, each with all four names, so at most 20
// paths; without a readable current directory the list starts at the build-time folder.
std::vector<std::string> onnxruntime_library_candidates() {
  std::vector<fs::path> directories;
  std::error_code error;
  const fs::path current = fs::current_path(error);
  if (!error && !current.empty()) {
    directories.push_back(current / workspace_name / "lib");
    directories.push_back(current / "lib");
  }
  directories.push_back(fs::path(ORVANE_ORT_ADAPTER_DIR) / "../../lib");
  if (auto executable = executable_path(); executable && executable->has_parent_path()) {
    directories.push_back(executable->parent_path());
    directories.push_back(executable->parent_path() / "lib");
  }
  std::vector<std::string> candidates;
  candidates.reserve(directories.size() * library_file_names.size());
  for (const fs::path& directory : directories) {
    for (std::string_view file_name : library_file_names) {
      candidates.push_back((directory / file_name).string());
    }
  }
  return candidates;
}

std::string onnxruntime_build_info() {
  const OrtApi* api = loaded_api.load();
  if (api == nullptr) return {};
  const char* info = api->GetBuildInfoString();
  return info ? info : "";
}

bool onnxruntime_version_supported(std::string_view version) {
  const auto first_dot = version.find('.');
  if (first_dot == std::string_view::npos) return false;
  // Only the second number is checked: "1.31.1" gives "31" and passes, "1.9.0" gives 9 and fails,
  // and "1" has no dot and fails.
  std::string_view minor = version.substr(first_dot + 1);
  minor = minor.substr(0, minor.find('.'));
  unsigned value = 0;
  const auto [end, error] = std::from_chars(minor.data(), minor.data() + minor.size(), value);
  // from_chars must consume the whole text, so "1.31rc" fails, and an empty number, as in "1.",
  // fails too.
  return !minor.empty() && error == std::errc{} && end == minor.data() + minor.size() && value >= 31;
}

// Dereferences the published pointer directly, so it needs a library loaded first.
const OrtApi& runtime_api() { return *loaded_api.load(); }

Result<void> check_status(OrtStatus* status) {
  if (status == nullptr) return {};
  const OrtApi& api = runtime_api();
  // The message belongs to the status, so it is copied before ReleaseStatus frees it.
  const char* message = api.GetErrorMessage(status);
  std::string text = message ? message : "";
  api.ReleaseStatus(status);
  return fail(std::move(text));
}

Result<void> append_cpu_execution_provider(OrtSessionOptions& options, bool use_arena) {
  const AppendCpuProvider append = loaded_append_cpu.load();
  if (append == nullptr) return fail("the runtime exports no OrtSessionOptionsAppendExecutionProvider_CPU");
  // The runtime takes the arena flag as an int: 1 turns the arena on, 0 keeps it off.
  return check_status(append(&options, use_arena ? 1 : 0));
}

// Each releaser goes through runtime_api, so a handle may only be destroyed once a library has
// loaded; a loaded library is never closed.
void RuntimeReleaser::operator()(OrtSession* session) const { runtime_api().ReleaseSession(session); }
void RuntimeReleaser::operator()(OrtSessionOptions* options) const {
  runtime_api().ReleaseSessionOptions(options);
}
void RuntimeReleaser::operator()(OrtValue* value) const { runtime_api().ReleaseValue(value); }

}  // namespace orvane::ort
