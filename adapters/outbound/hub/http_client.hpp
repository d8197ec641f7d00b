#pragma once
// The one HTTP client of the hub and remote clients, on libcurl. Every call is its own
// agent with the client's defaults: http and https only (redirects too), up to 10 redirects
// (a POST stays a POST), bounds on waiting rather than on the whole call (`WaitBounds`),
// proxies from the environment, the system's root certificates, gzip answers decoded, and
// the client's own User-Agent. An answer with a status from 400 to 599 is the error
// "http status: {code}" and its body is not read. A body is read under a byte
// cap; reading it again once the cap has been reached fails with "the response body is
// larger than request limit: {cap}", so a body of at least the cap never reads whole, be
// it sent with a length, chunked or gzip-compressed. The cap also bounds memory: the
// transfer stops as soon as the bytes received and not yet read would pass it, counted as
// they come out of the decoder, so a small compressed body cannot inflate in memory.
//
// Failures are single texts, the client's descriptions: "host not found", "connection
// failed", "too many redirects", "redirect failed", "bad uri: {detail}", "bad header:
// {detail}", "io: {detail}", and "cancelled" for a call stopped through its stop token. A
// request is checked before anything is sent: its address must be an http or https URL
// without control characters, and no header value may hold a control character other than
// tab (a line break would end the header). Descriptions never repeat the address (a wait
// that ran out names its host alone) or a header value, so a password in the address or a
// token in a header never reaches an error text.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/error.hpp"
#include "core/common/json_reader.hpp"

namespace orvane::hub {

// The default body cap: 10 MiB.
inline constexpr std::uint64_t DEFAULT_BODY_LIMIT = 10485760;
// A JSON answer announced at most this long (a third of the default cap) and not
// compressed is read whole and parsed from memory; any other is parsed while it arrives.
inline constexpr std::uint64_t WHOLE_JSON_BODY_LIMIT = 3495253;

// How long a call waits, so that a silent or dribbling server cannot hold it for ever: for
// the connection (10 s); for the answer to begin, that is for its status line, when the call
// has such a bound (60 s); for the rest of a head once its status line has come, the head as
// a whole (60 s: a server that sends its head a byte at a time cannot stretch it without
// end); and, outside a head once the answer has begun, for each next byte (60 s). A body that
// keeps arriving is never cut, however long it takes. An interim answer or a redirect is an
// answer begun as well: whatever comes after its head is held to the bound for silence until
// the request that follows a redirect goes out, whose answer is then waited for as the first
// one was. "không kết nối được tới {host} trong {n} s", "không nhận được dữ liệu từ {host}
// trong {n} s" and "không nhận đủ phần đầu (header) của câu trả lời từ {host} trong {n} s"
// name the host (with its port when the address gives one) and the bound.
struct WaitBounds {
  std::chrono::seconds connect{10};
  std::optional<std::chrono::seconds> answer{std::chrono::seconds(60)};  // none: unbounded
  std::chrono::seconds head{60};
  std::chrono::seconds silence{60};
};

// The bounds every request of this process starts with. Only a test program changes them,
// at start-up, to wait seconds rather than a minute.
const WaitBounds& process_wait_bounds();
void set_process_wait_bounds(WaitBounds bounds);

// The address as it may be shown or logged: a password in its user information replaced by
// "***" ("http://user:***@host/"); the rest as given.
std::string displayed_url(std::string_view url);

// A value that may go into a request header: no control character other than tab, since a
// line break would end the header and start another.
bool is_header_value_safe(std::string_view value);

// A Content-Length value as the client reads it: printable ASCII only, an optional "+" and
// decimal digits that fit 64 bits; anything else is no length.
std::optional<std::uint64_t> declared_length(std::string_view value);

// Bytes in one block of memory that grows in place where it can: a large block is grown by
// `realloc`, which remaps its pages rather than copying them, so a body of hundreds of
// megabytes is never held twice while it grows.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept;
  ByteBuffer& operator=(ByteBuffer&& other) noexcept;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data_), size_}; }

  // Room for `capacity` bytes in all; false, with nothing changed, when memory runs out.
  bool reserve(std::size_t capacity);
  // Appends within the room reserved.
  void append(std::string_view bytes);
  void erase_front(std::size_t count);
  // Empties the buffer and gives its memory back.
  void release();

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // besides the client's own
  std::string body;
  std::uint64_t body_limit = DEFAULT_BODY_LIMIT;
  // A stop requested here ends the call at once with "cancelled": before anything is sent,
  // while it waits for the answer or while its body arrives: a program that quits gets its
  // threads back at once, and a user can give up on a call within its bounds.
  std::stop_token stop;
  WaitBounds bounds = process_wait_bounds();

  void set_header(std::string name, std::string value);
};

// An answer whose status and headers have arrived; its body is pulled while it arrives.
class HttpResponse {
 public:
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  ~HttpResponse();

  int status() const;
  // The first header of that name in the final answer (after redirects), without case.
  std::optional<std::string> header(std::string_view name) const;
  bool gzip_encoded() const;
  // The length the answer announces, read by `declared_length`.
  std::optional<std::uint64_t> content_length() const;

  // The next piece of the body, valid until the next call; empty at its end.
  Result<std::string_view> read_some();
  // The rest of the body, whole, in one buffer: sized up front by the announced length of
  // an answer that is not compressed, else grown in steps of at most 16 MiB, never past the
  // cap.
  Result<ByteBuffer> read_body();
  // The last failed read was the body cap.
  bool over_limit() const;

  struct State;

 private:
  friend Result<HttpResponse> http_send(HttpRequest request);
  explicit HttpResponse(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Sends the request and waits for the final answer's status and headers.
Result<HttpResponse> http_send(HttpRequest request);

// "the response body is larger than request limit: {limit}"
std::string body_limit_message(std::uint64_t limit);

// Reads the answer's body as one JSON document of type T: whole and from memory when the
// answer announces a length of at most WHOLE_JSON_BODY_LIMIT and is not gzip-encoded, else
// while it arrives. Either way the result and the messages are the same; a JSON error is
// "json: {message}", and a failure of the body comes whole as the client's text, or while
// streaming inside the JSON error with the position reached.
template <class T>
Result<T> read_json_body(HttpResponse& response);

// Whether the answer is read whole (see read_json_body).
bool reads_json_whole(const HttpResponse& response);

template <class T>
Result<T> read_json_body(HttpResponse& response) {
  Result<T> value;
  if (reads_json_whole(response)) {
    auto body = response.read_body();
    if (!body) return std::unexpected(std::move(body.error()));
    value = json::parse<T>(body->text());
  } else {
    value = json::parse_stream<T>([&response] { return response.read_some(); });
  }
  if (!value) return fail("json: " + value.error().text());
  return value;
}

}  // namespace orvane::hub
