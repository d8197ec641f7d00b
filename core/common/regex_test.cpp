/*
 * Tests the regex layer against what its header promises: searches that give up stay bounded and
 * leave the text as it was, long texts keep working, and empty matches advance by one character.
 * It also covers template expansion, Unicode classes and case folding, group lookup, and the
 * process-wide cache used from many threads at once. Most tests build their patterns through
 * `compiled`, so a pattern that does not compile shows up as a test failure. The cache tests go
 * through `regex_cache_get` instead, and the patterns they enter live until the process ends.
 */
#include "core/common/regex.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/common/test_support.hpp"

namespace orvane::regex {
namespace {

Regex compiled(std::string_view pattern, Flags flags = {}) {
  auto regex = Regex::compile(pattern, flags);
  // When compiling fails, the failure message carries both the pattern and PCRE2's error text.
  EXPECT_TRUE(regex) << pattern << ": " << (regex ? "" : regex.error().text());
  return std::move(*regex);
}

// The step limit bounds the work however long the subject: four times its length takes about
// as long, where the backtracking it stops would take 2^n steps.
TEST(Regex, CatastrophicPatternGivesUpAndLeavesTheText) {
  // The nested repetition can split a run of n a's in 2^n ways before "$" fails at the "!", so
  // only the step limit ends the search.
  const Regex regex = compiled("(a+)+$");
  // The subjects have 48 and 192 a's. Each start position is bounded on its own, so the work grows
  // with the number of start positions rather than exponentially.
  const auto growth = testing::growth_from_n_to_4n(
      [&](std::size_t length) {
        const std::string subject = std::string(length, 'a') + "!";
        EXPECT_EQ(regex.search(subject).outcome, Outcome::gave_up);
        EXPECT_FALSE(regex.is_match(subject));
        EXPECT_FALSE(regex.full_match(subject));  // the interpreter path is bounded as well
        EXPECT_FALSE(regex.find_all(subject).has_value());
        const Replaced replaced = replace_all(regex, subject, "x");
        EXPECT_TRUE(replaced.gave_up);
        EXPECT_EQ(replaced.text, subject);
        EXPECT_EQ(replaced.count, 0u);
      },
      48);
  EXPECT_TRUE(growth.linear()) << growth;
}

TEST(Regex, OrdinarySearchesOverLongTextsDoNotGiveUp) {
  std::string subject;
  for (int i = 0; i < 20000; ++i) subject += "Nguyễn Văn A, 12 tuổi. ";
  // In each copy, only "A" is followed by a comma, so there is exactly one match per copy.
  const Regex words = compiled(R"(\b(\w+),\s+(\d+)\b)");
  const auto matches = words.find_all(subject);
  ASSERT_TRUE(matches);
  EXPECT_EQ(matches->size(), 20000u);
  // The digits must follow a space and precede " tuổi"; "12" qualifies once per copy.
  const Regex lookaround = compiled(R"((?<=\s)(\d+)(?= tuổi))");
  const Replaced replaced = replace_all(lookaround, subject, "số");
  EXPECT_FALSE(replaced.gave_up);
  EXPECT_EQ(replaced.count, 20000u);
  // One match spanning 200 KB of repeated alternatives outgrows the JIT stack.
  std::string repeated;
  for (int i = 0; i < 100000; ++i) repeated += "ab";
  repeated += "c";
  // The result is found rather than gave_up because `run` retries without JIT after the JIT stack
  // limit.
  EXPECT_EQ(compiled("(?:a|b)*c").search(repeated).outcome, Outcome::found);
}

TEST(Regex, EmptyMatchesAdvanceOneCharacter) {
  // For "a*" on "baaac": the empty match at 0 gives "-", then "aaa" at 1..4 becomes "-". The empty
  // match at 4 is skipped because a match ended there, and the empty match at 5 gives the last
  // "-".
  const std::vector<std::tuple<std::string_view, std::string_view, std::string_view>> cases = {
      {"x*", "abc", "-a-b-c-"},
      {"x*", "ăâ", "-ă-â-"},
      {"x*", "", "-"},
      {"a*", "baaac", "-b-c-"},  // no empty match right where a match ended
      {"", "ữ", "-ữ-"},
  };
  for (const auto& [pattern, subject, expected] : cases) {
    const Replaced replaced = replace_all(compiled(pattern), subject, "-");
    EXPECT_EQ(replaced.text, expected) << pattern << " on " << subject;
    EXPECT_FALSE(replaced.gave_up);
  }
}

TEST(Regex, InsertedTextIsNotSearchedAgain) {
  // Only the original subject is searched, so each inserted "aa" stays as it is and the count is
  // 2.
  const Replaced replaced = replace_all(compiled("a"), "aXa", [](const Match&) { return std::string("aa"); });
  EXPECT_EQ(replaced.text, "aaXaa");
  EXPECT_EQ(replaced.count, 2u);
}

TEST(Regex, CaselessUnicode) {
  const Regex regex = compiled("đà nẵng", Flags{.caseless = true});
  EXPECT_TRUE(regex.is_match("ĐÀ NẴNG"));
  EXPECT_FALSE(compiled("đ").is_match("Đ"));
  EXPECT_TRUE(compiled("(?i)đ").is_match("Đ"));
}

TEST(Regex, UnicodeClassesAndSyntax) {
  EXPECT_TRUE(compiled(R"(^\w+$)").is_match("Tiếng"));
  // Under UCP, Arabic-Indic digits count as \d.
  EXPECT_TRUE(compiled(R"(^\d+$)").is_match("١٢٣"));
  EXPECT_TRUE(compiled(R"(\bViệt\b)").is_match("Tiếng Việt."));
  EXPECT_FALSE(compiled(R"(\bViệt\b)").is_match("Việtnam"));
  // A no-break space counts as \s.
  EXPECT_TRUE(compiled(R"(\s)").is_match("a\u00A0b"));
  // "$" is the end of the text only, also before a final line feed.
  EXPECT_FALSE(compiled("a$").is_match("a\n"));
  EXPECT_TRUE(compiled("(?m)a$").is_match("a\nb"));
}

TEST(Regex, LookBehindAndBackReferences) {
  // "1" matches because nothing precedes it and "." follows. "5" is rejected because "." precedes
  // it, and "20" matches.
  const Replaced behind = replace_all(compiled(R"((?<![\d.])(\d+)(?!\d))"), "1.5 và 20", "<$1>");
  EXPECT_EQ(behind.text, "<1>.5 và <20>");
  const Regex doubled = compiled(R"(\b(\w+) \1\b)");
  const auto found = doubled.search("nó là là nó");
  ASSERT_EQ(found.outcome, Outcome::found);
  EXPECT_EQ((*found.match)[0], "là là");
  // The offset is in bytes: "nó " is 1 + 2 + 1 = 4.
  EXPECT_EQ(found.match->begin(), 4u);
}

TEST(Regex, GroupsAndTemplates) {
  // The groups are day = 1, month = 2, and (x) = 3; group 3 takes no part in "3/12".
  const Regex regex = compiled(R"((?P<day>\d+)/(?<month>\d+)(x)?)");
  const auto found = regex.search("ngày 3/12");
  ASSERT_EQ(found.outcome, Outcome::found);
  const Match& match = *found.match;
  EXPECT_EQ(regex.group_count(), 3u);
  EXPECT_EQ(match.named("day"), "3");
  EXPECT_EQ(match.named("month"), "12");
  EXPECT_EQ(match.named("year"), "");
  EXPECT_FALSE(match.matched(3));
  EXPECT_EQ(match[3], "");
  const std::vector<std::pair<std::string_view, std::string_view>> templates = {
      {"$1-$2", "3-12"},
      {"${day}.${month}", "3.12"},
      {"$day_x|${2}x", "|12x"},   // the longest name wins: "day_x" is no group
      {"$1a", ""},                // the group named "1a"
      {"${1}a", "3a"},
      {"$$1 $ $", "$1 $ $"},
      {"$9 ${month", " ${month"},  // a missing group is empty; an open brace is literal
      {"$0!", "3/12!"},
  };
  for (const auto& [replacement, expected] : templates) {
    EXPECT_EQ(expand(match, replacement), expected) << replacement;
  }
}

TEST(Regex, FullMatchAndSearchFrom) {
  const Regex digits = compiled(R"(\d+)");
  EXPECT_TRUE(digits.full_match("123"));
  EXPECT_FALSE(digits.full_match("123a"));
  // Searching from byte 1 skips the first "1". The next digits start at byte 4.
  const auto later = digits.search("1 a 22", 1);
  ASSERT_EQ(later.outcome, Outcome::found);
  EXPECT_EQ(later.match->begin(), 4u);
  // An offset past the subject's end returns not_found without searching.
  EXPECT_EQ(digits.search("1", 5).outcome, Outcome::not_found);
}

TEST(Regex, EscapeMatchesLiterally) {
  // The literal holds every escaped character plus one non-ASCII letter.
  const std::string literal = R"(a.b*c? (x)|[y]{z}^$\#&-~ ữ)";
  const Regex regex = compiled(escape(literal));
  EXPECT_TRUE(regex.full_match(literal));
  EXPECT_FALSE(regex.is_match("aXb"));
}

TEST(Regex, CompileErrorNamesTheOffset) {
  const auto bad = Regex::compile("(ab");
  ASSERT_FALSE(bad);
  // Offset 3 is the end of the pattern, where the closing parenthesis is missing.
  EXPECT_NE(bad.error().text().find("offset 3"), std::string::npos) << bad.error().text();
}

TEST(RegexCache, CompilesEachPatternOnce) {
  const Regex& first = regex_cache_get(R"(\d+ tuổi)");
  const Regex& second = regex_cache_get(std::string(R"(\d+ tuổi)"));
  // The transparent hash lets a string_view and a std::string of the same text find the same
  // entry.
  EXPECT_EQ(&first, &second);
  // Caseless patterns live in a separate map, so the same text gives a different Regex.
  EXPECT_NE(&first, &regex_cache_get(R"(\d+ tuổi)", Flags{.caseless = true}));
  EXPECT_TRUE(first.is_match("12 tuổi"));
}

TEST(RegexCache, BadPatternStopsTheProgram) {
  // The threadsafe style runs the death test in a freshly started copy of the test program rather
  // than in a fork of this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // `stop_program` writes the message to stderr and then aborts.
  EXPECT_DEATH(regex_cache_get("(unclosed"), "regex frontend không hợp lệ: .*: \\(unclosed");
}

TEST(Regex, OneRegexServesManyThreads) {
  const Regex& regex = regex_cache_get(R"((?<=\s)(\p{Lu}\w*))");
  std::string subject;
  for (int i = 0; i < 200; ++i) subject += "xin chào Đà Nẵng ";
  std::vector<std::thread> threads;
  std::vector<std::size_t> counts(8);
  for (std::size_t t = 0; t < counts.size(); ++t) {
    // Each thread adds only to its own slot of counts.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 50; ++round) {
        const Replaced replaced = replace_all(regex, subject, "[$1]");
        counts[t] += replaced.count;
        // Each thread also compiles and runs its own patterns meanwhile.
        regex_cache_get(R"(\bchào\b)").is_match(subject);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Each copy has two capitalized words after a space ("Đà", "Nẵng"). That gives 400 matches per
  // call, and 50 rounds give 20,000 per thread.
  for (const std::size_t count : counts) EXPECT_EQ(count, 50u * 400u);
}

}  // namespace
}  // namespace orvane::regex
