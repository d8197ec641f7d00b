#include "adapters/inbound/cli/logging.hpp"

#include <gtest/gtest.h>

namespace orvane::cli {
namespace {

TEST(Logging, OnlyANonEmptyTextInNoColorTurnsColoursOff) {
  EXPECT_TRUE(colour_wanted(nullptr));
  EXPECT_TRUE(colour_wanted(""));
  EXPECT_TRUE(colour_wanted("\xff"));
  EXPECT_FALSE(colour_wanted("1"));
  EXPECT_FALSE(colour_wanted("0"));
}

TEST(Logging, TheDefaultFilterLetsOnlyOwnInfoAndRuntimeWarningsPass) {
  LogFilter filter = default_log_filter();
  EXPECT_EQ(filter.level_of("orvane"), spdlog::level::info);
  EXPECT_EQ(filter.level_of("ort"), spdlog::level::warn);
  EXPECT_EQ(filter.level_of("http"), spdlog::level::off);
  for (const char* invalid : {"", "=warn", "ort=loud", "a b"}) EXPECT_FALSE(parse_log_filter(invalid)) << invalid;
  auto parsed = parse_log_filter("warn,ort=debug");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->level_of("ort"), spdlog::level::debug);
  EXPECT_EQ(parsed->level_of("orvane"), spdlog::level::warn);
}

}  // namespace
}  // namespace orvane::cli
