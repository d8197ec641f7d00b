/*
 * Serves files from a web directory for GET and HEAD. The request path is first checked and
 * normalized as text. It is then resolved against the real filesystem on the blocking pool, with
 * symbolic links followed, and refused unless it still lies under the resolved directory. The file
 * is opened during that same check and sent from the open handle, with a content type from the
 * resolved name's extension. A directory asked for without a trailing slash is redirected to the
 * slashed path, where its index.html is served.
 */
#include "adapters/inbound/http-server/static_files.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "core/common/unicode.hpp"

namespace orvane::http {
namespace {

namespace fs = std::filesystem;

bool is_within(const fs::path& file, const fs::path& root) {
  auto [root_end, file_at] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return root_end == root.end();
}

enum class Found { file, directory, nothing };

struct Lookup {
  Found found = Found::nothing;
  std::optional<OpenFile> file;
  fs::path path;
};

// The file a relative path names, following symbolic links, only when it lies under the
// directory once both are resolved; opened here, so that what is sent is what was checked.
Lookup look_up(const fs::path& web_dir, const fs::path& relative, bool directory_named_with_slash) {
  std::error_code ec;
  // canonical fails on a missing path, so anything that does not exist ends as nothing, which
  // becomes 404.
  const fs::path root = fs::canonical(web_dir, ec);
  if (ec) return {};
  fs::path target = fs::canonical(root / relative, ec);
  // Checked after resolving, so a link inside the directory that points outside it is refused.
  if (ec || !is_within(target, root)) return {};
  if (fs::is_directory(target, ec)) {
    // A directory carries no file; the caller turns it into a redirect.
    if (!directory_named_with_slash) return {Found::directory, {}, {}};
    // index.html is resolved and checked again, because it may itself be a link leading out.
    target = fs::canonical(target / "index.html", ec);
    if (ec || !is_within(target, root)) return {};
  }
  auto opened = open_regular_file(target);
  // A file that cannot be opened is reported as nothing.
  if (!opened) return {};
  return {Found::file, std::move(*opened), target};
}

}  // namespace

std::optional<fs::path> static_relative_path(std::string_view request_path) {
  // The checks run on the decoded text, so "%2e%2e" and "%5c" are caught just like ".." and a
  // backslash.
  const std::string decoded = percent_decode(request_path);
  if (!unicode::is_valid_utf8(decoded) || decoded.find('\0') != std::string::npos ||
      decoded.find('\\') != std::string::npos)
    return std::nullopt;
  fs::path relative;
  std::string_view rest = decoded;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    // "/a//./b/" yields "a/b", and "/" yields an empty path that names the directory itself.
    if (part.empty() || part == ".") continue;
    if (part == "..") return std::nullopt;
    relative /= fs::path(std::string(part));
  }
  return relative;
}

std::string_view static_content_type(const fs::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> types{{
      {".html", "text/html"},
      {".htm", "text/html"},
      {".css", "text/css"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".txt", "text/plain"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".wav", "audio/wav"},
      {".mp3", "audio/mpeg"},
      {".ogg", "audio/ogg"},
      {".webmanifest", "application/manifest+json"},
  }};
  // Lowercased, so "LOGO.PNG" is image/png. Only the last extension counts: "a.tar.gz" gives
  // ".gz", which is unknown and falls to octet-stream.
  const std::string extension = unicode::ascii_lower(file.extension().string());
  for (const auto& [known, type] : types)
    if (extension == known) return type;
  return "application/octet-stream";
}

boost::asio::awaitable<Answer> serve_static(fs::path web_dir, Request& request, const ServerContext& context) {
  if (request.method != bhttp::verb::get && request.method != bhttp::verb::head) {
    Response refused = empty_answer(bhttp::status::method_not_allowed);
    refused.set(bhttp::field::allow, "GET,HEAD");
    co_return refused;
  }
  const std::string_view path = request.path();
  auto relative = static_relative_path(path);
  if (!relative) co_return empty_answer(bhttp::status::not_found);
  // Taken from the raw path, because normalization drops the trailing slash.
  const bool with_slash = path.ends_with('/');
  // The lambda owns its inputs, so the pool thread uses no references into this coroutine.
  auto find = [web_dir = std::move(web_dir), relative = std::move(*relative), with_slash] {
    return look_up(web_dir, relative, with_slash);
  };
  auto lookup = co_await run_blocking(*context.pool, std::move(find));
  // No result from the pool is answered the same as no file.
  if (!lookup || lookup->found == Found::nothing) co_return empty_answer(bhttp::status::not_found);
  if (lookup->found == Found::directory) {
    Response redirect = empty_answer(bhttp::status::temporary_redirect);
    // One leading slash only: "//host/dir" must not become a redirect to another host.
    std::string location = "/" + std::string(path.substr(path.find_first_not_of('/'))) + "/";
    // The query string is carried over, so "/docs?x=1" redirects to "/docs/?x=1".
    if (const auto query = request.query(); !query.empty()) location += "?" + std::string(query);
    redirect.set(bhttp::field::location, location);
    co_return redirect;
  }
  // The type comes from the resolved path, so a link is typed by its target's extension.
  co_return file_answer(bhttp::status::ok, static_content_type(lookup->path), std::move(*lookup->file));
}

}  // namespace orvane::http
