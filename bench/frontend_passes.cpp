// Reads the corpus through the whole front end a given number of times, for instruction
// counts under callgrind: the difference between two pass counts is the cost of passes
// alone, without start-up and table loading (bench/frontend_instructions.sh does this).
//   orvane_frontend_passes PASSES [oov] [CORPUS]

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/text/frontend.hpp"
#include "core/domain/text/syllable.hpp"

int main(int argc, char** argv) {
  int passes = 0;
  if (argc < 2 || std::from_chars(argv[1], argv[1] + std::string_view(argv[1]).size(), passes).ec != std::errc{}) {
    std::fputs("usage: orvane_frontend_passes PASSES [oov] [CORPUS]\n", stderr);
    return 2;
  }
  const bool resolve_oov = argc > 2 && std::string_view(argv[2]) == "oov";
  std::ifstream file(argc > 3 ? argv[3] : ORVANE_FRONTEND_CORPUS);
  std::vector<std::string> paragraphs;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) paragraphs.push_back(line);
  }
  if (paragraphs.empty()) {
    std::fputs("corpus not found or empty\n", stderr);
    return 1;
  }
  orvane::text::TextFrontend frontend = orvane::text::TextFrontend::create(orvane::text::Dialect::north);
  frontend.resolve_oov = resolve_oov;
  std::size_t tokens = 0;
  for (int pass = 0; pass < passes; ++pass) {
    for (const auto& paragraph : paragraphs) tokens += frontend.process(paragraph).size();
  }
  std::printf("%zu\n", tokens);
  return 0;
}
