/*
 * Checks the two pure parts of the log setup: when colour is chosen from NO_COLOR and the terminal
 * flag, and how a filter text becomes a default level plus levels per target.
 */
#include "adapters/inbound/cli/logging.hpp"

#include <gtest/gtest.h>

namespace orvane::cli {
namespace {

TEST(Logging, ColoursOnlyOnATerminalWhereNoColorHoldsNoText) {
  EXPECT_TRUE(colour_wanted(nullptr, true));
  EXPECT_TRUE(colour_wanted("", true));
  // "\xff" is not UTF-8, so it counts as no text and colour stays on, just as with an unset or
  // empty NO_COLOR.
  EXPECT_TRUE(colour_wanted("\xff", true));
  EXPECT_FALSE(colour_wanted("1", true));
  EXPECT_FALSE(colour_wanted("0", true));
  // Off a terminal, no value of NO_COLOR turns colour on.
  for (const char* no_color : {static_cast<const char*>(nullptr), "", "1"}) EXPECT_FALSE(colour_wanted(no_color, false));
}

TEST(Logging, TheDefaultFilterLetsOnlyOwnInfoAndRuntimeWarningsPass) {
  LogFilter filter = default_log_filter();
  EXPECT_EQ(filter.level_of("orvane"), spdlog::level::info);
  EXPECT_EQ(filter.level_of("ort"), spdlog::level::warn);
  EXPECT_EQ(filter.level_of("http"), spdlog::level::off);
  // Each of these is rejected: an empty text, a level with no target name, an unknown level, and a
  // blank inside the text.
  for (const char* invalid : {"", "=warn", "ort=loud", "a b"}) EXPECT_FALSE(parse_log_filter(invalid)) << invalid;
  // The bare "warn" becomes the default level, so "orvane", which has no level of its own here,
  // falls back to warn.
  auto parsed = parse_log_filter("warn,ort=debug");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->level_of("ort"), spdlog::level::debug);
  EXPECT_EQ(parsed->level_of("orvane"), spdlog::level::warn);
}

}  // namespace
}  // namespace orvane::cli
