#pragma once
// What the tests of readings share (never the system itself): the front ends a user's
// synthesis reads with, the words they give the encoder, and snapshots of readings checked
// in beside their texts, so that no rule changes a reading unnoticed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/common/unicode.hpp"
#include "core/domain/text/frontend.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text::testing {

inline constexpr Dialect ALL_DIALECTS[] = {Dialect::north, Dialect::central, Dialect::south};

inline std::string_view dialect_name(Dialect dialect) {
  switch (dialect) {
    case Dialect::central: return "central";
    case Dialect::south: return "south";
    default: return "north";
  }
}

// The front end of the given dialect with unknown-word reading on, as the command line has it.
inline const TextFrontend& reading_frontend(Dialect dialect) {
  static const auto make = [](Dialect d) {
    TextFrontend frontend = TextFrontend::create(d);
    frontend.resolve_oov = true;
    return frontend;
  };
  static const TextFrontend north = make(Dialect::north);
  static const TextFrontend central = make(Dialect::central);
  static const TextFrontend south = make(Dialect::south);
  switch (dialect) {
    case Dialect::central: return central;
    case Dialect::south: return south;
    default: return north;
  }
}

// The words the encoder gets, lower-case and without marks. Every one must be a syllable the
// parser accepts: a fallback token would reach the model as a sound that is no word.
inline std::string spoken_words(std::string_view text, Dialect dialect) {
  std::string spoken;
  for (const SyllableToken& token : reading_frontend(dialect).process(text)) {
    EXPECT_EQ(token.origin, TokenOrigin::parsed) << text << ": " << token.text;
    const auto parsed = parse_syllable(token.normalized);
    EXPECT_TRUE(parsed.has_value()) << text << ": " << token.normalized;
    if (!parsed) continue;
    const std::u32string chars = unicode::to_u32(token.normalized);
    std::size_t begin = 0;
    std::size_t end = chars.size();
    while (begin < end && !is_word_character(chars[begin])) ++begin;
    while (end > begin && !is_word_character(chars[end - 1])) --end;
    if (!spoken.empty()) spoken += ' ';
    spoken += unicode::to_utf8(std::u32string_view(chars).substr(begin, end - begin));
  }
  return spoken;
}

// A text and the words the encoder must get for it, in a dialect.
struct Reading {
  std::string_view text;
  std::string_view words;
  Dialect dialect = Dialect::north;
};

// Each text's spoken words equal the words of its row.
inline void expect_readings(const std::vector<Reading>& readings) {
  for (const Reading& reading : readings) {
    EXPECT_EQ(spoken_words(reading.text, reading.dialect), reading.words) << reading.text;
  }
}

// A snapshot file holds a block of comment lines ("# …"), then each text on a line of its
// own followed by its readings: "  → words" in the north, and "  central → words" or
// "  south → words" where that dialect reads otherwise. A comment line among the texts opens
// a block of them and stays before the text that follows it. Its texts are the ones the test
// reads, unless the test names them from a list of its own.
struct ReadingSnapshot {
  std::string header;              // the comment lines, kept as they are
  std::vector<std::string> texts;  // the snapshot's own texts, in file order
  std::string body;                // everything after the header
  std::map<std::string, std::string> comments;  // text → the comment lines right before it
};

inline ReadingSnapshot read_snapshot(const std::filesystem::path& path) {
  ReadingSnapshot snapshot;
  std::ifstream file(path);
  EXPECT_TRUE(file.is_open()) << path;
  bool in_header = true;
  std::string comment;  // the comment lines since the last text
  for (std::string line; std::getline(file, line);) {
    if (in_header && line.starts_with('#')) {
      snapshot.header += line + '\n';
      continue;
    }
    in_header = false;
    snapshot.body += line + '\n';
    if (line.starts_with('#')) {
      comment += line + '\n';
    } else if (!line.empty() && !line.starts_with(' ')) {
      snapshot.texts.push_back(line);
      if (!comment.empty()) snapshot.comments[line] = std::exchange(comment, {});
    }
  }
  return snapshot;
}

inline std::string snapshot_entry(const std::string& text, std::span<const Dialect> dialects) {
  const std::string north = spoken_words(text, Dialect::north);
  std::string entry = text + "\n  → " + north + '\n';
  for (const Dialect dialect : dialects) {
    if (dialect == Dialect::north) continue;
    const std::string words = spoken_words(text, dialect);
    if (words != north) entry += "  " + std::string(dialect_name(dialect)) + " → " + words + '\n';
  }
  return entry;
}

// Reads `texts` (by default the snapshot's own) and compares every reading with the snapshot
// beside the source; a changed reading fails, naming the text, until it is accepted: running
// the test with ORVANE_ACCEPT_READINGS=1 writes the new readings into the file, to be
// committed with the change that made them.
inline void expect_snapshot_readings(const std::string& source_relative_path, std::span<const Dialect> dialects,
                                     std::vector<std::string> texts = {}) {
  const std::filesystem::path path = std::filesystem::path(ORVANE_SOURCE_DIR) / source_relative_path;
  const ReadingSnapshot snapshot = read_snapshot(path);
  if (texts.empty()) texts = snapshot.texts;
  ASSERT_FALSE(texts.empty()) << path;
  std::map<std::string, std::string> recorded;  // text → its entry as the file has it
  {
    std::string text;
    for (std::size_t at = 0; at < snapshot.body.size();) {
      const std::size_t end = snapshot.body.find('\n', at);
      const std::string line = snapshot.body.substr(at, end - at);
      at = end + 1;
      if (line.empty() || line.starts_with('#')) continue;
      if (!line.starts_with(' ')) text = line;
      recorded[text] += line + '\n';
    }
  }
  std::string body;
  std::string changes;
  for (const std::string& text : texts) {
    const std::string entry = snapshot_entry(text, dialects);
    if (recorded[text] != entry) changes += "was:\n" + recorded[text] + "now:\n" + entry;
    if (const auto comment = snapshot.comments.find(text); comment != snapshot.comments.end()) body += comment->second;
    body += entry;
  }
  const char* accept = std::getenv("ORVANE_ACCEPT_READINGS");
  if (accept != nullptr && std::string_view(accept) == "1") {
    if (body != snapshot.body) std::ofstream(path, std::ios::trunc) << snapshot.header << body;
    if (!changes.empty()) std::cout << "accepted readings in " << path << ":\n" << changes;
    return;
  }
  EXPECT_EQ(changes, "") << "readings changed in " << path
                         << " (ORVANE_ACCEPT_READINGS=1 accepts them)";
  if (changes.empty()) {
    EXPECT_EQ(body, snapshot.body) << path << " holds texts no test reads, or in another order";
  }
}

}  // namespace orvane::text::testing
