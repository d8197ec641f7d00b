/*
 * Checks that two nested contexts stack outermost first and that text and fail_prefixed flatten
 * the whole chain.
 */
#include "core/common/error.hpp"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(Error, ContextGoesInFrontAndTextJoinsTheChain) {
  Error inner{"không có tệp", {}};
  // The second call wraps the first, so "nạp" is outermost.
  Error outer = std::move(inner).with_context("đọc a.json").with_context("nạp");
  EXPECT_EQ(outer.message, "nạp");
  ASSERT_EQ(outer.causes.size(), 2u);
  EXPECT_EQ(outer.causes[0], "đọc a.json");
  EXPECT_EQ(outer.causes[1], "không có tệp");
  EXPECT_EQ(outer.text(), "nạp: đọc a.json: không có tệp");
  EXPECT_EQ(fail_prefixed("chạy acoustic: ", outer).error().message, "chạy acoustic: nạp: đọc a.json: không có tệp");
}

}  // namespace
}  // namespace orvane
