#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of the system's HTTP clients: it answers
// every request with what the test's handler says, lies included (a false Content-Length,
// a chunked or gzip body of any size, a body cut short, left hanging or sent slowly, no
// answer at all), and records what it received. Each connection carries one exchange and is then closed.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct FakeRequest {
  std::string method;
  std::string target;  // as on the request line
  HeaderList headers;  // in the order received
  std::string body;
  // When the whole request had arrived: time counted from here leaves out how long the client
  // took to start and to send it.
  std::chrono::steady_clock::time_point received;

  // The first header of that name, compared without case.
  std::optional<std::string> header(std::string_view name) const;
};

struct FakeReply {
  enum class Framing { length, chunked, until_close };

  int status = 200;
  HeaderList headers;
  std::string body;
  Framing framing = Framing::length;
  // Sent in place of the true length with length framing; an empty text sends no
  // Content-Length at all.
  std::optional<std::string> content_length;
  // The body goes out gzip-compressed, with "Content-Encoding: gzip".
  bool gzip = false;
  // Only this many bytes of the (encoded) body are sent; then the connection is closed, or
  // with `hold_open` kept open until the client leaves.
  std::optional<std::size_t> send_only;
  bool hold_open = false;
  // Nothing at all is sent, not even the status line; the connection is held open until the
  // client leaves.
  bool silent = false;
  // An interim answer (a 1xx status line alone) sent before everything else, `silent` or not.
  std::optional<int> interim;
  // The body goes out a byte at a time, this long apart: an answer that is slow but moving.
  std::optional<std::chrono::milliseconds> pace;
  // The head goes out a byte at a time, this long apart (the interim answer's too).
  std::optional<std::chrono::milliseconds> head_pace;
};

using FakeHandler = std::function<FakeReply(const FakeRequest&)>;

// Short forms of the common replies.
FakeReply reply_with(int status, std::string body = {}, HeaderList headers = {});
FakeReply redirect_to(std::string location, int status = 302);
// An answer that stops after `sent` bytes of its body and holds the connection open: a
// server that falls silent in the middle.
FakeReply stalled_after(std::size_t sent, int status, std::string body);
// A redirect whose head announces no length, so that its body runs until the connection
// closes, and then nothing: the connection is held open.
FakeReply redirect_then_silence(std::string location);

class FakeHttpServer {
 public:
  explicit FakeHttpServer(FakeHandler handler);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  std::uint16_t port() const;
  // "http://127.0.0.1:{port}", without a trailing slash.
  std::string base() const;
  // Every request received so far, in order of arrival.
  std::vector<FakeRequest> requests() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::string gzip_compress(std::string_view data);
// A gzip body of `inflated_size` bytes of `fill`, made without ever holding them: about a
// thousandth of the size it inflates to.
FakeReply gzip_bomb(std::size_t inflated_size, char fill = '\0');

}  // namespace orvane::testing
