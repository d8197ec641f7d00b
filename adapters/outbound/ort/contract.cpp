/*
 * Reads an ONNX session's custom metadata and tensor names through the runtime's C API, and checks
 * them against the contract an acoustic model and a vocoder must meet together.
 * read_model_metadata fills one ModelMetadata per model. check_model_contract then merges the pair
 * into a ModelInfo, and check_acoustic_io or check_vocoder_io wraps each session, its names and
 * that info into a ModelSession. Strings the runtime allocates are held in AllocatedText so each
 * is freed by the allocator that made it, even on early returns. Unreadable metadata entries are
 * dropped, while contract failures stop at the first rule broken.
 */
#include "adapters/outbound/ort/contract.hpp"

#include <onnxruntime_c_api.h>

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "core/common/debug_format.hpp"
#include "core/domain/text/vocab.hpp"

namespace orvane::ort {
namespace {

// A text the runtime allocated, freed through the allocator that made it.
struct AllocatedText {
  OrtAllocator* allocator = nullptr;
  char* text = nullptr;
  AllocatedText(OrtAllocator* owner, char* value) : allocator(owner), text(value) {}
  // Copying is deleted so each runtime string has one owner and is freed once.
  AllocatedText(const AllocatedText&) = delete;
  AllocatedText& operator=(const AllocatedText&) = delete;
  ~AllocatedText() {
    // A null text frees nothing, so a pointer left null by the runtime can be wrapped without a
    // check.
    if (text != nullptr) allocator->Free(allocator, text);
  }
};

struct MetadataReleaser {
  // Used as the deleter of a unique_ptr, so the metadata object is released on every return once
  // it has been obtained.
  void operator()(OrtModelMetadata* metadata) const { runtime_api().ReleaseModelMetadata(metadata); }
};

Result<OrtAllocator*> default_allocator() {
  OrtAllocator* allocator = nullptr;
  // The allocator pointer is used only when the status converts to success; otherwise the
  // runtime's error is passed on unchanged.
  if (auto got = check_status(runtime_api().GetAllocatorWithDefaultOptions(&allocator)); !got) {
    return std::unexpected(got.error());
  }
  return allocator;
}

// Every custom entry the runtime gives; a key list or value that cannot be read is skipped.
MetadataMap read_custom_entries(const OrtModelMetadata& metadata, OrtAllocator* allocator) {
  const OrtApi& api = runtime_api();
  MetadataMap custom;
  char** keys = nullptr;
  std::int64_t key_count = 0;
  // If the key list itself cannot be read, the map comes back empty rather than as an error.
  if (!check_status(api.ModelMetadataGetCustomMetadataMapKeys(&metadata, allocator, &keys, &key_count))) {
    return custom;
  }
  for (std::int64_t i = 0; i < key_count; ++i) {
    // Each key is wrapped before its value is looked up, so it is still freed when the lookup
    // fails and the loop continues.
    AllocatedText key(allocator, keys[i]);
    char* raw_value = nullptr;
    if (!check_status(api.ModelMetadataLookupCustomMetadataMap(&metadata, allocator, key.text, &raw_value))) {
      continue;
    }
    AllocatedText value(allocator, raw_value);
    // A value that comes back null is dropped. For a repeated key, emplace keeps the first value.
    if (value.text != nullptr) custom.emplace(key.text, value.text);
  }
  // Only the array is freed here; the key strings it held were each freed by their AllocatedText
  // inside the loop.
  if (keys != nullptr) allocator->Free(allocator, keys);
  return custom;
}

template <class Number>
std::optional<Number> typed_integer(const MetadataMap& custom, std::string_view key) {
  const auto found = custom.find(std::string(key));
  if (found == custom.end()) return std::nullopt;
  // Parsing is bounded by the target type's maximum, so a sample_rate above 4294967295 reads as
  // absent. The cast below therefore never truncates.
  auto value = parse_metadata_integer(found->second, std::numeric_limits<Number>::max());
  if (!value) return std::nullopt;
  return static_cast<Number>(*value);
}

std::optional<std::string> typed_text(const MetadataMap& custom, std::string_view key) {
  const auto found = custom.find(std::string(key));
  if (found == custom.end()) return std::nullopt;
  return found->second;
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// inputs selects which count and name calls run, and any runtime failure aborts the whole list. A
// null name becomes an empty string, so the list stays aligned with the session's indices.
Result<std::vector<std::string>> read_names(OrtSession& session, bool inputs) {
  const OrtApi& api = runtime_api();
  auto allocator = default_allocator();
  if (!allocator) return std::unexpected(allocator.error());
  std::size_t count = 0;
  if (auto got = check_status(inputs ? api.SessionGetInputCount(&session, &count)
                                     : api.SessionGetOutputCount(&session, &count));
      !got) {
    return std::unexpected(got.error());
  }
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t index = 0; index < count; ++index) {
    char* raw = nullptr;
    if (auto got = check_status(inputs ? api.SessionGetInputName(&session, index, *allocator, &raw)
                                       : api.SessionGetOutputName(&session, index, *allocator, &raw));
        !got) {
      return std::unexpected(got.error());
    }
    AllocatedText name(*allocator, raw);
    names.emplace_back(name.text ? name.text : "");
  }
  return names;
}

struct SessionNames {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
};

Result<SessionNames> read_session_names(OrtSession& session) {
  auto inputs = read_names(session, true);
  if (!inputs) return std::unexpected(inputs.error());
  auto outputs = read_names(session, false);
  if (!outputs) return std::unexpected(outputs.error());
  return SessionNames{std::move(*inputs), std::move(*outputs)};
}

// Only wraps the parts together. The caller must already have checked the names and info.
ModelSession validated_session(const Environment& environment, SessionHandle session, ModelInfo info,
                               SessionNames names) {
  return ModelSession{std::move(session), std::move(info), std::move(names.inputs), std::move(names.outputs),
                      environment};
}

}  // namespace

// Every typed field is read from the map before the map is moved into custom, so this order of
// lines matters.
ModelMetadata ModelMetadata::from_custom(MetadataMap custom) {
  ModelMetadata metadata;
  metadata.arch = typed_text(custom, "arch");
  metadata.sample_rate = typed_integer<std::uint32_t>(custom, "sample_rate");
  metadata.n_mels = typed_integer<std::uint64_t>(custom, "n_mels");
  metadata.n_fft = typed_integer<std::uint64_t>(custom, "n_fft");
  metadata.hop_length = typed_integer<std::uint64_t>(custom, "hop_length");
  metadata.vocab_version = typed_text(custom, "vocab_version");
  metadata.vocab_hash = typed_text(custom, "vocab_hash");
  metadata.mel_hash = typed_text(custom, "mel_hash");
  metadata.custom = std::move(custom);
  return metadata;
}

// Before each step, overflow is checked as value > (max − next) / 10. With max 255 and text "256":
// after 25, next is 6, (255 − 6) / 10 = 24, and 25 > 24, so none. "255" gives (255 − 5) / 10 = 25,
// which is not exceeded, so 255 is returned. "+" alone becomes empty, which gives none.
std::optional<std::uint64_t> parse_metadata_integer(std::string_view text, std::uint64_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (char digit : text) {
    const std::uint64_t next = static_cast<std::uint64_t>(digit - '0');
    if (value > (max - next) / 10) return std::nullopt;
    value = value * 10 + next;
  }
  return value;
}

Result<ModelMetadata> read_model_metadata(OrtSession& session) {
  const OrtApi& api = runtime_api();
  OrtModelMetadata* raw = nullptr;
  if (auto got = check_status(api.SessionGetModelMetadata(&session, &raw)); !got) {
    return fail_prefixed("đọc metadata ONNX: ", got.error());
  }
  // Ownership is taken right away so the metadata is released even if getting the allocator fails.
  std::unique_ptr<OrtModelMetadata, MetadataReleaser> metadata(raw);
  auto allocator = default_allocator();
  if (!allocator) return fail_prefixed("đọc metadata ONNX: ", allocator.error());
  return ModelMetadata::from_custom(read_custom_entries(*metadata, *allocator));
}

Result<ModelInfo> check_model_contract(const ModelMetadata& acoustic, const ModelMetadata& vocoder,
                                       std::string acoustic_sha256, std::string vocoder_sha256) {
  // An absent arch compares unequal to required_arch, so it fails like a wrong one, and
  // debug_optional shows which it was.
  if (acoustic.arch != required_arch) {
    return fail(fmt::format("model acoustic arch={}, yêu cầu v2_slot5", debug_optional(acoustic.arch)));
  }
  // The model must carry the hash of the built-in vocabulary. A missing hash is refused before any
  // comparison is made.
  const std::string builtin_hash = text::compute_vocab_hash();
  if (!acoustic.vocab_hash) return fail("model acoustic thiếu vocab_hash; từ chối ở production");
  if (*acoustic.vocab_hash != builtin_hash) {
    return fail(fmt::format("vocab_hash ONNX không khớp: {} vs {}", *acoustic.vocab_hash, builtin_hash));
  }
  // An absent sample rate counts as 24000 on either side, so absent versus 24000 agrees, while
  // 22050 versus absent fails.
  const std::uint32_t sample_rate = acoustic.sample_rate.value_or(default_sample_rate);
  const std::uint32_t vocoder_sample_rate = vocoder.sample_rate.value_or(default_sample_rate);
  if (sample_rate != vocoder_sample_rate) {
    return fail(fmt::format("sample_rate acoustic/vocoder khác nhau: {} vs {}", sample_rate,
                            vocoder_sample_rate));
  }
  // n_mels follows the same rule, with 100 standing in for an absent value on either side.
  const std::uint64_t n_mels = acoustic.n_mels.value_or(default_n_mels);
  if (n_mels != vocoder.n_mels.value_or(default_n_mels)) return fail("n_mels acoustic/vocoder khác nhau");
  // n_fft and hop_length have no default, and only the vocoder's values are read; the acoustic
  // model's values for them are ignored.
  if (!vocoder.n_fft) return fail("vocoder thiếu metadata n_fft");
  if (!vocoder.hop_length) return fail("vocoder thiếu metadata hop_length");
  // Dereferencing arch and vocab_hash is valid because both passed the checks above. vocab_version
  // becomes empty when absent, and the acoustic custom map is copied in whole.
  return ModelInfo{
      .arch = *acoustic.arch,
      .vocab_version = acoustic.vocab_version.value_or(""),
      .vocab_hash = *acoustic.vocab_hash,
      .acoustic_sha256 = std::move(acoustic_sha256),
      .vocoder_sha256 = std::move(vocoder_sha256),
      .runtime_build = onnxruntime_build_info(),
      .n_mels = n_mels,
      .n_fft = *vocoder.n_fft,
      .hop_length = *vocoder.hop_length,
      .acoustic_metadata = acoustic.custom,
      .sample_rate = sample_rate,
  };
}

Result<ModelSession> check_acoustic_io(const Environment& environment, SessionHandle session,
                                       ModelInfo info) {
  auto names = read_session_names(*session);
  if (!names) return std::unexpected(names.error());
  // Only the first input name is fixed, to exactly "features"; the session's own order decides
  // which input is first, and more inputs are allowed.
  if (names->inputs.empty() || names->inputs.front() != "features") {
    return fail(fmt::format("input đầu tiên phải là features, nhận {}", debug_list(names->inputs)));
  }
  if (!contains(names->outputs, "mel")) return fail("model acoustic thiếu output mel");
  return validated_session(environment, std::move(session), std::move(info), std::move(*names));
}

Result<ModelSession> check_vocoder_io(const Environment& environment, SessionHandle session,
                                      ModelInfo info) {
  auto names = read_session_names(*session);
  if (!names) return std::unexpected(names.error());
  // Both outputs must exist somewhere in the list. Input names are not checked for the vocoder.
  if (!contains(names->outputs, "spec_real") || !contains(names->outputs, "spec_imag")) {
    return fail("vocoder thiếu spec_real/spec_imag");
  }
  return validated_session(environment, std::move(session), std::move(info), std::move(*names));
}

}  // namespace orvane::ort
