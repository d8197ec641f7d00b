/*
 * Tests for `parse_metadata_integer`, `ModelMetadata::from_custom` and `check_model_contract`. The
 * integer cases pin the accepted syntax: ASCII digits only, at most one leading plus, leading
 * zeros allowed, and an inclusive upper bound. The metadata case shows that an unparsable number
 * becomes nullopt while the raw `custom` map keeps every entry. The contract cases show which rule
 * is reported when several are broken at once, and what the accepted `ModelInfo` carries.
 */
#include "adapters/outbound/ort/contract.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/domain/text/vocab.hpp"

namespace orvane::ort {
namespace {

// The bound is inclusive: "4294967295" with this max parses, and "4294967296" does not, yet the
// same text passes under `u64_max`.
constexpr std::uint64_t u32_max = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t u64_max = std::numeric_limits<std::uint64_t>::max();

TEST(MetadataInteger, DigitsWithOneOptionalPlusWithinRange) {
  struct Case {
    std::string text;
    std::uint64_t max;
    std::optional<std::uint64_t> expected;
  };
  // Each row holds the text, the upper bound and the expected value, with nullopt for rejection.
  // Signs other than one plus, spaces, decimals, exponents and non-ASCII digits are all rejected.
  const std::vector<Case> cases{
      {"24000", u32_max, 24000},
      {"+24000", u32_max, 24000},
      {"0024000", u32_max, 24000},
      {"0", u32_max, 0},
      {"4294967295", u32_max, 4294967295u},
      {"4294967296", u32_max, std::nullopt},
      {"4294967296", u64_max, 4294967296u},
      {"18446744073709551615", u64_max, u64_max},
      {"18446744073709551616", u64_max, std::nullopt},
      {"99999999999999999999999", u64_max, std::nullopt},
      {"", u64_max, std::nullopt},
      {"+", u64_max, std::nullopt},
      {"++1", u64_max, std::nullopt},
      {"-24000", u64_max, std::nullopt},
      {" 24000", u64_max, std::nullopt},
      {"24000 ", u64_max, std::nullopt},
      {"24000.0", u64_max, std::nullopt},
      {"1e3", u64_max, std::nullopt},
      {"abc", u64_max, std::nullopt},
      {"\xd9\xa3", u64_max, std::nullopt},  // ARABIC-INDIC DIGIT THREE is no ASCII digit
  };
  for (const auto& c : cases) {
    // Text and bound are streamed so a failing row can be identified among the many.
    EXPECT_EQ(parse_metadata_integer(c.text, c.max), c.expected) << c.text << " max " << c.max;
  }
}

TEST(ModelMetadata, TypedFieldsFromCustomEntries) {
  // "arch" keeps its trailing space, since no trimming is done. "4294967296" is one past the
  // 32-bit maximum, so sample_rate is rejected. "+80" parses as 80 and "abc" gives nullopt.
  const auto metadata = ModelMetadata::from_custom({{"arch", "v2_slot5 "},
                                                    {"sample_rate", "4294967296"},
                                                    {"n_mels", "+80"},
                                                    {"n_fft", "abc"},
                                                    {"hop_length", "256"},
                                                    {"vocab_hash", "H"},
                                                    {"mel_hash", ""},
                                                    {"extra", "kept"}});
  EXPECT_EQ(metadata.arch, "v2_slot5 ");
  EXPECT_EQ(metadata.sample_rate, std::nullopt);
  EXPECT_EQ(metadata.n_mels, 80u);
  EXPECT_EQ(metadata.n_fft, std::nullopt);
  EXPECT_EQ(metadata.hop_length, 256u);
  // vocab_version is absent from the entries, so it stays nullopt instead of becoming an empty
  // string.
  EXPECT_EQ(metadata.vocab_version, std::nullopt);
  EXPECT_EQ(metadata.vocab_hash, "H");
  // An empty value is kept as an empty string, not turned into nullopt.
  EXPECT_EQ(metadata.mel_hash, "");
  // All eight entries are kept in `custom`, including the unknown "extra" and the ones that failed
  // to parse.
  EXPECT_EQ(metadata.custom.size(), 8u);
  EXPECT_EQ(metadata.custom.begin()->first, "arch");
}

// The smallest acoustic metadata the contract accepts: the required arch and the hash of the
// built-in vocabulary.
ModelMetadata good_acoustic() {
  return ModelMetadata::from_custom({{"arch", "v2_slot5"}, {"vocab_hash", text::compute_vocab_hash()}});
}

// The vocoder needs only n_fft and hop_length to pass; its sample_rate and n_mels are left unset.
ModelMetadata good_vocoder() { return ModelMetadata::from_custom({{"n_fft", "1024"}, {"hop_length", "256"}}); }

// Returns "(accepted)" or the exact error text, so each expectation compares whole messages. The
// two digest strings are passed through unchecked.
std::string contract_error(const ModelMetadata& acoustic, const ModelMetadata& vocoder) {
  auto info = check_model_contract(acoustic, vocoder, "a", "v");
  return info ? std::string("(accepted)") : info.error().text();
}

// Three rules are broken at once: no vocab_hash, a sample_rate of 16000, and no vocoder n_fft.
// Each step then repairs or breaks one rule to expose the order of the checks.
TEST(ModelContract, FirstBrokenRuleWins) {
  ModelMetadata acoustic = good_acoustic();
  ModelMetadata vocoder = good_vocoder();
  acoustic.vocab_hash.reset();
  acoustic.sample_rate = 16000;
  vocoder.n_fft.reset();
  EXPECT_EQ(contract_error(acoustic, vocoder), "model acoustic thiếu vocab_hash; từ chối ở production");
  acoustic.arch = "v1";
  // A wrong arch is reported before the missing vocab_hash.
  EXPECT_EQ(contract_error(acoustic, vocoder), "model acoustic arch=Some(\"v1\"), yêu cầu v2_slot5");
  acoustic = good_acoustic();
  acoustic.sample_rate = 16000;
  // The vocoder has no sample_rate, yet the message shows 24000, so an absent vocoder rate is
  // compared as 24000. This check also runs before the missing vocoder n_fft.
  EXPECT_EQ(contract_error(acoustic, vocoder), "sample_rate acoustic/vocoder khác nhau: 16000 vs 24000");
  acoustic.sample_rate.reset();
  acoustic.n_mels = 80;
  // 80 on the acoustic side against an unset vocoder n_mels is a mismatch. Unlike the sample_rate
  // message, this one carries no numbers.
  EXPECT_EQ(contract_error(acoustic, vocoder), "n_mels acoustic/vocoder khác nhau");
  acoustic.n_mels.reset();
  vocoder.hop_length.reset();
  // Both n_fft and hop_length are now missing, and n_fft is named, so it is checked first.
  EXPECT_EQ(contract_error(acoustic, vocoder), "vocoder thiếu metadata n_fft");
}

// Zero passes every audio check. The accepted info takes n_fft and hop_length from the vocoder
// (0), not from the acoustic model's 2048 and 512.
TEST(ModelContract, ZeroAudioNumbersPassAndTheVocoderGivesTheFftNumbers) {
  ModelMetadata acoustic = good_acoustic();
  ModelMetadata vocoder = ModelMetadata::from_custom(
      {{"n_fft", "0"}, {"hop_length", "0"}, {"sample_rate", "0"}, {"n_mels", "0"}});
  acoustic.sample_rate = 0;
  acoustic.n_mels = 0;
  acoustic.n_fft = 2048;
  acoustic.hop_length = 512;
  auto info = check_model_contract(acoustic, vocoder, "acoustic-digest", "vocoder-digest");
  ASSERT_TRUE(info) << info.error().text();
  EXPECT_EQ(info->sample_rate, 0u);
  EXPECT_EQ(info->n_mels, 0u);
  EXPECT_EQ(info->n_fft, 0u);
  EXPECT_EQ(info->hop_length, 0u);
  EXPECT_EQ(info->acoustic_sha256, "acoustic-digest");
  EXPECT_EQ(info->vocoder_sha256, "vocoder-digest");
  EXPECT_EQ(info->vocab_version, "");
  EXPECT_EQ(info->acoustic_metadata, acoustic.custom);
}

}  // namespace
}  // namespace orvane::ort
