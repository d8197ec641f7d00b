/*
 * Tests the built-in vocabulary from its compiled-in file to encoded rows. The stored hash must
 * equal the SHA-256 of the canonical text rebuilt from the loaded lists, and each id is a label's
 * position in its list. Encoding maps parsed syllables, a fallback token, punctuation marks and
 * boundary flags to fixed rows. Death tests check that a missing label or a hash mismatch stops
 * the program. The file reader takes an object or a nine-element array and refuses duplicate,
 * missing or extra input.
 */
#include "core/domain/text/vocab.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/common/digest.hpp"
#include "core/domain/text/resources.hpp"

namespace orvane::text {
namespace {

TEST(Vocabulary, StoredAndCanonicalHashAgree) {
  const std::string_view bytes = resource("vocab.json");
  // The resource's byte count differs from the canonical text's (806 against 460), so the hash is
  // taken over the rebuilt compact text and not over the file's bytes.
  EXPECT_EQ(bytes.size(), 806u);
  const auto file = parse_vocab_file_from_bytes(bytes);
  ASSERT_TRUE(file) << file.error().text();
  EXPECT_EQ(file->version, "vi-q25-v1");

  const Vocabulary vocabulary = builtin_vocabulary();
  const std::string canonical = canonical_vocab_text(vocabulary.label_lists());
  EXPECT_EQ(canonical.size(), 460u);
  EXPECT_TRUE(canonical.starts_with(R"({"onset":["NONE","B","M","PH")")) << canonical;
  EXPECT_TRUE(canonical.ends_with(R"("punctuation":["NONE","COMMA","PERIOD","QUESTION","EXCLAMATION","OTHER"]})"));
  EXPECT_EQ(sha256_hex(canonical), file->hash);
  EXPECT_EQ(compute_vocab_hash(), file->hash);
  EXPECT_EQ(file->hash, "1a33a9622a13443f296ee3c1f6fe5190bd0d72845ec61a1756a3d10784f1785a");
  EXPECT_EQ(builtin_vocab_version(), "vi-q25-v1");
  // Lists parsed straight from the file must equal those the loaded vocabulary returns, so loading
  // drops, renames and reorders nothing.
  EXPECT_EQ(file->lists(), vocabulary.label_lists());
}

TEST(Vocabulary, HashFollowsTheListsOnly) {
  const VocabLists lists = builtin_vocabulary().label_lists();
  const std::string hash = canonical_vocab_hash(lists);

  VocabLists renamed = lists;
  // Coda position 10 holds "W" (see the ids test), so this renames one label while every position
  // stays the same.
  renamed.coda[10] = "U";
  EXPECT_NE(canonical_vocab_hash(renamed), hash);

  VocabLists reordered = lists;
  // Ids are positions, so swapping two tones must change the hash even though the set of labels is
  // unchanged.
  std::swap(reordered.tone[1], reordered.tone[2]);
  EXPECT_NE(canonical_vocab_hash(reordered), hash);

  // Only what JSON requires is escaped; controls without a short escape take \u00xx.
  VocabLists odd;
  odd.onset = {"a\"b\\c\n\t\x01"};
  EXPECT_EQ(canonical_vocab_text(odd),
            R"({"onset":["a\"b\\c\n\t\u0001"],"medial":[],"nucleus":[],"coda":[],"tone":[],"boundary":[],"punctuation":[]})");
}

TEST(Vocabulary, IdsArePositions) {
  const Vocabulary v = builtin_vocabulary();
  EXPECT_EQ(Vocabulary::index_of(v.onset_index, "NONE", "onset"), 0u);
  EXPECT_EQ(Vocabulary::index_of(v.onset_index, "Q", "onset"), 24u);
  EXPECT_EQ(Vocabulary::index_of(v.nucleus_index, "OO", "nucleus"), 14u);
  EXPECT_EQ(Vocabulary::index_of(v.coda_index, "W", "coda"), 10u);
  EXPECT_EQ(Vocabulary::index_of(v.tone_index, "NANG", "tone"), 5u);
  EXPECT_EQ(Vocabulary::index_of(v.boundary_index, "SENTENCE", "boundary"), 3u);
  EXPECT_EQ(Vocabulary::index_of(v.punctuation_index, "OTHER", "punctuation"), 5u);
  // Each Tone value 0..5 has its label at that same position in the tone list.
  for (std::uint8_t tone = 0; tone < 6; ++tone) {
    EXPECT_EQ(Vocabulary::index_of(v.tone_index, tone_label(static_cast<Tone>(tone)), "tone"), tone);
  }
  // "A" sits at 0 and 2, and the later position wins.
  EXPECT_EQ(build_label_index({"A", "B", "A"}).at("A"), 2u);
}

TEST(VocabularyDeathTest, BuildFaultsStopTheProgram) {
  const Vocabulary v = builtin_vocabulary();
  EXPECT_DEATH(Vocabulary::index_of(v.onset_index, "ZZ", "onset"), "vocab onset thiếu token ZZ");

  std::string edited(resource("vocab.json"));
  // Renaming one onset label leaves the stored hash stale, so the checked load stops. A lone "{"
  // fails earlier, at parsing.
  edited.replace(edited.find("\"PH\""), 4, "\"PF\"");
  EXPECT_DEATH(load_checked_vocabulary(edited),
               "vocab_hash của resources/vocab.json không khớp canonical; chạy lại");
  EXPECT_DEATH(load_checked_vocabulary("{"), "resources/vocab.json không hợp lệ: ");
}

SyllableToken parsed(std::string_view word) {
  auto token = parse_syllable(word);
  EXPECT_TRUE(token) << word;
  // A failed parse is recorded as a test failure and yields an empty token, so the caller's own
  // check still runs.
  return token.value_or(SyllableToken{});
}

TEST(Vocabulary, EncodesTokens) {
  const Vocabulary v = builtin_vocabulary();
  // quốc: Q, NONE, UÔ, C, SAC, WORD, NONE
  EXPECT_EQ(v.encode(parsed("quốc")), (FeatureRow{24, 0, 12, 7, 2, 1, 0}));
  // khuấy: KH, W, Â, J, SAC
  EXPECT_EQ(v.encode(parsed("khuấy")), (FeatureRow{19, 1, 2, 9, 2, 1, 0}));

  // The fallback row: onset, medial, nucleus (A), coda and tone all 0.
  SyllableToken fallback;
  fallback.onset = "NONE";
  fallback.medial = "NONE";
  fallback.nucleus = "A";
  fallback.coda = "NONE";
  fallback.origin = TokenOrigin::fallback;
  fallback.score = 0.0f;
  // The boundary stays 1 because phrase_end and sentence_end keep their defaults.
  EXPECT_EQ(v.encode(fallback), (FeatureRow{0, 0, 0, 0, 0, 1, 0}));
}

TEST(Vocabulary, PunctuationAndBoundaryLabels) {
  const Vocabulary v = builtin_vocabulary();
  // Expected ids follow the punctuation list's order NONE, COMMA, PERIOD, QUESTION, EXCLAMATION,
  // OTHER. An empty string and no marks both give 0.
  const std::vector<std::pair<std::optional<std::string>, std::int64_t>> punctuation = {
      {"?!", 3}, {"!.", 4}, {".,", 1}, {"...", 2}, {";", 5}, {"…", 5}, {"", 0}, {std::nullopt, 0},
  };
  SyllableToken token = parsed("an");
  for (const auto& [marks, id] : punctuation) {
    token.punctuation = marks;
    EXPECT_EQ(v.encode(token)[6], id) << marks.value_or("(none)");
  }
  // Sentence end outranks phrase end: both set give 3 (SENTENCE), a phrase end alone gives 2, and
  // neither gives 1.
  token.phrase_end = true;
  token.sentence_end = true;
  EXPECT_EQ(v.encode(token)[5], 3);
  token.sentence_end = false;
  EXPECT_EQ(v.encode(token)[5], 2);
  token.phrase_end = false;
  EXPECT_EQ(v.encode(token)[5], 1);
}

TEST(VocabFileReader, AcceptsAnyLayoutAndRefusesBrokenFiles) {
  const std::string lists =
      R"("onset":["NONE"],"medial":["NONE"],"nucleus":["A"],"coda":["NONE"],"tone":["NGANG"],)"
      R"("boundary":["WORD"],"punctuation":["NONE"])";
  // An unknown field is skipped along with its nested value, and a CRLF after the object counts as
  // whitespace.
  const auto extra = parse_vocab_file_from_bytes(R"({"extra":{"x":[1]},"version":"v","hash":"h",)" + lists + "}\r\n");
  ASSERT_TRUE(extra) << extra.error().text();
  EXPECT_EQ(extra->version, "v");
  EXPECT_EQ(extra->nucleus, std::vector<std::string>{"A"});

  // Array elements fill fields in declaration order: version, hash, then the seven lists.
  const auto array = parse_vocab_file_from_bytes(R"(["v","h",["NONE"],[],[],[],[],[],[]])");
  ASSERT_TRUE(array) << array.error().text();
  EXPECT_EQ(array->onset, std::vector<std::string>{"NONE"});

  const auto repeated = parse_vocab_file_from_bytes(R"({"version":"v","version":"v","hash":"h",)" + lists + "}");
  ASSERT_FALSE(repeated);
  EXPECT_TRUE(repeated.error().text().starts_with("duplicate field `version`")) << repeated.error().text();

  const auto missing = parse_vocab_file_from_bytes(R"({"version":"v",)" + lists + "}");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().text().starts_with("missing field `hash`")) << missing.error().text();

  const auto trailing = parse_vocab_file_from_bytes(R"({"version":"v","hash":"h",)" + lists + "} x");
  ASSERT_FALSE(trailing);
  EXPECT_TRUE(trailing.error().text().starts_with("trailing characters")) << trailing.error().text();

  const auto short_array = parse_vocab_file_from_bytes(R"(["v","h"])");
  ASSERT_FALSE(short_array);
  EXPECT_TRUE(short_array.error().text().starts_with("invalid length 2, expected struct VocabFile with 9 elements"))
      << short_array.error().text();

  // The array must hold exactly nine elements: ten is refused just as two is.
  const auto long_array = parse_vocab_file_from_bytes(R"(["v","h",[],[],[],[],[],[],[],[]])");
  EXPECT_FALSE(long_array);
}

}  // namespace
}  // namespace orvane::text
