#include "core/domain/text/reading_tables.hpp"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>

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

std::optional<std::string> find_reading(const ReadingTable& table, const std::string& key) {
  auto found = table.find(key);
  if (found == table.end()) return std::nullopt;
  return found->second;
}

}  // namespace

std::optional<std::string> lookup_brand_reading(std::string_view word) {
  return find_reading(brand_table(), std::string(word));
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

}  // namespace orvane::text
