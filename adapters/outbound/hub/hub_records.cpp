/*
 * Picks bundle files out of a search hit's siblings by suffix and by file name, and reads hub
 * answer bodies into record lists through the shared JSON body reader.
 */
#include "adapters/outbound/hub/hub_records.hpp"

#include <set>

namespace orvane::hub {

bool is_bundle_path(std::string_view path) { return path.ends_with(".oac") || path.ends_with(".obnd"); }

std::string_view bundle_file_name(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> HfModel::bundle_files() const {
  std::vector<std::string> files;
  std::set<std::string_view> seen;
  for (const auto& sibling : siblings) {
    if (!is_bundle_path(sibling.rfilename)) continue;
    // The set holds views into the siblings' own strings, which outlive it. insert reports false
    // for a name already seen, so "b/m.oac" after "a/m.oac" is skipped and the first path is kept.
    if (seen.insert(bundle_file_name(sibling.rfilename)).second) files.push_back(sibling.rfilename);
  }
  return files;
}

Result<std::vector<HfModel>> read_hf_model_list_response(HttpResponse& response) {
  return read_json_body<std::vector<HfModel>>(response);
}

Result<std::vector<HfFile>> read_hf_file_list_response(HttpResponse& response) {
  return read_json_body<std::vector<HfFile>>(response);
}

}  // namespace orvane::hub
