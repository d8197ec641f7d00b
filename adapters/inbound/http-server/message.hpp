#pragma once
// A request as the handlers see it and the answers they build: plain text for refusals and
// errors, compact JSON for records, bytes for audio; a stream of lines, or a file sent from
// the open file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>  // before Asio, whose awaitable.hpp uses std::exchange
#include <variant>

#include <boost/beast/core/file_posix.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/verb.hpp>

#include "adapters/inbound/http-server/answer_budget.hpp"
#include "adapters/inbound/http-server/answer_text.hpp"
#include "core/common/error.hpp"

namespace orvane::http {

namespace bhttp = boost::beast::http;

struct Request {
  bhttp::verb method = bhttp::verb::get;
  std::string target;  // path and query as sent
  bhttp::fields headers;
  std::string body;  // read only for the routes that take one
  // True once the client has gone (closed or reset its connection) while its request waits
  // for its answer; the connection watches the routes that synthesize.
  std::function<bool()> client_gone = [] { return false; };

  std::string_view path() const;
  std::string_view query() const;  // after "?", empty without one
};

// Percent escapes decoded; a "%" without two hex digits after it stays as it is.
std::string percent_decode(std::string_view text);

using Response = bhttp::response<bhttp::string_body>;

// Beast's own string view and the standard one.
inline std::string_view std_view(boost::beast::string_view text) { return {text.data(), text.size()}; }
inline boost::beast::string_view beast_view(std::string_view text) { return {text.data(), text.size()}; }

inline constexpr std::string_view plain_text_type = "text/plain; charset=utf-8";
inline constexpr std::string_view json_type = "application/json";

Response make_response(bhttp::status status, std::string_view content_type, std::string body);
Response plain_text(bhttp::status status, std::string text);
Response json_answer(std::string body);
Response empty_answer(bhttp::status status);

class LineChannel;

// A streamed answer: its head at once, its body the channel's lines as they come.
struct StreamedAnswer {
  Response head;
  std::shared_ptr<LineChannel> lines;
};

// A regular file open for reading, with its size when it was opened.
struct OpenFile {
  boost::beast::file_posix file;
  std::uint64_t size = 0;
};

// Opens the file at `path` when it is a regular file, else the system's text of why it cannot
// be opened, "Is a directory" for a directory and "not a regular file" for a pipe, a device or
// a socket. Opening never waits, not even on a pipe without a writer.
Result<OpenFile> open_regular_file(const std::filesystem::path& path);

// A file's answer: its head (announcing the file's size), then the file read piece by piece
// as the client takes it, so that a client that reads slowly holds no copy of the file.
struct FileAnswer {
  Response head;
  OpenFile file;
};

FileAnswer file_answer(bhttp::status status, std::string_view content_type, OpenFile file);

// A whole answer counted in the server's budget for answers waiting on their clients until
// it has been sent: its head, announcing the body's length, and its body in memory of its own.
struct CountedResponse {
  Response head;
  AnswerText body;
  std::unique_ptr<AnswerShare> share;  // none until the answer is counted
};

// The same answer, its body moved to answer memory.
CountedResponse counted_answer(Response whole);

// No answer at all: the client left before one was made, and the connection closes.
struct ClientGone {};

// What a route answers: a whole response, a stream of lines, a file, a counted response, or
// nothing for a client that has gone.
using Answer = std::variant<Response, StreamedAnswer, FileAnswer, CountedResponse, ClientGone>;

}  // namespace orvane::http
