// Throughput of the whole text front end (custom readings, normaliser, tokeniser) on a
// mixed Vietnamese news corpus, one paragraph per call as the engine runs it per chunk.
// Reported in characters (Unicode scalar values) per second on one core.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/common/unicode.hpp"
#include "core/domain/text/frontend.hpp"
#include "core/domain/text/normalizer.hpp"
#include "core/domain/text/syllable.hpp"

namespace {

using orvane::text::Dialect;
using orvane::text::TextFrontend;

// The corpus beside this file, one paragraph a line; ORVANE_FRONTEND_CORPUS overrides it.
const std::vector<std::string>& corpus() {
  static const std::vector<std::string> paragraphs = [] {
    const char* path = std::getenv("ORVANE_FRONTEND_CORPUS");
    std::ifstream file(path != nullptr ? path : ORVANE_FRONTEND_CORPUS);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
      if (!line.empty()) lines.push_back(line);
    }
    if (lines.empty()) {
      std::fputs("frontend bench: corpus not found or empty\n", stderr);
      std::exit(1);
    }
    return lines;
  }();
  return paragraphs;
}

std::size_t corpus_chars() {
  std::size_t chars = 0;
  for (const auto& paragraph : corpus()) chars += orvane::unicode::char_count(paragraph);
  return chars;
}

void run_over_corpus(benchmark::State& state, auto&& step) {
  const std::size_t chars = corpus_chars();
  for (auto _ : state) {
    for (const auto& paragraph : corpus()) step(paragraph);
  }
  state.counters["chars_per_second"] =
      benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Process(benchmark::State& state) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  run_over_corpus(state, [&](const std::string& paragraph) { benchmark::DoNotOptimize(frontend.process(paragraph)); });
}
BENCHMARK(BM_Process)->Unit(benchmark::kMillisecond);

// Each pass on a fresh thread, so nothing the front end remembers per thread is warm: the
// figure for the first text a thread reads.
void BM_ProcessOnFreshThread(benchmark::State& state) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  const std::size_t chars = corpus_chars();
  for (auto _ : state) {
    std::thread([&] {
      for (const auto& paragraph : corpus()) benchmark::DoNotOptimize(frontend.process(paragraph));
    }).join();
  }
  state.counters["chars_per_second"] =
      benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ProcessOnFreshThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProcessWithOutOfVocabularyReading(benchmark::State& state) {
  TextFrontend frontend = TextFrontend::create(Dialect::north);
  frontend.resolve_oov = true;
  run_over_corpus(state, [&](const std::string& paragraph) { benchmark::DoNotOptimize(frontend.process(paragraph)); });
}
BENCHMARK(BM_ProcessWithOutOfVocabularyReading)->Unit(benchmark::kMillisecond);

// A front end with a large user dictionary: every text still reads with its own maps, so
// their size should cost a chunk little.
void BM_ProcessWithLargeDictionary(benchmark::State& state) {
  orvane::text::TextMap dictionary;
  for (int i = 0; i < 20000; ++i) {
    const std::string number = std::to_string(i);
    std::string word;
    for (char digit : number) word += static_cast<char>('a' + (digit - '0'));
    dictionary.emplace("từ" + word, "chữ " + word);
    if (i % 100 == 0) dictionary.emplace("cụm " + word, "nhóm " + word);
  }
  const TextFrontend frontend = TextFrontend::create(Dialect::north, dictionary);
  run_over_corpus(state, [&](const std::string& paragraph) { benchmark::DoNotOptimize(frontend.process(paragraph)); });
}
BENCHMARK(BM_ProcessWithLargeDictionary)->Unit(benchmark::kMillisecond);

void BM_Normalize(benchmark::State& state) {
  const TextFrontend frontend = TextFrontend::create(Dialect::north);
  run_over_corpus(state, [&](const std::string& paragraph) {
    benchmark::DoNotOptimize(orvane::text::normalize_text(paragraph, frontend.dialect, &frontend));
  });
}
BENCHMARK(BM_Normalize)->Unit(benchmark::kMillisecond);

}  // namespace
