#pragma once
// The static web front end: a request path names a file under the web directory, a
// directory serves its index.html, and no path, however encoded, reaches a file outside it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange

#include <boost/asio/awaitable.hpp>

#include "adapters/inbound/http-server/message.hpp"
#include "adapters/inbound/http-server/state.hpp"

namespace orvane::http {

// The relative path a request path names under the web directory, or none when it would
// leave it or cannot name a file: percent escapes decoded, "." parts dropped, ".." parts,
// NUL, backslashes and bytes that are not UTF-8 refused.
std::optional<std::filesystem::path> static_relative_path(std::string_view request_path);

// The content type for a file name's extension.
std::string_view static_content_type(const std::filesystem::path& file);

// GET and HEAD only (else 405); 404 with an empty body for what is no file of the directory;
// 307 to the path with "/" for a directory named without it; a file is sent from the open
// file, piece by piece.
boost::asio::awaitable<Answer> serve_static(std::filesystem::path web_dir, Request& request,
                                              const ServerContext& context);

}  // namespace orvane::http
