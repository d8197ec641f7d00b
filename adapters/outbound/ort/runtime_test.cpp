/*
 * Checks that ORT_LOG words map exactly to a threshold, and that the environment is created once
 * and then shared; the second test loads a real runtime, so it needs the library in one of the
 * searched folders.
 */
#include "adapters/outbound/ort/runtime.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace orvane::ort {
namespace {

TEST(RuntimeLogSeverity, ExactWordsElseError) {
  EXPECT_EQ(log_severity_from(std::nullopt), LogSeverity::error);
  EXPECT_EQ(log_severity_from("verbose"), LogSeverity::verbose);
  EXPECT_EQ(log_severity_from("info"), LogSeverity::info);
  EXPECT_EQ(log_severity_from("warning"), LogSeverity::warning);
  EXPECT_EQ(log_severity_from("fatal"), LogSeverity::fatal);
  EXPECT_EQ(log_severity_from("error"), LogSeverity::error);
  EXPECT_EQ(log_severity_from("Warning"), LogSeverity::error);
  EXPECT_EQ(log_severity_from("warn"), LogSeverity::error);
  EXPECT_EQ(log_severity_from(" info"), LogSeverity::error);
  EXPECT_EQ(log_severity_from(""), LogSeverity::error);
}

// The library is found in the build-time folder, where the install script puts it.
TEST(RuntimeEnvironment, CreatedOnceAndSharedAfterwards) {
  auto first = onnxruntime_environment();
  ASSERT_TRUE(first) << first.error().text();
  auto second = onnxruntime_environment();
  ASSERT_TRUE(second) << second.error().text();
  // The same pointer shows that the second call reused the slot's environment instead of creating
  // another.
  EXPECT_EQ(first->get(), second->get());
  EXPECT_NE((*first)->env, nullptr);
  // Build info stays empty until a library has loaded.
  EXPECT_TRUE(onnxruntime_build_info().starts_with("ORT Build Info")) << onnxruntime_build_info();
}

}  // namespace
}  // namespace orvane::ort
