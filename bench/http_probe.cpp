// The two latency figures of `orvane server` that need a client of their own, each against
// the same synthesis run in this process, the HTTP run and the in-process run taking turns so
// that a change of load on the machine falls on both alike:
//   tts:    POST /api/tts of a 300-character text (one kept connection, the WAV read whole)
//           against `engine::synthesize` of the same text with the default options, as
//           `orvane bench` runs it. Overhead: the median of the paired differences over the
//           in-process median.
//   stream: POST /api/tts/stream of fifteen sentences (eight chunks): when its first audio
//           line and its done line arrive, each stamped as its line feed arrives, against when
//           `engine::synthesize_stream` of the same text hands out its first audio and
//           returns. The in-process share is the first chunk's own share of the work: the
//           chunks are not of one size, so it is not one over the number of chunks.
// Usage: orvane_http_probe <base-url> <models-dir> [pairs]   (a server with the benchmark
// pair must already listen there; bench/http_bench.sh starts one).

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "adapters/outbound/ort/model_session.hpp"
#include "bench/bench_texts.hpp"
#include "core/application/engine/options.hpp"
#include "core/application/engine/streaming.hpp"
#include "core/application/engine/synthesis.hpp"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

using bench::text_300;  // the engine benchmark's text

// Fifteen sentences of 106 characters: seven chunks of two sentences and a last one of one.
std::string stream_text() {
  constexpr std::string_view sentence =
      "Hà Nội là thủ đô của nước Cộng hòa Xã hội chủ nghĩa Việt Nam, một thành phố có lịch sử hơn "
      "một nghìn năm.";
  std::string text(sentence);
  for (int i = 1; i < 15; ++i) text.append(" ").append(sentence);
  return text;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::ranges::sort(values);
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The texts are plain enough (letters, blanks, marks) to need no escaping.
std::string request_body(std::string_view text) { return fmt::format(R"({{"text":"{}"}})", text); }

// What arrived of one answer: for a stream, when its lines ended.
struct Arrival {
  Clock::time_point start;
  std::string line_start;  // the first bytes of the line being received
  double first_audio_ms = -1.0;
  double done_ms = -1.0;   // the done line
  double total_ms = 0.0;   // the whole answer
  int units_lines = 0;
  bool unexpected_line = false;
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* context) {
  auto& arrival = *static_cast<Arrival*>(context);
  const std::string_view piece(data, size * count);
  for (std::size_t pos = 0; pos < piece.size();) {
    const std::size_t end = piece.find('\n', pos);
    const std::string_view part = piece.substr(pos, end == std::string_view::npos ? piece.npos : end - pos);
    if (arrival.line_start.size() < 16) arrival.line_start += part.substr(0, 16 - arrival.line_start.size());
    if (end == std::string_view::npos) break;
    // Event keys are sorted: an audio line starts with its Base64, a done line with
    // "cancelled".
    const std::string_view start = arrival.line_start;
    if (start.starts_with(R"({"pcm_base64")")) {
      if (arrival.first_audio_ms < 0) arrival.first_audio_ms = ms_since(arrival.start);
    } else if (start.starts_with(R"({"type":"units")")) {
      ++arrival.units_lines;
    } else if (start.starts_with(R"({"cancelled")")) {
      arrival.done_ms = ms_since(arrival.start);
    } else {
      arrival.unexpected_line = true;
    }
    arrival.line_start.clear();
    pos = end + 1;
  }
  return size * count;
}

// One libcurl handle, so its connection is kept from request to request.
class Client {
 public:
  Client() : handle_(curl_easy_init()) {
    headers_ = curl_slist_append(nullptr, "Content-Type: application/json");
    headers_ = curl_slist_append(headers_, "Expect:");
  }
  ~Client() {
    curl_slist_free_all(headers_);
    curl_easy_cleanup(handle_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // The answer's arrival, or none (said on stderr) when it failed or was not 200.
  std::optional<Arrival> post(const std::string& url, const std::string& body) {
    Arrival arrival;
    curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, take_body);
    curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &arrival);
    curl_easy_setopt(handle_, CURLOPT_NOPROXY, "*");
    arrival.start = Clock::now();
    const CURLcode code = curl_easy_perform(handle_);
    arrival.total_ms = ms_since(arrival.start);
    long status = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK || status != 200) {
      std::fprintf(stderr, "%s: %s, status %ld\n", url.c_str(), curl_easy_strerror(code), status);
      return std::nullopt;
    }
    return arrival;
  }

 private:
  CURL* handle_;
  curl_slist* headers_ = nullptr;
};

struct StreamTimes {
  double first_audio_ms = -1.0;
  double done_ms = 0.0;
};

std::optional<StreamTimes> stream_in_process(const ort::Engine& engine, const std::string& text,
                                             const engine::SynthOptions& options) {
  StreamTimes times;
  const auto start = Clock::now();
  auto summary = engine::synthesize_stream(engine, text, options, [&](const engine::SynthStreamEvent& event) {
    if (times.first_audio_ms < 0 && std::holds_alternative<engine::StreamAudio>(event))
      times.first_audio_ms = ms_since(start);
    return engine::StreamControl::go_on;
  });
  times.done_ms = ms_since(start);
  if (!summary) {
    std::fprintf(stderr, "in-process stream: %s\n", summary.error().text().c_str());
    return std::nullopt;
  }
  return times;
}

std::optional<double> synthesize_in_process(const ort::Engine& engine, std::string_view text,
                                            const engine::SynthOptions& options) {
  const auto start = Clock::now();
  auto output = engine::synthesize(engine, text, options);
  if (!output) {
    std::fprintf(stderr, "in-process synthesis: %s\n", output.error().text().c_str());
    return std::nullopt;
  }
  return ms_since(start);
}

// The HTTP run and the in-process run of pair `turn`, either first in turn: what one run
// leaves behind (warm caches, runtime threads still spinning) then favours neither.
template <class Http, class Local>
void in_turn(int turn, Http&& http, Local&& local) {
  if (turn % 2 == 0) {
    http();
    local();
  } else {
    local();
    http();
  }
}

int run(const std::string& base, const std::filesystem::path& models, int pairs) {
  auto engine = ort::load_engine_from_files(models / "acoustic.onnx", models / "vocoder.onnx");
  if (!engine) {
    std::fprintf(stderr, "%s\n", engine.error().text().c_str());
    return 1;
  }
  const engine::SynthOptions options = engine::SynthOptions::defaults();
  Client client;
  const std::string tts_url = base + "/api/tts";
  const std::string tts_body = request_body(text_300);

  // Both sides warm: sessions, allocators, the server's threads, the connection.
  for (int i = 0; i < 2; ++i) {
    if (!client.post(tts_url, tts_body) || !synthesize_in_process(*engine, text_300, options)) return 1;
  }
  std::vector<double> http_ms, local_ms, differences;
  for (int i = 0; i < pairs; ++i) {
    std::optional<Arrival> arrival;
    std::optional<double> local;
    in_turn(
        i, [&] { arrival = client.post(tts_url, tts_body); },
        [&] { local = synthesize_in_process(*engine, text_300, options); });
    if (!arrival || !local) return 1;
    http_ms.push_back(arrival->total_ms);
    local_ms.push_back(*local);
    differences.push_back(arrival->total_ms - *local);
  }
  const double local = median(local_ms);
  fmt::print("POST /api/tts, 300 characters, {} pairs: median {:.1f} ms over HTTP, {:.1f} ms in process; "
             "paired difference {:.2f} ms: overhead {:.2f}% (target < 5%)\n",
             pairs, median(http_ms), local, median(differences), median(differences) / local * 100.0);

  const std::string long_text = stream_text();
  const std::string stream_url = base + "/api/tts/stream";
  const std::string stream_body = request_body(long_text);
  const int stream_pairs = std::max(1, pairs / 2);
  std::vector<double> shares, local_shares, first_delays;
  int chunks = 0;
  for (int i = 0; i < stream_pairs; ++i) {
    std::optional<Arrival> arrival;
    std::optional<StreamTimes> local_times;
    in_turn(
        i, [&] { arrival = client.post(stream_url, stream_body); },
        [&] { local_times = stream_in_process(*engine, long_text, options); });
    if (!arrival || !local_times) return 1;
    if (arrival->unexpected_line || arrival->first_audio_ms < 0 || arrival->done_ms < 0) {
      std::fprintf(stderr, "stream: no audio or done line, or a line that is neither units, audio nor done\n");
      return 1;
    }
    chunks = arrival->units_lines;
    shares.push_back(arrival->first_audio_ms / arrival->done_ms);
    local_shares.push_back(local_times->first_audio_ms / local_times->done_ms);
    first_delays.push_back(arrival->first_audio_ms - local_times->first_audio_ms);
    fmt::print("  stream {}: first audio {:.1f} ms, done {:.1f} ms, share {:.3f}; in process {:.1f} / {:.1f} ms, "
               "share {:.3f}\n",
               i + 1, arrival->first_audio_ms, arrival->done_ms, shares.back(), local_times->first_audio_ms,
               local_times->done_ms, local_shares.back());
  }
  fmt::print("stream, 15 sentences in {} chunks, {} pairs: first audio share {:.3f} over HTTP, {:.3f} in process "
             "(one chunk of {}: {:.3f}); first audio {:.1f} ms after the in-process one\n",
             chunks, stream_pairs, median(shares), median(local_shares), chunks, chunks > 0 ? 1.0 / chunks : 0.0,
             median(first_delays));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: orvane_http_probe <base-url> <models-dir> [pairs]\n");
    return 2;
  }
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const int pairs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
  const int status = run(argv[1], argv[2], pairs);
  curl_global_cleanup();
  return status;
}
