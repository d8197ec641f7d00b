#include "core/domain/text/frontend.hpp"

#include <gtest/gtest.h>

namespace orvane::text {
namespace {

TEST(ParseDialect, AcceptsTheThreeExactWords) {
  EXPECT_EQ(parse_dialect("north").value(), Dialect::north);
  EXPECT_EQ(parse_dialect("central").value(), Dialect::central);
  EXPECT_EQ(parse_dialect("south").value(), Dialect::south);
  EXPECT_EQ(static_cast<int>(Dialect::south), 2);
}

TEST(ParseDialect, RefusesEverythingElse) {
  for (const std::string_view text : {"North", "NORTH", " north", "north ", "", "mien-bac"}) {
    const auto parsed = parse_dialect(text);
    ASSERT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.error().text(), "dialect phải là north, central hoặc south");
  }
}

}  // namespace
}  // namespace orvane::text
