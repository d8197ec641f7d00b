#pragma once
// The model browser's state: the query, the hits of the last search, the bundle files of one
// repository, a status line and whether a hub operation runs. Plain state; the operations
// that start hub work only say whether it may start.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/outbound/hub/hub_records.hpp"

namespace orvane::tui {

using hub::HfFile;
using hub::HfModel;

struct ModelBrowser {
  std::string query = "orvane";
  std::vector<HfModel> repos;
  std::vector<HfFile> files;
  std::string status = "Tìm model public trên HuggingFace (chỉ tải .oac/.obnd).";
  std::optional<std::string> selected_repo;
  std::optional<std::string> last_error;
  bool busy = false;

  // Each `begin_*` answers whether the operation may start; a refusal changes nothing,
  // except that a blank search text is reported in the status and the error.
  bool begin_search(std::string_view text);
  void set_repos(std::vector<HfModel> hits);
  bool begin_list_files(std::string_view repo);
  void set_files(std::string repo, std::vector<HfFile> listed);
  bool begin_download(std::string_view path);
  void finish_download(std::string_view stored_path);
  void set_error(std::string text);
};

}  // namespace orvane::tui
