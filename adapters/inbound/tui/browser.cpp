/*
 * Tracks the model browser through one hub operation at a time. A `begin_*` call refuses while
 * `busy` is set. Otherwise it sets `busy`, clears `last_error` and writes a progress status. The
 * matching `set_repos`, `set_files`, `finish_download` or `set_error` call clears `busy` again. A
 * search forgets the listed files and the chosen repo, and a download needs a chosen repo.
 */
#include "adapters/inbound/tui/browser.hpp"

#include <fmt/format.h>

#include "core/domain/text/clean.hpp"

namespace orvane::tui {

bool ModelBrowser::begin_search(std::string_view text) {
  if (busy) return false;
  std::string_view trimmed = text::strip_whitespace(text);
  // Unlike a refusal while busy, a blank text writes the prompt into both the status and the
  // error, and it still leaves `busy` unset.
  if (trimmed.empty()) {
    status = "Nhập từ khóa";
    last_error = "Nhập từ khóa";
    return false;
  }
  busy = true;
  last_error.reset();
  files.clear();
  // With the repo choice gone, `begin_download` refuses until `begin_list_files` picks a repo
  // again.
  selected_repo.reset();
  query = std::string(trimmed);
  status = fmt::format("Đang tìm `{}`…", query);
  return true;
}

void ModelBrowser::set_repos(std::vector<HfModel> hits) {
  busy = false;
  repos = std::move(hits);
  status = fmt::format("{} repo; chọn repo để xem bundle.", repos.size());
}

bool ModelBrowser::begin_list_files(std::string_view repo) {
  if (busy) return false;
  busy = true;
  last_error.reset();
  selected_repo = std::string(repo);
  files.clear();
  status = fmt::format("Đang xem file của {}…", repo);
  return true;
}

void ModelBrowser::set_files(std::string repo, std::vector<HfFile> listed) {
  busy = false;
  // The repo passed in replaces the one chosen by `begin_list_files`, so the status and files
  // always describe the same repo.
  selected_repo = std::move(repo);
  files = std::move(listed);
  status = files.empty() ? "Repo này chưa có .oac/.obnd (raw ONNX không dùng để tải)."
                         : fmt::format("{} bundle.", files.size());
}

bool ModelBrowser::begin_download(std::string_view path) {
  if (busy || !selected_repo) return false;
  busy = true;
  last_error.reset();
  status = fmt::format("Đang tải {}…", path);
  return true;
}

void ModelBrowser::finish_download(std::string_view stored_path) {
  busy = false;
  status = fmt::format("Đã tải {}", stored_path);
}

void ModelBrowser::set_error(std::string text) {
  // Any running operation ends here, whichever `begin_*` started it.
  busy = false;
  status = fmt::format("Lỗi: {}", text);
  last_error = std::move(text);
}

}  // namespace orvane::tui
