#pragma once
// What the system keeps of the model hub's answers: search hits with their files, and the
// entries of a repository's tree listing; read through the strict record reader.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/outbound/hub/http_client.hpp"
#include "core/common/error.hpp"
#include "core/common/json_reader.hpp"

namespace orvane::hub {

// One file of a search hit.
struct HfSibling {
  std::string rfilename;

  bool operator==(const HfSibling&) const = default;
};

// One search hit.
struct HfModel {
  std::string id;  // the repository, "owner/name"
  std::uint64_t downloads = 0;
  std::uint64_t likes = 0;
  std::vector<std::string> tags;
  std::vector<HfSibling> siblings;
  std::optional<std::string> pipeline_tag;

  // The bundle files among the siblings, in their order, the first of each file name only.
  std::vector<std::string> bundle_files() const;

  bool operator==(const HfModel&) const = default;
};

// One entry of a repository tree listing.
struct HfFile {
  std::string path;
  std::uint64_t size = 0;
  std::optional<std::string> type;  // "file" for a file

  bool operator==(const HfFile&) const = default;
};

// Bundle files are told by their suffix, ".oac" or ".obnd", byte for byte.
bool is_bundle_path(std::string_view path);
// The text after the path's last "/": what tells two bundle files apart.
std::string_view bundle_file_name(std::string_view path);

// An answer body as a list of records; a JSON error is "json: {message}".
Result<std::vector<HfModel>> read_hf_model_list_response(HttpResponse& response);
Result<std::vector<HfFile>> read_hf_file_list_response(HttpResponse& response);

}  // namespace orvane::hub

namespace orvane::json {

template <>
struct Record<hub::HfSibling> {
  static constexpr std::string_view name = "HfSibling";
  static const Fields<hub::HfSibling>& fields() {
    static const Fields<hub::HfSibling> f{required("rfilename", &hub::HfSibling::rfilename)};
    return f;
  }
};

template <>
struct Record<hub::HfModel> {
  static constexpr std::string_view name = "HfModel";
  static const Fields<hub::HfModel>& fields() {
    using hub::HfModel;
    static const Fields<HfModel> f{required("id", &HfModel::id),
                                   defaulted("downloads", &HfModel::downloads),
                                   defaulted("likes", &HfModel::likes),
                                   defaulted("tags", &HfModel::tags),
                                   defaulted("siblings", &HfModel::siblings),
                                   optional("pipeline_tag", &HfModel::pipeline_tag)};
    return f;
  }
};

template <>
struct Record<hub::HfFile> {
  static constexpr std::string_view name = "HfFile";
  static const Fields<hub::HfFile>& fields() {
    using hub::HfFile;
    static const Fields<HfFile> f{required("path", &HfFile::path), defaulted("size", &HfFile::size),
                                  optional("type", &HfFile::type)};
    return f;
  }
};

}  // namespace orvane::json
