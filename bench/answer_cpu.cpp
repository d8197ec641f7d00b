// The server's CPU per POST /api/tts of a 3,000-character text (not part of the test run):
// one `orvane server` per program given, on the same models, asked in turn round after round
// (the order turning each round), so that a change of load on the machine falls on all alike.
// For each program: the CPU time its threads took per request (/proc/<pid>/task/*/schedstat)
// and its minor page faults per request, as the median with the lowest and highest of the
// rounds, and the median of its CPU over the first program's in the same round.
// Usage: orvane_answer_cpu_bench <models-dir> <rounds> <speed> <program>...
//   (bench/answer_cpu.sh)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_texts.hpp"
#include "tests/http_client.hpp"
#include "tests/support/process_memory.hpp"

namespace {

using namespace orvane::testing;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Nanoseconds on a CPU of all the process's threads so far.
double cpu_ns(pid_t pid) {
  double total = 0;
  for (const auto& task : fs::directory_iterator(fmt::format("/proc/{}/task", pid))) {
    std::ifstream in(task.path() / "schedstat");
    double ns = 0;
    if (in >> ns) total += ns;
  }
  return total;
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct Measured {
  std::vector<double> cpu_ms;
  std::vector<double> faults;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s <models-dir> <rounds> <speed> <program>...\n", argv[0]);
    return 2;
  }
  const fs::path models = argv[1];
  const int rounds = std::atoi(argv[2]);
  const std::string speed = argv[3];
  const std::vector<std::string> programs(argv + 4, argv + argc);
  const std::string request = request_text("POST", "/api/tts", {"Content-Type: application/json"},
                                           fmt::format("{{\"text\":\"{}\",\"speed\":{}}}", orvane::bench::text_3000(), speed));
  try {
    std::vector<std::unique_ptr<ServerProcess>> servers;
    for (const std::string& program : programs) {
      servers.push_back(std::make_unique<ServerProcess>(
          std::vector<std::string>{"--api-only", "--acoustic", (models / "acoustic.onnx").string(), "--vocoder",
                                   (models / "vocoder.onnx").string()},
          ProgramOptions{.program = program}));
      if (!servers.back()->running()) throw std::runtime_error("server did not start: " + servers.back()->output());
    }
    std::size_t answer_bytes = 0;
    const auto ask = [&](const ServerProcess& server) {
      HttpConnection connection(server.port());
      connection.send(request);
      const HttpReply reply = connection.read_reply(false, 10min);
      if (reply.status != 200) throw std::runtime_error(fmt::format("status {}: {}", reply.status, reply.body));
      answer_bytes = reply.body.size();
    };
    for (const auto& server : servers) ask(*server);  // warm-up
    std::vector<Measured> measured(servers.size());
    for (int round = 0; round < rounds; ++round) {
      for (std::size_t turn = 0; turn < servers.size(); ++turn) {
        const std::size_t which = (turn + static_cast<std::size_t>(round)) % servers.size();
        const pid_t pid = servers[which]->pid();
        const double cpu_before = cpu_ns(pid);
        const auto faults_before = minor_faults(pid);
        ask(*servers[which]);
        measured[which].cpu_ms.push_back((cpu_ns(pid) - cpu_before) / 1e6);
        measured[which].faults.push_back(static_cast<double>(minor_faults(pid) - faults_before));
      }
    }
    fmt::print("{} rounds, answers of {:.1f} MB (speed {}), models {}\n", rounds, answer_bytes / 1e6, speed,
               models.string());
    for (std::size_t i = 0; i < servers.size(); ++i) {
      const Measured& m = measured[i];
      std::vector<double> ratios;
      for (int round = 0; round < rounds; ++round) ratios.push_back(m.cpu_ms[round] / measured[0].cpu_ms[round]);
      fmt::print("{}\n  CPU per request {:8.1f} ms ({:.1f} to {:.1f}), x{:.3f} the first (x{:.3f} to x{:.3f}); "
                 "page faults {:.0f} ({:.0f} to {:.0f})\n",
                 programs[i], median(m.cpu_ms), std::ranges::min(m.cpu_ms), std::ranges::max(m.cpu_ms),
                 median(ratios), std::ranges::min(ratios), std::ranges::max(ratios), median(m.faults),
                 std::ranges::min(m.faults), std::ranges::max(m.faults));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "answer cpu bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
