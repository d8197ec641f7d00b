#pragma once
// The phoneme vocabulary "vi-q25-v1": seven ordered label lists whose positions are the ids
// the acoustic model reads, their canonical hash (which models and bundles must carry), and
// the encoding of a syllable token into its row of seven ids.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.hpp"
#include "core/common/json_reader.hpp"
#include "core/domain/text/syllable.hpp"

namespace orvane::text {

// Ids in this order: onset, medial, nucleus, coda, tone, boundary, punctuation.
using FeatureRow = std::array<std::int64_t, 7>;

using LabelList = std::vector<std::string>;
using LabelIndex = std::map<std::string, std::size_t, std::less<>>;

// The seven lists alone: what the canonical hash covers.
struct VocabLists {
  LabelList onset;
  LabelList medial;
  LabelList nucleus;
  LabelList coda;
  LabelList tone;
  LabelList boundary;
  LabelList punctuation;

  bool operator==(const VocabLists&) const = default;
};

// A vocabulary file as read: version, the stored hash of its lists, and the lists.
struct VocabFile {
  std::string version;
  std::string hash;
  LabelList onset;
  LabelList medial;
  LabelList nucleus;
  LabelList coda;
  LabelList tone;
  LabelList boundary;
  LabelList punctuation;

  VocabLists lists() const;
};

struct Vocabulary {
  std::string version;
  LabelList onset;
  LabelList medial;
  LabelList nucleus;
  LabelList coda;
  LabelList tone;
  LabelList boundary;
  LabelList punctuation;
  LabelIndex onset_index;
  LabelIndex medial_index;
  LabelIndex nucleus_index;
  LabelIndex coda_index;
  LabelIndex tone_index;
  LabelIndex boundary_index;
  LabelIndex punctuation_index;

  VocabLists label_lists() const;
  FeatureRow encode(const SyllableToken& token) const;
  // A label missing from the list is a build fault: "vocab {list} thiếu token {label}" stops the program.
  static std::size_t index_of(const LabelIndex& index, std::string_view label, std::string_view list_name);
};

// The process-wide built-in vocabulary, built and checked on first use; callers get copies.
Vocabulary builtin_vocabulary();
std::string builtin_vocab_version();
// Canonical hash of the built-in lists.
std::string compute_vocab_hash();

// The compact JSON object of the seven lists, the bytes the canonical hash is taken over.
std::string canonical_vocab_text(const VocabLists& lists);
// SHA-256 of `canonical_vocab_text`, lower-case hex.
std::string canonical_vocab_hash(const VocabLists& lists);

// Builds the vocabulary from the compiled-in resources/vocab.json; an unreadable file or a
// stored hash that is not the canonical one stops the program.
Vocabulary load_builtin_vocabulary();
// The same for the bytes of a vocabulary file that must hold (as the built-in one does).
Vocabulary load_checked_vocabulary(std::string_view bytes);

Result<VocabFile> parse_vocab_file_from_bytes(std::string_view bytes);

// Label -> position; a label listed twice keeps its last position.
LabelIndex build_label_index(const LabelList& labels);

}  // namespace orvane::text

namespace orvane::json {

template <>
struct Record<text::VocabFile> {
  static constexpr std::string_view name = "VocabFile";
  static const Fields<text::VocabFile>& fields() {
    using text::VocabFile;
    static const Fields<VocabFile> f{
        required("version", &VocabFile::version), required("hash", &VocabFile::hash),
        required("onset", &VocabFile::onset),     required("medial", &VocabFile::medial),
        required("nucleus", &VocabFile::nucleus), required("coda", &VocabFile::coda),
        required("tone", &VocabFile::tone),       required("boundary", &VocabFile::boundary),
        required("punctuation", &VocabFile::punctuation)};
    return f;
  }
};

}  // namespace orvane::json
