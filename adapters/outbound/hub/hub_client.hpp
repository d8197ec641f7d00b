#pragma once
// The client of the public model hub's REST API: search, a repository's bundle files, and
// the download of one bundle into memory within its size cap; the access token of HF_TOKEN
// goes only with the listing and the download.
//
// The hub's address is fixed. The operations take the site as their last argument, which
// defaults to the public hub; only tests name another site (a fake hub on 127.0.0.1).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/outbound/hub/http_client.hpp"
#include "adapters/outbound/hub/hub_records.hpp"
#include "core/common/error.hpp"

namespace orvane::hub {

inline constexpr std::string_view HUB_BASE_URL = "https://huggingface.co";
// A downloaded bundle may hold up to 512 MiB, as announced and as received.
inline constexpr std::uint64_t DOWNLOAD_CAP = 536870912;
inline constexpr std::size_t MAX_SEARCH_LIMIT = 50;

struct HubSite {
  std::string base_url = std::string(HUB_BASE_URL);  // scheme and host, no trailing slash
  std::uint64_t download_cap = DOWNLOAD_CAP;
  std::stop_token stop;  // every request's (see HttpRequest::stop); none by default
};

// The site every ModelHub of this process talks to: the public hub, unless a test program
// pointed the whole process at a fake hub at start-up (before it made any ModelHub).
const HubSite& process_hub_site();
void set_process_hub_site(HubSite site);

// RFC 3986 unreserved bytes stay, every other byte becomes %XX (upper-case hex).
std::string percent_encode(std::string_view text);
// Each "/"-separated piece encoded, empty pieces kept: "a b/c.obnd" -> "a%20b/c.obnd".
std::string encode_path_segments(std::string_view path);

// The entries that are files (type "file" or none) with a bundle suffix, the first of each
// (file name, size) pair only, in their order.
std::vector<HfFile> filter_tree_bundles(std::vector<HfFile> entries);

// HF_TOKEN as it is now; none when unset or not valid UTF-8.
std::optional<std::string> hf_token();
// Adds "Authorization: Bearer {token}" (the token untrimmed) unless the token is absent or
// blank after trimming Unicode white space.
void hf_apply_token(HttpRequest& request, const std::optional<std::string>& token);

// At most min(max(limit, 1), 50) hits, in the hub's order. Never sends the token.
Result<std::vector<HfModel>> hf_search_models(std::string_view query, std::size_t limit,
                                              const HubSite& site = HubSite{});
// A repository is "owner/name" or a bare "name" (slashes around it are dropped). Whatever
// could make the URL ask for something else is refused before any request: "?", "#", "%",
// a backslash, blanks, "..", characters that do not show as themselves (controls, format,
// private-use, unassigned), bytes that are not UTF-8, and empty, "." or further segments.
// The bundle files of the repository.
Result<std::vector<HfFile>> hf_list_repo_bundles(std::string_view repo, const HubSite& site = HubSite{});
// The whole file at `path` in the repository's main revision, in one buffer. A path with an
// empty, "." or ".." segment (a leading or doubled "/" included), a backslash, a character
// that does not show as itself (a C0 or C1 control, a format, private-use, unassigned or
// separator character other than the plain space) or bytes that are not UTF-8 is refused
// before any request: "tên file không hợp lệ: {path} (…)".
Result<ByteBuffer> hf_download_bundle(std::string_view repo, std::string_view path, const HubSite& site = HubSite{});

}  // namespace orvane::hub
