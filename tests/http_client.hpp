#pragma once
// A small HTTP/1.1 client for the whole-program tests, over plain sockets so that a test can
// send exactly the bytes it wants (malformed, slow, chunked) and read exactly what comes
// back; and the running `orvane server` a test talks to, on a port the system chose.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/common/test_support.hpp"
#include "tests/program.hpp"

namespace orvane::testing {

using namespace std::chrono_literals;

struct HttpReply {
  int status = 0;
  std::map<std::string, std::string> headers;  // names lower-cased; the first of each name
  std::vector<std::string> header_names;        // every name in arrival order, lower-cased
  std::string body;

  std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
  bool has_header(const std::string& name) const { return headers.count(name) != 0; }
};

// A TCP socket as the kernel lists it in /proc/{pid}/net/tcp and tcp6: the ports of both ends,
// its state ("0A" listening, "01" established) and its inode.
struct TcpSocket {
  std::uint16_t local_port = 0;
  std::uint16_t remote_port = 0;
  std::string state;
  std::string inode;
};

// Every TCP socket of the network that the process `pid` is in.
inline std::vector<TcpSocket> tcp_sockets(const std::string& pid = "self") {
  const auto port_of = [](const std::string& address) {
    std::uint16_t port = 0;
    std::from_chars(address.data() + address.find(':') + 1, address.data() + address.size(), port, 16);
    return port;
  };
  std::vector<TcpSocket> sockets;
  for (const char* table : {"/net/tcp", "/net/tcp6"}) {
    std::ifstream in("/proc/" + pid + table);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      sockets.push_back({port_of(local), port_of(remote), state, inode});
    }
  }
  return sockets;
}

// Whether the server on `server_port` still has its end of the connection from `client_port`
// established. A client that stopped reading sees the server close its end only once it reads
// past what the buffers hold, and reading before then counts as taking its answer again.
inline bool server_end_established(std::uint16_t server_port, std::uint16_t client_port) {
  return std::ranges::any_of(tcp_sockets(), [&](const TcpSocket& socket) {
    return socket.local_port == server_port && socket.remote_port == client_port && socket.state == "01";
  });
}

// One client connection. Reads wait at most `timeout`; a reply that does not come in time
// fails the read. A `receive_buffer` size is set before connecting, so that the connection
// never grows its buffer or its window past it.
class HttpConnection {
 public:
  explicit HttpConnection(std::uint16_t port, int receive_buffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::runtime_error("socket");
    if (receive_buffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("connect");
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~HttpConnection() { close(); }
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes the connection with a reset instead of the orderly end.
  void reset() {
    linger abrupt{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    close();
  }
  // This end's port, by which the server knows the connection.
  std::uint16_t local_port() const {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
  }
  // A small receive buffer, set before the server has much to send, keeps a reader that
  // stops reading from soaking up a whole answer in the kernel.
  void shrink_receive_buffer(int bytes) { ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes); }

  // Ends the sending side: the server sees the end of the client's input, the connection
  // still reads.
  void shutdown_sending() { ::shutdown(fd_, SHUT_WR); }
  // Every later read takes at most `bytes` at a time, each after a pause: a reader that is
  // slow but steady. Another thread may change the pace while a read goes on.
  void throttle(std::size_t bytes, std::chrono::milliseconds pause) {
    read_piece_ = bytes;
    read_pause_ = pause;
  }

  // Reads and drops whatever has arrived, without waiting: a client that has taken all it
  // was sent closes its connection with an orderly end, not a reset.
  void take_what_arrived() {
    pending_.clear();
    char scratch[65536];
    while (::recv(fd_, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
    }
  }

  // False once the server has closed its side (or reset it).
  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // True when the server closed the connection within `timeout` (data before the end is
  // dropped).
  bool closed_by_server(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (!pending_.empty()) pending_.clear();
      char scratch[4096];
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd fds{fd_, POLLIN, 0};
      if (::poll(&fds, 1, static_cast<int>(left.count())) <= 0) return false;
      ssize_t got = ::recv(fd_, scratch, sizeof scratch, 0);
      if (got <= 0) return true;
    }
  }

  // Everything that still arrives until the server closes the connection, or none when it
  // does not close it within `timeout`.
  std::optional<std::string> rest_until_closed(std::chrono::milliseconds timeout) {
    deadline_ = std::chrono::steady_clock::now() + timeout;
    try {
      for (;;) fill();
    } catch (const std::runtime_error& e) {
      if (std::string_view(e.what()) != "connection closed") return std::nullopt;
    }
    return std::exchange(pending_, std::string());
  }

  // One reply; `head_request` for the answer to HEAD (no body whatever its headers say).
  HttpReply read_reply(bool head_request = false, std::chrono::milliseconds timeout = 60s) {
    deadline_ = std::chrono::steady_clock::now() + timeout;
    HttpReply reply;
    std::string head = read_until("\r\n\r\n");
    std::smatch status;
    std::string first_line = head.substr(0, head.find("\r\n"));
    if (!std::regex_match(first_line, status, std::regex("HTTP/1\\.[01] ([0-9]{3}) ?.*")))
      throw std::runtime_error("bad status line: " + first_line);
    reply.status = std::stoi(status[1].str());
    std::size_t at = head.find("\r\n") + 2;
    while (at < head.size()) {
      std::size_t end = head.find("\r\n", at);
      std::string line = head.substr(at, end - at);
      at = end + 2;
      if (line.empty()) break;
      auto colon = line.find(':');
      std::string name = line.substr(0, colon);
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      reply.header_names.push_back(name);
      reply.headers.emplace(name, value);
    }
    if (reply.status == 100) return read_reply(head_request, timeout);
    if (head_request || reply.status == 204 || reply.status == 304) return reply;
    if (reply.header("transfer-encoding") == "chunked") {
      for (;;) {
        std::string size_line = read_until("\r\n");
        std::size_t size = std::stoul(size_line, nullptr, 16);
        std::string data = read_exactly(size + 2);
        if (size == 0) break;
        reply.body += data.substr(0, size);
      }
    } else if (reply.has_header("content-length")) {
      reply.body = read_exactly(std::stoul(reply.header("content-length")));
    } else {
      reply.body = read_to_end();
    }
    return reply;
  }

  // The next line of a chunked NDJSON body as it arrives (chunk framing taken off); empty
  // at the end of the body.
  std::string read_body_line(std::chrono::milliseconds timeout = 60s) {
    deadline_ = std::chrono::steady_clock::now() + timeout;
    while (body_lines_.find('\n') == std::string::npos) {
      std::string size_line = read_until("\r\n");
      std::size_t size = std::stoul(size_line, nullptr, 16);
      std::string data = read_exactly(size + 2);
      if (size == 0) return body_lines_.empty() ? std::string() : std::exchange(body_lines_, std::string());
      body_lines_ += data.substr(0, size);
    }
    auto end = body_lines_.find('\n') + 1;
    std::string line = body_lines_.substr(0, end);
    body_lines_.erase(0, end);
    return line;
  }

 private:
  void fill() {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw std::runtime_error("reply timed out");
    pollfd fds{fd_, POLLIN, 0};
    if (::poll(&fds, 1, static_cast<int>(left.count())) <= 0) throw std::runtime_error("reply timed out");
    if (const auto pause = read_pause_.load(); pause.count() > 0) std::this_thread::sleep_for(pause);
    char buffer[65536];
    ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, read_piece_.load()), 0);
    if (got <= 0) throw std::runtime_error("connection closed");
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
  std::string read_until(std::string_view mark) {
    std::size_t found;
    while ((found = pending_.find(mark)) == std::string::npos) fill();
    std::string out = pending_.substr(0, found + mark.size());
    pending_.erase(0, found + mark.size());
    return out;
  }
  std::string read_exactly(std::size_t count) {
    while (pending_.size() < count) fill();
    std::string out = pending_.substr(0, count);
    pending_.erase(0, count);
    return out;
  }
  std::string read_to_end() {
    try {
      for (;;) fill();
    } catch (const std::runtime_error&) {
    }
    return std::exchange(pending_, std::string());
  }

  int fd_ = -1;
  std::atomic<std::size_t> read_piece_ = 65536;
  std::atomic<std::chrono::milliseconds> read_pause_{std::chrono::milliseconds(0)};
  std::string pending_;
  std::string body_lines_;
  std::chrono::steady_clock::time_point deadline_;
};

// A request's bytes: the request line, Host, the extra header lines and, with a body, its
// Content-Length.
inline std::string request_text(const std::string& method, const std::string& target,
                                const std::vector<std::string>& headers = {},
                                const std::optional<std::string>& body = std::nullopt) {
  std::string text = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  for (const auto& header : headers) text += header + "\r\n";
  if (body) text += "Content-Length: " + std::to_string(body->size()) + "\r\n";
  text += "\r\n";
  if (body) text += *body;
  return text;
}

// One request on a fresh connection.
inline HttpReply http_exchange(std::uint16_t port, const std::string& method, const std::string& target,
                               const std::vector<std::string>& headers = {},
                               const std::optional<std::string>& body = std::nullopt) {
  HttpConnection connection(port);
  connection.send(request_text(method, target, headers, body));
  return connection.read_reply(method == "HEAD");
}

inline HttpReply post_json(std::uint16_t port, const std::string& target, const std::string& body,
                           std::vector<std::string> headers = {}) {
  headers.insert(headers.begin(), "Content-Type: application/json");
  return http_exchange(port, "POST", target, headers, body);
}

// `orvane server` running in the background on 127.0.0.1 with a port of the system's choice,
// found from the process's own listening socket; stopped with the object. The options may
// name another build of the program (`orvane_test_hub`), its environment and its working
// directory.
class ServerProcess {
 public:
  explicit ServerProcess(const std::vector<std::string>& args, const ProgramOptions& options = {}) {
    const std::string program = program_to_run(options);
    std::vector<std::string> argv_texts{program, "server", "--host", "127.0.0.1", "--port", "0"};
    argv_texts.insert(argv_texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& text : argv_texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_texts = program_environment(options);
    std::vector<char*> env;
    for (auto& text : env_texts) env.push_back(text.data());
    env.push_back(nullptr);
    log_path_ = std::filesystem::temp_directory_path() /
                ("orvane-server-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++) + ".log");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (!options.working_directory.empty())
      posix_spawn_file_actions_addchdir_np(&actions, options.working_directory.c_str());
    int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("spawn failed");
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        exit_status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return;
      }
      if (auto port = listening_port()) {
        port_ = *port;
        return;
      }
      std::this_thread::sleep_for(20ms);
    }
    throw std::runtime_error("server did not start listening");
  }
  ~ServerProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    std::filesystem::remove(log_path_, ec);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool running() const { return pid_ > 0; }
  std::uint16_t port() const { return port_; }
  std::optional<int> exit_status() const { return exit_status_; }
  // Everything the process wrote on standard output and standard error.
  std::string output() const { return read_file(log_path_); }
  pid_t pid() const { return pid_; }

 private:
  static unsigned& counter() {
    static unsigned value = 0;
    return value;
  }
  // The local port of a listening TCP socket that this process holds.
  std::optional<std::uint16_t> listening_port() const {
    std::vector<std::string> inodes;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ec)) {
      std::error_code link_error;
      auto target = std::filesystem::read_symlink(entry.path(), link_error).string();
      if (target.rfind("socket:[", 0) == 0) inodes.push_back(target.substr(8, target.size() - 9));
    }
    for (const TcpSocket& socket : tcp_sockets(std::to_string(pid_))) {
      if (socket.state == "0A" && std::ranges::find(inodes, socket.inode) != inodes.end()) return socket.local_port;
    }
    return std::nullopt;
  }

  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::optional<int> exit_status_;
  std::filesystem::path log_path_;
};

}  // namespace orvane::testing
