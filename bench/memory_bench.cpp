// The resident size of `orvane server` under clients that do not read, and after long
// syntheses (not part of the test run):
//   streams: N clients (1, 4, 16) each ask for the stream of a 3,000-digit text and never
//            read; its audio lines are megabytes each.
//   files:   N clients each ask for a 50 MB static file and never read.
//   answers: N clients (1, 4, 16, 60) each ask for the WAV of a 3,000-character text
//            (POST /api/tts, megabytes each) and never read.
//   paused:  N clients (1, 16, 50, 100) each ask for the stream of a 3,000-character text and
//            never read, with the system's own buffer sizes; one more asks after them and
//            reads its stream whole, asking again after Retry-After when it is answered 503.
//   long:    ten syntheses of the 3,000-digit text (POST /api/tts), one after the other
//            (half a minute each on the benchmark pair).
//   download: one client asks for a bundle of about 360 MB through the server (GET
//            /api/models/download, the server being `orvane_test_hub` on the demo pair in
//            front of a fake hub on 127.0.0.1) and reads it; the server's VmHWM until the
//            answer is read, against the bundle's size. ORVANE_BENCH_HUB_PROGRAM measures
//            another build of it.
// For each: the server's peak resident size while the clients stall (sampled every 20 ms for
// the stall time; for the answers, its VmHWM until every answer has been made; for the paused
// streams, until the reader has its stream and the stall time has passed after it) and its
// settled size once they are gone and the engine is free again, against the idle size
// (after one short synthesis). Each round runs on a fresh server.
// Usage: orvane_memory_bench <orvane> <models-dir> [stall-seconds]   (bench/memory_bench.sh)

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_texts.hpp"
#include "tests/fake_hub.hpp"
#include "tests/http_client.hpp"
#include "tests/support/process_memory.hpp"

namespace {

using namespace orvane::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

struct Setup {
  fs::path program;
  fs::path models;
  fs::path web_dir;
  std::chrono::milliseconds stall;
};

double mib(std::size_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

std::unique_ptr<ServerProcess> start_server(const Setup& setup) {
  auto server = std::make_unique<ServerProcess>(
      std::vector<std::string>{"--max-chars", "25000", "--web-dir", setup.web_dir.string(), "--acoustic",
                               (setup.models / "acoustic.onnx").string(), "--vocoder",
                               (setup.models / "vocoder.onnx").string()},
      ProgramOptions{.program = setup.program});
  if (!server->running()) throw std::runtime_error("server did not start: " + server->output());
  return server;
}

HttpReply synthesize(const ServerProcess& server, const std::string& text) {
  HttpConnection connection(server.port());
  connection.send(request_text("POST", "/api/tts", {"Content-Type: application/json"}, "{\"text\":\"" + text + "\"}"));
  return connection.read_reply(false, 10min);
}

// The server gives free memory back once no synthesis has run for ten seconds
// (`memory_trim_delay`); a size read this long after the last one has seen it done.
constexpr auto past_memory_trim = 13s;

// Idle: the models loaded and one short synthesis done, its free memory given back.
std::size_t idle_size(const ServerProcess& server) {
  if (synthesize(server, "Xin chào Việt Nam.").status != 200) throw std::runtime_error("warm-up failed");
  std::this_thread::sleep_for(past_memory_trim);
  return resident_size(server.pid());
}

// The server's peak resident size while `stall` lasts.
std::size_t peak_during(const ServerProcess& server, std::chrono::milliseconds stall) {
  std::size_t peak = 0;
  const auto end = std::chrono::steady_clock::now() + stall;
  while (std::chrono::steady_clock::now() < end) {
    peak = std::max(peak, resident_size(server.pid()));
    std::this_thread::sleep_for(20ms);
  }
  return peak;
}

// Once the clients are gone: the engine is free again once a synthesis has been answered
// (a server that waits for the clients' bounds answers after minutes), then the connections
// close and the server gives free memory back.
std::size_t settled_size(const ServerProcess& server) {
  if (synthesize(server, "Xin chào.").status != 200) throw std::runtime_error("the engine stayed busy");
  std::this_thread::sleep_for(past_memory_trim);
  return resident_size(server.pid());
}

// Clients that ask and never read; a `receive_buffer` of 0 keeps the system's own, which it
// grows to megabytes.
std::vector<std::unique_ptr<HttpConnection>> clients_that_do_not_read(const ServerProcess& server, int count,
                                                                      const std::string& request,
                                                                      int receive_buffer = 4096) {
  std::vector<std::unique_ptr<HttpConnection>> clients;
  for (int i = 0; i < count; ++i) {
    clients.push_back(std::make_unique<HttpConnection>(server.port()));
    if (receive_buffer > 0) clients.back()->shrink_receive_buffer(receive_buffer);
    clients.back()->send(request);
  }
  return clients;
}

void print_round(const std::string& what, int count, std::size_t idle, std::size_t peak, std::size_t settled,
                 std::string_view note = {}) {
  const double growth = mib(peak) - mib(idle);
  fmt::print("{:<8} N={:<3} idle {:7.1f} MiB  peak {:7.1f} MiB ({:+7.1f}, {:+6.1f} per client)  settled {:7.1f} MiB{}\n",
             what, count, mib(idle), mib(peak), growth, growth / count, mib(settled), note);
  std::fflush(stdout);
}

void stalled_clients(const Setup& setup, const std::string& what, int count, const std::string& request) {
  auto server = start_server(setup);
  const std::size_t idle = idle_size(*server);
  auto clients = clients_that_do_not_read(*server, count, request);
  const std::size_t peak = peak_during(*server, setup.stall);
  clients.clear();
  print_round(what, count, idle, peak, settled_size(*server));
}

// The answers are made one after the other while their clients stall; a client that reads
// and asks last gets its answer once all of them are made, or 503 when they fill the answer
// budget for longer than it waits for room. The peak is the server's VmHWM meanwhile.
void stalled_answers(const Setup& setup, int count, const std::string& request) {
  auto server = start_server(setup);
  const std::size_t idle = idle_size(*server);
  reset_resident_peak(server->pid());
  auto clients = clients_that_do_not_read(*server, count, request);
  HttpConnection last(server->port());
  last.send(request);
  const int status = last.read_reply(false, 60min).status;
  if (status != 200 && status != 503) throw std::runtime_error(fmt::format("the last answer failed: {}", status));
  const std::size_t peak = resident_peak(server->pid());
  clients.clear();
  print_round("answers", count, idle, peak, settled_size(*server), status == 503 ? "  (the last: 503)" : "");
}

// A client that reads a stream whole, asking again after Retry-After when it is answered 503:
// what it got, and when.
std::string read_stream_as_a_client_does(const ServerProcess& server, const std::string& request,
                                         std::chrono::steady_clock::time_point start) {
  std::string outcome;
  for (;;) {
    HttpConnection reader(server.port());
    reader.send(request);
    const HttpReply head = reader.read_reply(true, 30min);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (head.status == 503) {
      outcome += fmt::format("503 after {:.0f} s, ", seconds);
      std::this_thread::sleep_for(std::chrono::seconds(std::stoi(head.header("retry-after"))));
      continue;
    }
    if (head.status != 200) return outcome + std::to_string(head.status);
    std::string last;
    for (std::string line; !(line = reader.read_body_line(30min)).empty();) last = line;
    return outcome + fmt::format("200 after {:.0f} s, {} after {:.0f} s", seconds,
                                 last.starts_with("{\"cancelled\":false,") ? "done" : "ended: " + last.substr(0, 120),
                                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}

// N clients ask for the stream of a 3,000-character text and never read (the system's own
// buffer sizes), then one more asks for it and reads it whole. The peak is the server's
// VmHWM until the reader has its stream and the streams that were not read have ended; the
// reader's result and the heads the others got are counted.
void paused_streams(const Setup& setup, int count, const std::string& request) {
  auto server = start_server(setup);
  const std::size_t idle = idle_size(*server);
  reset_resident_peak(server->pid());
  const auto start = std::chrono::steady_clock::now();
  auto clients = clients_that_do_not_read(*server, count, request, 0);
  std::string outcome;
  try {
    outcome = read_stream_as_a_client_does(*server, request, start);
  } catch (const std::exception& e) {
    outcome = std::string("failed: ") + e.what();
  }
  // The unread streams end within their bounds: their peak counts too.
  std::this_thread::sleep_for(setup.stall);
  const std::size_t peak = resident_peak(server->pid());
  int admitted = 0;
  int refused = 0;
  for (auto& client : clients) {
    try {
      const int status = client->read_reply(true, 1s).status;
      (status == 200 ? admitted : refused) += 1;
    } catch (const std::exception&) {
    }
  }
  clients.clear();
  print_round("paused", count, idle, peak, settled_size(*server),
              fmt::format("  (reader: {}; heads: {} x 200, {} x 503)", outcome, admitted, refused));
}

void long_syntheses(const Setup& setup, const std::string& text) {
  auto server = start_server(setup);
  const std::size_t idle = idle_size(*server);
  std::size_t peak = 0;
  for (int i = 0; i < 10; ++i) {
    if (synthesize(*server, text).status != 200) throw std::runtime_error("synthesis failed");
    peak = std::max(peak, resident_size(server->pid()));
  }
  const std::size_t settled = settled_size(*server);
  fmt::print("long     ten 3,000-digit syntheses: idle {:7.1f} MiB  after each up to {:7.1f} MiB  settled {:7.1f} MiB "
             "({:.2f}x idle)\n",
             mib(idle), mib(peak), mib(settled), static_cast<double>(settled) / static_cast<double>(idle));
}

// The server downloads the bundle from the fake hub, stores and checks it, and answers it to
// a client that reads.
void server_download(const Setup& setup, std::size_t member_size) {
  const fs::path dir = fresh_directory("memory-bench-download");
  const std::string bundle = large_bundle(dir, member_size, ProgramOptions{.program = setup.program});
  FakeHub hub;
  hub.answers["/owner/voice/resolve/main/voice.obnd"] = bundle;
  ProgramOptions options = with_test_hub(hub.server.base());
  if (const char* other = std::getenv("ORVANE_BENCH_HUB_PROGRAM"); other != nullptr && *other != '\0')
    options.program = other;
  // The demo pair: a small idle size, so that the peak is mostly the download's.
  ServerProcess server(joined({"--api-only", "--model-dir", (dir / "models").string()}, demo_models()), options);
  if (!server.running()) throw std::runtime_error("server did not start: " + server.output());
  const std::size_t idle = idle_size(server);
  reset_resident_peak(server.pid());
  const HttpReply reply = http_exchange(server.port(), "GET", "/api/models/download?repo=owner/voice&path=voice.obnd");
  const std::size_t peak = resident_peak(server.pid());
  if (reply.status != 200 || reply.body != bundle)
    throw std::runtime_error(fmt::format("the download failed: {} {}", reply.status, reply.body.substr(0, 200)));
  const std::size_t settled = settled_size(server);
  const double growth = mib(peak) - mib(idle);
  fmt::print("download bundle {:.1f} MiB: idle {:7.1f} MiB  peak {:7.1f} MiB ({:.2f}x the bundle; {:+7.1f}, {:.2f}x "
             "over idle)  settled {:7.1f} MiB\n",
             mib(bundle.size()), mib(idle), mib(peak), mib(peak) / mib(bundle.size()), growth,
             growth / mib(bundle.size()), mib(settled));
  std::fflush(stdout);
  fs::remove_all(dir);
}

// A row runs unless ORVANE_BENCH_ROWS names others ("streams,download").
bool row_wanted(std::string_view row) {
  const char* rows = std::getenv("ORVANE_BENCH_ROWS");
  if (rows == nullptr || *rows == '\0') return true;
  std::string_view named = rows;
  for (std::size_t start = 0; start <= named.size();) {
    const std::size_t comma = std::min(named.find(',', start), named.size());
    if (named.substr(start, comma - start) == row) return true;
    start = comma + 1;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <orvane> <models-dir> [stall-seconds]\n", argv[0]);
    return 2;
  }
  Setup setup{argv[1], argv[2], fresh_directory("memory-bench"),
              std::chrono::milliseconds(static_cast<long>(1000 * (argc > 3 ? std::atof(argv[3]) : 10.0)))};
  std::string file(50'000'000, 'x');
  write_file(setup.web_dir / "big.bin", file);
  const std::string digits = [] {
    std::string text = "Số ";
    for (int i = 0; i < 3000; ++i) text += static_cast<char>('0' + (i * 7 + 3) % 10);
    return text;
  }();
  const std::string prose = orvane::bench::text_3000();
  const auto synthesis_request = [](const std::string& route, const std::string& text) {
    return request_text("POST", route, {"Content-Type: application/json"}, "{\"text\":\"" + text + "\"}");
  };
  try {
    if (row_wanted("streams")) {
      for (int count : {1, 4, 16})
        stalled_clients(setup, "streams", count, synthesis_request("/api/tts/stream", digits));
    }
    if (row_wanted("files")) {
      for (int count : {1, 4, 16}) stalled_clients(setup, "files", count, request_text("GET", "/big.bin"));
    }
    if (row_wanted("answers")) {
      for (int count : {1, 4, 16, 60}) stalled_answers(setup, count, synthesis_request("/api/tts", prose));
    }
    if (row_wanted("paused")) {
      for (int count : {1, 16, 50, 100}) paused_streams(setup, count, synthesis_request("/api/tts/stream", prose));
    }
    if (row_wanted("long")) long_syntheses(setup, digits);
    if (row_wanted("download")) server_download(setup, 360'000'000);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "memory bench: %s\n", e.what());
    return 1;
  }
  fs::remove_all(setup.web_dir);
  return 0;
}
