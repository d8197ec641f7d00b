/*
 * Turns syllable tokens into rows of label positions, using seven label lists read from a JSON
 * resource. Loading parses the file, recomputes a SHA-256 over the lists written as compact JSON
 * in a fixed list order, and aborts unless it equals the file's stored hash; each list then gets
 * an index from label to position. One table of member pointers drives copying, writing and
 * indexing of all seven lists. The built-in vocabulary is loaded once, on first use.
 */
#include "core/domain/text/vocab.hpp"

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "core/common/digest.hpp"
#include "core/common/json_writer.hpp"
#include "core/domain/text/resources.hpp"

namespace orvane::text {

namespace {

// The seven lists in canonical order, with their names (the JSON keys and the list names
// of the missing-label message).
struct ListMember {
  // The key in the canonical JSON and the list name in the missing-label message.
  std::string_view name;
  LabelList VocabLists::*lists;
  LabelList VocabFile::*file;
  LabelList Vocabulary::*vocabulary;
  LabelIndex Vocabulary::*index;
};

// Row order fixes the key order of the canonical text and so its hash; reordering rows makes every
// stored vocab file fail the hash check.
constexpr ListMember kListMembers[] = {
    {"onset", &VocabLists::onset, &VocabFile::onset, &Vocabulary::onset, &Vocabulary::onset_index},
    {"medial", &VocabLists::medial, &VocabFile::medial, &Vocabulary::medial, &Vocabulary::medial_index},
    {"nucleus", &VocabLists::nucleus, &VocabFile::nucleus, &Vocabulary::nucleus, &Vocabulary::nucleus_index},
    {"coda", &VocabLists::coda, &VocabFile::coda, &Vocabulary::coda, &Vocabulary::coda_index},
    {"tone", &VocabLists::tone, &VocabFile::tone, &Vocabulary::tone, &Vocabulary::tone_index},
    {"boundary", &VocabLists::boundary, &VocabFile::boundary, &Vocabulary::boundary, &Vocabulary::boundary_index},
    {"punctuation", &VocabLists::punctuation, &VocabFile::punctuation, &Vocabulary::punctuation,
     &Vocabulary::punctuation_index},
};

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::abort();
}

// Checks run in order, so "?!" is QUESTION and "..." is PERIOD; an empty string, which encode
// passes for a token without punctuation, is NONE.
std::string_view punctuation_label(std::string_view punctuation) {
  if (punctuation.find('?') != std::string_view::npos) return "QUESTION";
  if (punctuation.find('!') != std::string_view::npos) return "EXCLAMATION";
  if (punctuation.find(',') != std::string_view::npos) return "COMMA";
  if (punctuation.find('.') != std::string_view::npos) return "PERIOD";
  if (!punctuation.empty()) return "OTHER";
  return "NONE";
}

// A token marked as both sentence end and phrase end is SENTENCE.
std::string_view boundary_label(const SyllableToken& token) {
  if (token.sentence_end) return "SENTENCE";
  if (token.phrase_end) return "PHRASE";
  return "WORD";
}

// A function-local static: loaded on the first call and shared afterwards; a bad resource aborts
// the process on that first call.
const Vocabulary& builtin() {
  static const Vocabulary vocabulary = load_builtin_vocabulary();
  return vocabulary;
}

}  // namespace

VocabLists VocabFile::lists() const {
  VocabLists out;
  for (const auto& member : kListMembers) out.*member.lists = this->*member.file;
  return out;
}

VocabLists Vocabulary::label_lists() const {
  VocabLists out;
  for (const auto& member : kListMembers) out.*member.lists = this->*member.vocabulary;
  return out;
}

// A missing label stops the process instead of returning, so encode only yields positions that
// exist in the lists.
std::size_t Vocabulary::index_of(const LabelIndex& index, std::string_view label, std::string_view list_name) {
  const auto found = index.find(label);
  if (found == index.end()) stop(fmt::format("vocab {} thiếu token {}", list_name, label));
  return found->second;
}

// Each field is looked up in its own list's index; the tone is first turned into its label by
// tone_label.
FeatureRow Vocabulary::encode(const SyllableToken& token) const {
  auto id = [](const LabelIndex& index, std::string_view label, std::string_view list_name) {
    return static_cast<std::int64_t>(index_of(index, label, list_name));
  };
  return FeatureRow{
      id(onset_index, token.onset, "onset"),
      id(medial_index, token.medial, "medial"),
      id(nucleus_index, token.nucleus, "nucleus"),
      id(coda_index, token.coda, "coda"),
      id(tone_index, tone_label(token.tone), "tone"),
      id(boundary_index, boundary_label(token), "boundary"),
      id(punctuation_index, punctuation_label(token.punctuation.value_or("")), "punctuation"),
  };
}

std::string canonical_vocab_text(const VocabLists& lists) {
  json::Writer writer(json::Style::compact);
  writer.begin_object();
  for (const auto& member : kListMembers) {
    writer.key(member.name).begin_array();
    for (const auto& label : lists.*member.lists) writer.value(std::string_view(label));
    writer.end_array();
  }
  writer.end_object();
  return writer.take();
}

std::string canonical_vocab_hash(const VocabLists& lists) { return sha256_hex(canonical_vocab_text(lists)); }

// For a duplicated label the later position wins: ["a","b","a"] maps a to 2 and b to 1.
LabelIndex build_label_index(const LabelList& labels) {
  LabelIndex index;
  for (std::size_t position = 0; position < labels.size(); ++position) index[labels[position]] = position;
  return index;
}

Result<VocabFile> parse_vocab_file_from_bytes(std::string_view bytes) { return json::parse<VocabFile>(bytes); }

Vocabulary load_builtin_vocabulary() { return load_checked_vocabulary(resource("vocab.json")); }

Vocabulary load_checked_vocabulary(std::string_view bytes) {
  auto file = parse_vocab_file_from_bytes(bytes);
  if (!file) stop("resources/vocab.json không hợp lệ: " + file.error().text());
  // The hash is checked on copies of the lists, before anything is moved out of the parsed file.
  const std::string computed = canonical_vocab_hash(file->lists());
  if (computed != file->hash) {
    stop(fmt::format(
        "assertion `left == right` failed: vocab_hash của resources/vocab.json không khớp canonical; chạy lại "
        "công cụ xuất resources frontend\n"
        "  left: {}\n right: {}",
        computed, file->hash));
  }
  Vocabulary vocabulary;
  vocabulary.version = file->version;
  for (const auto& member : kListMembers) {
    // Moving out of the parsed file is safe because it is not read afterwards; the index is built
    // from the moved-into list.
    vocabulary.*member.vocabulary = std::move((*file).*member.file);
    vocabulary.*member.index = build_label_index(vocabulary.*member.vocabulary);
  }
  return vocabulary;
}

// Returns a copy of the cached vocabulary on each call.
Vocabulary builtin_vocabulary() { return builtin(); }

std::string builtin_vocab_version() { return builtin().version; }

// Recomputed from the loaded lists; after a successful load it equals the file's stored hash.
std::string compute_vocab_hash() { return canonical_vocab_hash(builtin().label_lists()); }

}  // namespace orvane::text
