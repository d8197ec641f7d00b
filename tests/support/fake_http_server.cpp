#include "tests/support/fake_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>
#include <zlib.h>

namespace orvane::testing {
namespace {

bool same_name(std::string_view a, std::string_view b) {
  // Header names compare case-insensitively; the cast to unsigned char matters because
  // std::tolower on a negative char is undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view reason_of(int status) {
  switch (status) {
    case 102: return "Processing";
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    // Codes not listed still get a reason phrase, so the status line is always well formed.
    default: return "Status";
  }
}

// Waits up to `ms` for the socket to become readable; false on a time-out or a stop.
bool wait_readable(int fd, const std::atomic<bool>& stopping, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Polling in 20 ms slices instead of one long poll lets a stop end the wait within about 20 ms;
  // a 10000 ms wait is at most 500 such polls.
  while (!stopping && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) return true;
  }
  return false;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL keeps a peer that has closed from raising SIGPIPE in the test process; a short
    // send loops on the remainder.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// Sends the bytes in pieces of a mebibyte, or a byte at a time `pace` apart, until the
// server stops.
bool send_paced(int fd, std::string_view bytes, std::optional<std::chrono::milliseconds> pace,
                const std::atomic<bool>& stopping) {
  // With a pace, each byte goes out on its own after a sleep, so a 40-byte head at 50 ms takes
  // about 2 s; substr clamps the last piece.
  const std::size_t piece = pace ? 1 : 1 << 20;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    if (stopping) return false;
    if (pace) std::this_thread::sleep_for(*pace);
    if (!send_all(fd, bytes.substr(at, piece))) return false;
  }
  return true;
}

// Reads one request: head up to the blank line, then a body of the announced length.
std::optional<FakeRequest> read_request(int fd, const std::atomic<bool>& stopping) {
  std::string data;
  char buffer[65536];
  std::size_t head_end = std::string::npos;
  auto receive = [&] {
    // Ten seconds of silence, a stop, an error or the peer closing all give up on the request.
    if (!wait_readable(fd, stopping, 10000)) return false;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) return false;
    data.append(buffer, static_cast<std::size_t>(got));
    return true;
  };
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    if (!receive()) return std::nullopt;
  }
  FakeRequest request;
  std::string_view head(data.data(), head_end);
  const auto line_end = head.find("\r\n");
  const std::string_view request_line = head.substr(0, line_end);
  const auto first_space = request_line.find(' ');
  const auto second_space = request_line.find(' ', first_space + 1);
  request.method = std::string(request_line.substr(0, first_space));
  request.target = std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
  // `at` points at the CRLF before each header line; lines without a colon are dropped, and only
  // leading blanks of a value are trimmed.
  for (std::size_t at = line_end; at != std::string_view::npos && at < head.size();) {
    const std::size_t start = at + 2;
    const std::size_t end = std::min(head.find("\r\n", start), head.size());
    const std::string_view line = head.substr(start, end - start);
    const auto colon = line.find(':');
    if (colon != std::string_view::npos) {
      std::string_view value = line.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    at = end;
  }
  std::size_t length = 0;
  // Without Content-Length the body is empty; bytes past the announced length are ignored.
  if (auto announced = request.header("Content-Length")) length = std::stoull(*announced);
  // The body starts four bytes after the head: a head ending at 100 with length 10 needs 114
  // bytes.
  while (data.size() < head_end + 4 + length) {
    if (!receive()) return std::nullopt;
  }
  request.body = data.substr(head_end + 4, length);
  request.received = std::chrono::steady_clock::now();
  return request;
}

}  // namespace

std::optional<std::string> FakeRequest::header(std::string_view name) const {
  // The first match wins when a header is repeated.
  for (const auto& [key, value] : headers)
    if (same_name(key, name)) return value;
  return std::nullopt;
}

FakeReply reply_with(int status, std::string body, HeaderList headers) {
  FakeReply reply;
  reply.status = status;
  reply.body = std::move(body);
  reply.headers = std::move(headers);
  return reply;
}

FakeReply redirect_to(std::string location, int status) {
  return reply_with(status, {}, {{"Location", std::move(location)}});
}

FakeReply stalled_after(std::size_t sent, int status, std::string body) {
  // `send_only` counts the bytes after framing, so the client gets a cut answer and then an open
  // connection that sends nothing more.
  FakeReply reply = reply_with(status, std::move(body));
  reply.send_only = sent;
  reply.hold_open = true;
  return reply;
}

FakeReply redirect_then_silence(std::string location) {
  FakeReply reply = redirect_to(std::move(location));
  // until_close framing sends no Content-Length, so the redirect's empty body never ends while the
  // connection is held.
  reply.framing = FakeReply::Framing::until_close;
  reply.hold_open = true;
  return reply;
}

std::string gzip_compress(std::string_view data) {
  z_stream stream{};
  // 15 + 16 window bits make zlib write a gzip wrapper instead of a zlib one.
  if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // The output is sized so a single Z_FINISH call fits the whole stream; if it did not, the status
  // would not be Z_STREAM_END and this throws.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 64, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(stream.total_out);
  return out;
}

FakeReply gzip_bomb(std::size_t inflated_size, char fill) {
  z_stream stream{};
  if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // The same 1 MiB of filler is fed again and again, so a body inflating to gigabytes is built
  // without ever holding the inflated bytes: 10 GiB is 10240 feeds.
  const std::string filler(1 << 20, fill);
  std::string out;
  char buffer[65536];
  int status = Z_OK;
  // An inflated_size of 0 makes one pass with no input and Z_FINISH, which gives an empty gzip
  // stream.
  for (std::size_t left = inflated_size; status != Z_STREAM_END;) {
    const std::size_t now = std::min(left, filler.size());
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(filler.data()));
    stream.avail_in = static_cast<uInt>(now);
    left -= now;
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    // The output is drained while deflate fills the buffer, and on the last feed until the stream
    // ends.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(buffer);
      stream.avail_out = sizeof buffer;
      status = deflate(&stream, flush);
      out.append(buffer, sizeof buffer - stream.avail_out);
    } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
  }
  deflateEnd(&stream);
  return reply_with(200, std::move(out), {{"Content-Encoding", "gzip"}});
}

// The threads reach State through a raw pointer, so it lives on the heap behind state_. The mutex
// guards `requests` and `connections`.
struct FakeHttpServer::State {
  FakeHandler handler;
  int listener = -1;
  std::uint16_t port = 0;
  std::atomic<bool> stopping{false};
  mutable std::mutex mutex;
  std::vector<FakeRequest> requests;
  std::vector<std::thread> connections;
  std::thread acceptor;

  void serve(int fd) {
    // A request is recorded before the handler runs, so requests() already shows it while the
    // reply is being sent.
    if (auto request = read_request(fd, stopping)) {
      {
        std::lock_guard lock(mutex);
        requests.push_back(*request);
      }
      answer(fd, handler(*request));
    }
    // Closing gracefully: whatever the client still sends is read, so it sees the answer.
    ::shutdown(fd, SHUT_WR);
    char sink[4096];
    while (wait_readable(fd, stopping, 2000) && ::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    ::close(fd);
  }

  // Waits until the client leaves (or has been silent for 10 s).
  void hold(int fd) {
    char sink[4096];
    while (wait_readable(fd, stopping, 10000) && ::recv(fd, sink, sizeof sink, 0) > 0) {
    }
  }

  void answer(int fd, const FakeReply& reply) {
    // An interim 1xx head goes first, at the head's pace; a silent reply then sends no final
    // answer at all.
    if (reply.interim && !send_paced(fd, fmt::format("HTTP/1.1 {} {}\r\n\r\n", *reply.interim, reason_of(*reply.interim)),
                                     reply.head_pace, stopping))
      return;
    if (reply.silent) return hold(fd);
    // Compression comes before framing, so Content-Length and chunk sizes count compressed bytes.
    std::string body = reply.gzip ? gzip_compress(reply.body) : reply.body;
    std::string head = fmt::format("HTTP/1.1 {} {}\r\nConnection: close\r\n", reply.status, reason_of(reply.status));
    for (const auto& [name, value] : reply.headers) head += fmt::format("{}: {}\r\n", name, value);
    if (reply.gzip) head += "Content-Encoding: gzip\r\n";
    if (reply.framing == FakeReply::Framing::length) {
      // A set content_length replaces the real size, and an empty one leaves the header out.
      const std::string length = reply.content_length.value_or(std::to_string(body.size()));
      if (!length.empty()) head += fmt::format("Content-Length: {}\r\n", length);
    } else if (reply.framing == FakeReply::Framing::chunked) {
      head += "Transfer-Encoding: chunked\r\n";
      std::string framed;
      // The body is framed in 64 KiB chunks with hex sizes: 70000 bytes become a chunk of 10000
      // and one of 1170, then the final 0 chunk.
      for (std::size_t at = 0; at < body.size(); at += 65536) {
        const std::size_t size = std::min<std::size_t>(65536, body.size() - at);
        framed += fmt::format("{:x}\r\n", size);
        framed.append(body, at, size);
        framed += "\r\n";
      }
      body = framed + "0\r\n\r\n";
    }
    head += "\r\n";
    if (!send_paced(fd, head, reply.head_pace, stopping)) return;
    std::string_view sent = body;
    // The cut may fall inside a chunk's size line.
    if (reply.send_only) sent = sent.substr(0, *reply.send_only);
    if (!send_paced(fd, sent, reply.pace, stopping)) return;
    if (reply.hold_open) hold(fd);
  }

  void accept_loop() {
    while (!stopping) {
      pollfd p{listener, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const int fd = ::accept(listener, nullptr, nullptr);
      if (fd < 0) continue;
      std::lock_guard lock(mutex);
      // Threads are added under the mutex, so the destructor's swap sees each one once the
      // acceptor has ended.
      connections.emplace_back([this, fd] { serve(fd); });
    }
  }
};

FakeHttpServer::FakeHttpServer(FakeHandler handler) : state_(std::make_unique<State>()) {
  state_->handler = std::move(handler);
  // SOCK_CLOEXEC keeps programs the tests start from inheriting the listener; port 0 lets the
  // kernel choose, and getsockname reads the choice back.
  state_->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  if (state_->listener < 0 || ::bind(state_->listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state_->listener, 64) != 0 ||
      ::getsockname(state_->listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("fake HTTP server: cannot listen on 127.0.0.1");
  state_->port = ntohs(address.sin_port);
  state_->acceptor = std::thread([state = state_.get()] { state->accept_loop(); });
}

FakeHttpServer::~FakeHttpServer() {
  // Setting stopping first ends the acceptor and every wait; the acceptor is joined before the
  // swap, so no thread can be added after it.
  state_->stopping = true;
  state_->acceptor.join();
  ::close(state_->listener);
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(state_->mutex);
    connections.swap(state_->connections);
  }
  for (auto& connection : connections) connection.join();
}

std::uint16_t FakeHttpServer::port() const { return state_->port; }

std::string FakeHttpServer::base() const { return fmt::format("http://127.0.0.1:{}", state_->port); }

std::vector<FakeRequest> FakeHttpServer::requests() const {
  // A copy is returned under the lock because connection threads may append to the list at the
  // same time.
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

}  // namespace orvane::testing
