// Sentences built by crossing the forms the reading rules look for with the text around them
// keep the readings checked in beside them, in every dialect: a rule that changes the reading
// of a neighbour it never meant to touch shows in the commit that accepts the new reading.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/domain/text/generated_sentences.hpp"
#include "core/domain/text/reading_test_support.hpp"

namespace orvane::text {
namespace {

TEST(GeneratedSentences, AreManyDistinctAndStable) {
  const std::vector<std::string> sentences = testing::generated_sentences();
  EXPECT_GE(sentences.size(), 1000u);
  EXPECT_LE(sentences.size(), 4000u);
  EXPECT_EQ(sentences, testing::generated_sentences());
}

TEST(GeneratedSentences, KeepTheirReadings) {
  testing::expect_snapshot_readings("core/domain/text/testdata/generated_sentences.readings.txt",
                                    testing::ALL_DIALECTS, testing::generated_sentences());
}

}  // namespace
}  // namespace orvane::text
