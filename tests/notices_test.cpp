// The third-party notices name every shared library the built program loads, so that a new
// dependency cannot go out unnamed.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "tests/program.hpp"

namespace orvane::testing {
namespace {

// A shared object's name as the notices give it: without directory, ".so" and version
// ("/lib64/ld-linux-x86-64.so.2" is "ld-linux-x86-64", "libldap-2.5.so.0" is "libldap").
std::string library_name(std::string_view object) {
  object = object.substr(object.rfind('/') + 1);
  object = object.substr(0, object.find(".so"));
  const auto dash = object.rfind('-');
  if (dash != std::string_view::npos) {
    const std::string_view version = object.substr(dash + 1);
    const bool numbered = version.find('.') != std::string_view::npos &&
                          version.find_first_not_of("0123456789.") == std::string_view::npos;
    if (numbered) object = object.substr(0, dash);
  }
  return std::string(object);
}

// The libraries `ldd` lists for the program, in any order. The kernel's vDSO, the one entry
// with neither a path nor "=>", is no file and is passed over.
std::set<std::string> loaded_libraries() {
  ProgramOptions ldd;
  ldd.program = "/usr/bin/ldd";
  auto listing = run_program({program_to_run({})}, ldd);
  if (listing.status != 0) throw std::runtime_error("ldd: " + listing.err);
  std::set<std::string> names;
  std::istringstream lines(listing.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string object;
    if (!(words >> object)) continue;
    if (object.find('/') == std::string::npos && line.find("=>") == std::string::npos) continue;
    names.insert(library_name(object));
  }
  return names;
}

// Every name the notices set in backticks.
std::set<std::string> named_in_notices() {
  const std::string notices = read_file(std::filesystem::path(ORVANE_SOURCE_DIR) / "THIRD_PARTY_NOTICES.md");
  std::set<std::string> names;
  for (std::size_t open = notices.find('`'); open != std::string::npos; open = notices.find('`', open)) {
    const std::size_t close = notices.find('`', open + 1);
    if (close == std::string::npos) break;
    names.insert(notices.substr(open + 1, close - open - 1));
    open = close + 1;
  }
  return names;
}

TEST(Notices, NameEveryLibraryTheProgramLoads) {
  EXPECT_EQ(library_name("/lib64/ld-linux-x86-64.so.2"), "ld-linux-x86-64");
  EXPECT_EQ(library_name("libldap-2.5.so.0"), "libldap");
  EXPECT_EQ(library_name("libpcre2-8.so.0"), "libpcre2-8");
  EXPECT_EQ(library_name("libstdc++.so.6"), "libstdc++");

  const auto loaded = loaded_libraries();
  ASSERT_TRUE(loaded.contains("libcurl") && loaded.contains("libc")) << "ldd listed too little";
  const auto named = named_in_notices();
  for (const auto& library : loaded) EXPECT_TRUE(named.contains(library)) << library << " is not in THIRD_PARTY_NOTICES.md";
}

}  // namespace
}  // namespace orvane::testing
