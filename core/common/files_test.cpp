#include "core/common/files.hpp"

#include <gtest/gtest.h>

#include "core/common/test_support.hpp"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchDir;
using testing::write_file;

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ReadFileContent, ReadsWholeFilesAndGivesTheSystemsText) {
  ScratchDir dir;
  write_file(dir / "a.bin", std::string("x\0y", 3));
  EXPECT_EQ(read_file_content(dir / "a.bin").value(), bytes_of(std::string_view("x\0y", 3)));
  EXPECT_EQ(read_file_content(dir / "missing").error().text(), "No such file or directory");
  EXPECT_EQ(read_file_content(dir.path()).error().text(), "Is a directory");
}

// Replacing a file does what writing it in place would: any name the system allows, the
// file's permissions, and a symbolic link to it all survive.
TEST(WriteFileReplacing, KeepsWhatAWriteInPlaceKeeps) {
  ScratchDir dir;
  const std::vector<std::uint8_t> content = bytes_of("new content");

  const fs::path longest = dir / std::string(255, 'n');
  ASSERT_TRUE(write_file_replacing(longest, content));
  EXPECT_EQ(read_file(longest), "new content");

  const fs::path private_file = dir / "private.wav";
  write_file(private_file, "old");
  fs::permissions(private_file, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(write_file_replacing(private_file, content));
  EXPECT_EQ(fs::status(private_file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  const fs::path linked = dir / "linked.wav";
  const fs::path link = dir / "link.wav";
  write_file(linked, "old");
  fs::create_symlink(linked, link);
  ASSERT_TRUE(write_file_replacing(link, content));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(linked), "new content");

  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
  }
}

// A check sees the new bytes before they take the target's name; its refusal keeps the old
// file and leaves nothing behind.
TEST(WriteFileReplacing, ACheckRunsBeforeTheNewFileTakesItsPlace) {
  ScratchDir dir;
  const fs::path target = dir / "voice.obnd";
  write_file(target, "installed");
  std::string seen;
  auto refuse = [&](const fs::path& written) -> Result<void> {
    seen = read_file(written);
    EXPECT_NE(written, target);
    EXPECT_EQ(written.parent_path(), target.parent_path());
    return fail("not a bundle");
  };
  EXPECT_EQ(write_file_replacing(target, bytes_of("broken"), refuse).error().text(), "not a bundle");
  EXPECT_EQ(seen, "broken");
  EXPECT_EQ(read_file(target), "installed");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  ASSERT_TRUE(write_file_replacing(target, bytes_of("good"), [](const fs::path&) -> Result<void> { return {}; }));
  EXPECT_EQ(read_file(target), "good");
}

}  // namespace
}  // namespace orvane
