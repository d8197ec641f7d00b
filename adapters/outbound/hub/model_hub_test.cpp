/*
 * Tests the model hub against a fake HTTP server that serves a map of request targets. A verified
 * download lands under the remote path's last component. A failure at any step leaves the
 * directory unchanged. Temporaries of dead processes are cleaned up. Search and listing create no
 * directory. Installed bundles are recognised by extension in any case.
 */
#include "adapters/outbound/hub/model_hub.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include <fmt/format.h>

#include "adapters/outbound/hub/test_support.hpp"
#include "core/common/test_support.hpp"

namespace orvane::hub {
namespace {

namespace fs = std::filesystem;
using namespace testing;

// Every file of a directory with its bytes.
std::map<std::string, std::string> contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  // This snapshot of names and bytes is compared after failed downloads, so any leftover temporary
  // or changed byte shows up.
  for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename()] = read_file(entry.path());
  return files;
}

struct HubFixture : ::testing::Test {
  FakeHttpServer server{[this](const FakeRequest& request) {
    auto found = files.find(request.target);
    // Any target not in files gets a 404, so downloading an unserved path fails at the HTTP step.
    return found == files.end() ? reply_with(404) : reply_with(200, found->second);
  }};
  std::map<std::string, std::string> files;  // target -> bytes
  ScratchDir scratch;
  // The models directory is two levels below the scratch directory, so the first download must
  // create both levels. The site points at the fake server.
  ModelHub hub{scratch / "models" / "deep", HubSite{server.base()}};

  // Bundles of repository o/n are served under the target the hub client requests for them on
  // branch main.
  void serve(const std::string& path, std::string bytes) { files["/o/n/resolve/main/" + path] = std::move(bytes); }
};

TEST_F(HubFixture, StoresAVerifiedBundleUnderItsFileNameAlone) {
  serve("weights/latest/voice.obnd", sample_obnd());
  serve("a.oac", sample_oac());
  // The remote directories "weights/latest/" are dropped, and the file is stored as
  // models_dir/voice.obnd.
  auto installed = hub.download_and_verify("o/n", "weights/latest/voice.obnd");
  ASSERT_TRUE(installed) << installed.error().text();
  EXPECT_EQ(*installed, (InstalledBundle{"voice.obnd", hub.models_dir / "voice.obnd", "obnd", sample_obnd().size()}));
  EXPECT_EQ(read_file(hub.models_dir / "voice.obnd"), sample_obnd());
  ASSERT_TRUE(hub.download_and_verify("o/n", "a.oac"));
  EXPECT_EQ(contents(hub.models_dir),
            (std::map<std::string, std::string>{{"voice.obnd", sample_obnd()}, {"a.oac", sample_oac()}}));
}

// A later download that passes replaces the installed bundle; one that fails, at any step,
// leaves the directory exactly as it was.
TEST_F(HubFixture, AFailedDownloadKeepsTheInstalledBundle) {
  serve("voice.obnd", sample_obnd("first"));
  ASSERT_TRUE(hub.download_and_verify("o/n", "voice.obnd"));
  serve("voice.obnd", sample_obnd("second"));
  ASSERT_TRUE(hub.download_and_verify("o/n", "voice.obnd"));
  EXPECT_EQ(read_file(hub.models_dir / "voice.obnd"), sample_obnd("second"));

  const auto before = contents(hub.models_dir);
  std::string corrupted = sample_obnd("third");
  // XOR with 0x55 alters one byte in the middle, so the download no longer parses as an obnd
  // bundle and is refused at verification.
  corrupted[corrupted.size() / 2] ^= 0x55;
  serve("voice.obnd", corrupted);
  // "x/.oac" has the last component ".oac", whose only dot comes first, so it has no extension and
  // is refused before being opened. "voice.oac" holds obnd bytes and fails when parsed as oac.
  serve("x/.oac", sample_oac());
  serve("voice.oac", sample_obnd());
  const std::string missing = server.base() + "/o/n/resolve/main/gone.obnd";
  const std::pair<std::string, std::string> failures[] = {
      {"x/.oac", "không phải .oac/.obnd"},
      {"voice.oac", obnd::OacBundle::parse(obnd::as_bytes(sample_obnd())).error().text()},
      {"gone.obnd", "GET " + missing + ": http status: 404"},
  };
  for (const auto& [path, message] : failures) {
    auto installed = hub.download_and_verify("o/n", path);
    ASSERT_FALSE(installed) << path;
    EXPECT_EQ(installed.error().text(), message) << path;
  }
  auto refused = hub.download_and_verify("o/n", "voice.obnd");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), obnd::ObndBundle::parse(obnd::as_bytes(corrupted)).error().text());
  // After four failures, the directory still holds only the second voice.obnd, and no temporary is
  // left.
  EXPECT_EQ(contents(hub.models_dir), before);
}

// A download killed before its rename leaves its temporary beside the target; the next
// download into that directory removes it, and nothing a living process may still rename.
TEST_F(HubFixture, ADownloadRemovesTheTemporariesOfKilledOnes) {
  const pid_t gone = ::fork();
  // The child exits at once and is reaped, so its id names a process that is gone.
  if (gone == 0) ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  fs::create_directories(hub.models_dir / fmt::format(".orvane-{}-1.tmp", gone));
  const std::string stale = fmt::format(".orvane-{}-0.tmp", gone);
  // These must be kept: this process's own temporary, one of pid 1 (a living process), one with a
  // non-numeric counter, and a name without the leading dot.
  const std::string kept[] = {fmt::format(".orvane-{}-0.tmp", ::getpid()), ".orvane-1-0.tmp",
                              fmt::format(".orvane-{}-x.tmp", gone), fmt::format("orvane-{}-2.tmp", gone)};
  for (const auto& name : kept) write_file(hub.models_dir / name, "half a bundle");
  write_file(hub.models_dir / stale, "half a bundle");
  serve("voice.obnd", sample_obnd());
  ASSERT_TRUE(hub.download_and_verify("o/n", "voice.obnd"));
  EXPECT_FALSE(fs::exists(hub.models_dir / stale));
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(hub.models_dir / name)) << name;
  EXPECT_TRUE(fs::is_directory(hub.models_dir / fmt::format(".orvane-{}-1.tmp", gone)));
}

TEST_F(HubFixture, SearchAndListingTouchNoDirectory) {
  // A search is a GET of /api/models with the query, limit and full=true.
  files["/api/models?search=orvane&limit=20&full=true"] = "[]";
  EXPECT_TRUE(hub.search("orvane", 20).value().empty());
  // No listing is served, so list_files fails. Neither call creates the models directory, and
  // listing a missing one gives nothing.
  EXPECT_FALSE(hub.list_files("o/n"));
  EXPECT_FALSE(fs::exists(scratch / "models"));
  EXPECT_TRUE(hub.list_installed().empty());
}

TEST(ModelHub, ListsTheBundlesOfADirectory) {
  ScratchDir dir;
  // Among these files only "A.OBND" and "b.Oac" qualify. "c.zip" and "d" lack the extension,
  // ".oac" has only a leading dot, and "f.obnd.tmp" ends in "tmp".
  for (const char* name : {"A.OBND", "b.Oac", "c.zip", "d", ".oac", "f.obnd.tmp"}) write_file(dir / name, "12345");
  // A directory named e.obnd is listed with its own stat size. The link is listed with its
  // target's size, and the dangling link fails stat and is left out.
  fs::create_directory(dir / "e.obnd");
  fs::create_symlink(dir / "A.OBND", dir / "link.oac");
  fs::create_symlink(dir / "missing", dir / "dangling.obnd");
  std::map<std::string, InstalledBundle> listed;
  for (auto& bundle : ModelHub{dir.path()}.list_installed()) listed[bundle.name] = bundle;
  // Exactly four entries are listed: A.OBND, b.Oac, link.oac and e.obnd.
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed["A.OBND"], (InstalledBundle{"A.OBND", dir / "A.OBND", "obnd", 5}));
  EXPECT_EQ(listed["b.Oac"].kind, "oac");
  EXPECT_EQ(listed["link.oac"].size_bytes, 5u);
  struct stat directory {};
  ASSERT_EQ(::stat((dir / "e.obnd").c_str(), &directory), 0);
  EXPECT_EQ(listed["e.obnd"].size_bytes, static_cast<std::uint64_t>(directory.st_size));
  EXPECT_EQ(listed["e.obnd"].kind, "obnd");

  // The order is the file system's, the same for an unchanged directory.
  std::vector<std::string> first, second;
  for (auto& bundle : ModelHub{dir.path()}.list_installed()) first.push_back(bundle.name);
  for (auto& bundle : ModelHub{dir.path()}.list_installed()) second.push_back(bundle.name);
  EXPECT_EQ(first, second);

  EXPECT_TRUE(ModelHub{dir / "missing"}.list_installed().empty());
  // A regular file used as models_dir cannot be listed, so the result is empty.
  EXPECT_TRUE(ModelHub{dir / "A.OBND"}.list_installed().empty());
  EXPECT_EQ(ModelHub::describe_bundle(dir / "c.zip"), std::nullopt);
  // "x." has an empty extension and is refused.
  EXPECT_EQ(ModelHub::describe_bundle(dir / "x."), std::nullopt);
  write_file(dir / "\xff.obnd", "x");
  // The byte 0xff is not UTF-8, so the name shows it as U+FFFD in its three-byte UTF-8 form.
  EXPECT_EQ(ModelHub::describe_bundle(dir / "\xff.obnd").value().name, "\xef\xbf\xbd.obnd");
}

}  // namespace
}  // namespace orvane::hub
