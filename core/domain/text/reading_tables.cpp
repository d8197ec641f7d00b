#include "core/domain/text/reading_tables.hpp"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/common/unicode.hpp"
#include "core/domain/text/resources.hpp"

namespace orvane::text {
namespace {

using ReadingTable = std::unordered_map<std::string, std::string>;

constexpr std::string_view FRONTEND_TABLE_INVALID = "bảng JSON frontend không hợp lệ";

// The tables are fixed data of the program: one that does not parse is a build fault.
ReadingTable parse_table(std::string_view file, std::string_view failure) {
  try {
    return nlohmann::json::parse(resource(file)).get<ReadingTable>();
  } catch (const nlohmann::json::exception& error) {
    fmt::print(stderr, "{}: {}\n", failure, error.what());
    std::fflush(stderr);
    std::abort();
  }
}

const ReadingTable& letter_table() {
  static const ReadingTable table = parse_table("letter_readings.json", "letter_readings.json không hợp lệ");
  return table;
}

// English words, and the foreign names and loanwords of news, sport, food, technology and
// fashion: two files, one map, so one lookup reads both.
const ReadingTable& english_table() {
  static const ReadingTable table = [] {
    ReadingTable words = parse_table("english_readings.json", FRONTEND_TABLE_INVALID);
    words.merge(parse_table("foreign_readings.json", FRONTEND_TABLE_INVALID));
    return words;
  }();
  return table;
}

const ReadingTable& acronym_table() {
  static const ReadingTable table = parse_table("acronym_readings.json", FRONTEND_TABLE_INVALID);
  return table;
}

const ReadingTable& brand_table() {
  static const ReadingTable table = parse_table("brand_readings.json", FRONTEND_TABLE_INVALID);
  return table;
}

// The brand table keyed by its keys in ASCII capitals.
const ReadingTable& brand_table_in_capitals() {
  static const ReadingTable table = [] {
    ReadingTable capitals;
    // Parsed again rather than read from `brand_table`, which then stays inlined in its lookup.
    for (auto& [key, reading] : parse_table("brand_readings.json", FRONTEND_TABLE_INVALID)) {
      capitals.emplace(unicode::ascii_upper(key), std::move(reading));
    }
    return capitals;
  }();
  return table;
}

// Vietnamese place names written without marks, as they are and run together ("Da Nang"
// and "Danang"), and the words that begin one.
struct PlaceNames {
  ReadingTable names;
  // Looked up by a view of the text, which hashes and compares without a copy.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> first_words;
};

const PlaceNames& place_names() {
  static const PlaceNames places = [] {
    PlaceNames built;
    for (auto& [written, name] : parse_table("place_readings.json", FRONTEND_TABLE_INVALID)) {
      if (const std::size_t blank = written.find(' '); blank != std::string::npos) {
        built.first_words.insert(written.substr(0, blank));
        std::string joined = written.substr(0, 1) + unicode::ascii_lower(written.substr(1));
        std::erase(joined, ' ');
        built.first_words.insert(joined);
        built.names.emplace(std::move(joined), name);
      } else {
        built.first_words.insert(written);
      }
      built.names.emplace(written, name);
    }
    return built;
  }();
  return places;
}

std::optional<std::string> find_reading(const ReadingTable& table, const std::string& key) {
  auto found = table.find(key);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<std::string> lookup_brand_reading(std::string_view word) {
  return find_reading(brand_table(), std::string(word));
}

std::optional<std::string> lookup_brand_in_capitals(std::string_view word) {
  return find_reading(brand_table_in_capitals(), std::string(word));
}

std::optional<std::string> lookup_acronym_reading(std::string_view word) {
  return find_reading(acronym_table(), std::string(word));
}

std::optional<std::string> lookup_english_reading(std::string_view word) {
  return find_reading(english_table(), unicode::to_lower(word));
}

std::optional<std::string> lookup_letter_reading(std::string_view letter) {
  return find_reading(letter_table(), std::string(letter));
}

std::optional<std::string> lookup_place_name(std::string_view written) {
  return find_reading(place_names().names, std::string(written));
}

bool begins_place_name(std::string_view word) { return place_names().first_words.contains(word); }

}  // namespace orvane::text
