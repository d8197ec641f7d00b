#include "adapters/outbound/hub/hub_client.hpp"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "core/common/debug_format.hpp"
#include "core/common/unicode.hpp"

namespace orvane::hub {
namespace {

HubSite& process_site() {
  static HubSite site;
  return site;
}

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Valid UTF-8 whose every character shows as itself: no control character (C0, DEL or C1),
// no format, private-use, unassigned or separator character, the plain space aside. A name
// with one could hide what it is when shown, or be taken otherwise by a server.
bool is_printable_text(std::string_view text) {
  if (!unicode::is_valid_utf8(text)) return false;
  for (std::size_t at = 0; at < text.size();)
    if (!unicode::is_printable(unicode::next_code_point(text, at))) return false;
  return true;
}

std::string_view trim_slashes(std::string_view repo) {
  while (repo.starts_with('/')) repo.remove_prefix(1);
  while (repo.ends_with('/')) repo.remove_suffix(1);
  return repo;
}

// The repository as it goes into a URL: "owner/name" or "name", trimmed of slashes, nothing
// in it that could change what the URL asks for.
Result<std::string> checked_repo(std::string_view repo) {
  const std::string_view trimmed = trim_slashes(repo);
  const auto slash = trimmed.find('/');
  const std::string_view owner = slash == std::string_view::npos ? std::string_view() : trimmed.substr(0, slash);
  const std::string_view name = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  auto usable_segment = [](std::string_view segment) {
    return !segment.empty() && segment != "." && segment.find('/') == std::string_view::npos;
  };
  const bool shaped = usable_segment(name) && (slash == std::string_view::npos || usable_segment(owner));
  const bool unsafe = !is_printable_text(trimmed) || trimmed.find_first_of("?#%\\ ") != std::string_view::npos ||
                      trimmed.find("..") != std::string_view::npos;
  bool blank = false;
  for (std::size_t at = 0; at < trimmed.size() && !blank;)
    blank = unicode::is_white_space(unicode::next_code_point(trimmed, at));
  if (!shaped || unsafe || blank)
    return fail(fmt::format("repo không hợp lệ: {} (cần dạng owner/name hoặc name)", debug_quote(trimmed)));
  return std::string(trimmed);
}

// A file's path inside the repository as it goes into a URL: segments split at "/", none
// empty, "." or "..", no backslash and nothing but printable characters, so that the request
// stays under the repository's files and the name shows as what it is.
Result<void> check_file_path(std::string_view path) {
  bool usable = is_printable_text(path) && path.find('\\') == std::string_view::npos;
  for (std::size_t start = 0; usable;) {
    const auto slash = path.find('/', start);
    const std::string_view segment = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    usable = !segment.empty() && segment != "." && segment != "..";
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (!usable)
    return fail(fmt::format("tên file không hợp lệ: {} (cần dạng dir/name.obnd, không có phần rỗng, \".\", \"..\", "
                            "\"\\\" hay ký tự điều khiển)",
                            debug_quote(path)));
  return {};
}

// A token of white space only is no token.
bool is_blank(std::string_view token) { return std::ranges::all_of(unicode::to_u32(token), unicode::is_white_space); }

// HF_TOKEN for a request that carries it: a token that could break the header (a control
// character other than tab) is not sent.
Result<std::optional<std::string>> request_token() {
  auto token = hf_token();
  if (token && !is_blank(*token) && !is_header_value_safe(*token))
    return fail("HF_TOKEN chứa ký tự điều khiển nên không được gửi");
  return token;
}

}  // namespace

const HubSite& process_hub_site() { return process_site(); }

void set_process_hub_site(HubSite site) { process_site() = std::move(site); }

std::string percent_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      out += c;
    } else {
      out += fmt::format("%{:02X}", byte);
    }
  }
  return out;
}

std::string encode_path_segments(std::string_view path) {
  std::string out;
  for (std::size_t start = 0;;) {
    const auto slash = path.find('/', start);
    out += percent_encode(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return out;
    out += '/';
    start = slash + 1;
  }
}

std::vector<HfFile> filter_tree_bundles(std::vector<HfFile> entries) {
  std::vector<HfFile> kept;
  std::set<std::pair<std::string, std::uint64_t>> seen;
  for (auto& entry : entries) {
    if (entry.type && *entry.type != "file") continue;
    if (!is_bundle_path(entry.path)) continue;
    if (!seen.emplace(std::string(bundle_file_name(entry.path)), entry.size).second) continue;
    kept.push_back(std::move(entry));
  }
  return kept;
}

std::optional<std::string> hf_token() {
  const char* value = std::getenv("HF_TOKEN");
  if (value == nullptr || !unicode::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

void hf_apply_token(HttpRequest& request, const std::optional<std::string>& token) {
  if (!token || is_blank(*token)) return;
  request.set_header("Authorization", "Bearer " + *token);
}

Result<std::vector<HfModel>> hf_search_models(std::string_view query, std::size_t limit, const HubSite& site) {
  const std::size_t count = std::clamp<std::size_t>(limit, 1, MAX_SEARCH_LIMIT);
  HttpRequest request;
  request.stop = site.stop;
  request.url = fmt::format("{}/api/models?search={}&limit={}&full=true", site.base_url, percent_encode(query), count);
  auto response = http_send(std::move(request));
  if (!response) return fail_prefixed("GET HuggingFace search: ", response.error());
  auto models = read_hf_model_list_response(*response);
  if (!models) return fail_prefixed("parse HuggingFace search: ", models.error());
  return models;
}

Result<std::vector<HfFile>> hf_list_repo_bundles(std::string_view repo, const HubSite& site) {
  auto checked = checked_repo(repo);
  if (!checked) return std::unexpected(std::move(checked.error()));
  auto token = request_token();
  if (!token) return std::unexpected(std::move(token.error()));
  HttpRequest request;
  request.stop = site.stop;
  request.url = fmt::format("{}/api/models/{}/tree/main?recursive=true", site.base_url, *checked);
  hf_apply_token(request, *token);
  auto response = http_send(std::move(request));
  if (!response) return fail_prefixed(fmt::format("GET HuggingFace tree {}: ", *checked), response.error());
  auto files = read_hf_file_list_response(*response);
  if (!files) return fail_prefixed("parse HuggingFace tree: ", files.error());
  return filter_tree_bundles(std::move(*files));
}

Result<ByteBuffer> hf_download_bundle(std::string_view repo, std::string_view path, const HubSite& site) {
  if (!is_bundle_path(path)) return fail("chỉ tải .oac/.obnd");
  auto checked = checked_repo(repo);
  if (!checked) return std::unexpected(std::move(checked.error()));
  if (auto usable = check_file_path(path); !usable) return std::unexpected(std::move(usable.error()));
  auto token = request_token();
  if (!token) return std::unexpected(std::move(token.error()));
  HttpRequest request;
  request.stop = site.stop;
  request.url = fmt::format("{}/{}/resolve/main/{}", site.base_url, *checked, encode_path_segments(path));
  // One byte past the cap must be seen to tell a body of exactly the cap from a longer one.
  request.body_limit = site.download_cap + 1;
  const std::string url = request.url;
  hf_apply_token(request, *token);
  auto response = http_send(std::move(request));
  if (!response) return fail_prefixed(fmt::format("GET {}: ", url), response.error());

  if (auto announced = response->content_length(); announced && *announced > site.download_cap)
    return fail(fmt::format("model quá lớn: {} B", *announced));
  auto body = response->read_body();
  if (!body) {
    if (response->over_limit()) return fail("model vượt giới hạn tải");
    return fail_prefixed(fmt::format("tải {}: ", url), body.error());
  }
  return body;
}

}  // namespace orvane::hub
