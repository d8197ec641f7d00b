// Models and bundles as a user inspects, packs and unpacks them: report lines on standard
// output, round trips of the demo models through `.obnd` and `.oac`.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "tests/program.hpp"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in binary mode, so line endings are not translated, for byte-for-byte
// comparison of unpacked models with their sources.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Hashes with the external sha256sum tool, so the program's own digests are checked against an
// independent source. The first 64 characters of its output are the hex digest. The 65th zeroed
// byte terminates the string.
std::string sha256_of(const fs::path& path) {
  std::string command = "sha256sum '" + path.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  char digest[65] = {};
  // EXPECT rather than ASSERT, because a helper returning a value cannot use ASSERT. A short read
  // records a failure and returns whatever was read.
  EXPECT_EQ(std::fread(digest, 1, 64, pipe), 64u);
  pclose(pipe);
  return digest;
}

// Splits text on line feeds and drops the separators. For "a\nb\n" it returns {"a", "b"}.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  // If text does not end in a line feed, the part after the last one is dropped and this check
  // fails.
  EXPECT_EQ(start, text.size()) << "the last line ends with a line feed";
  return lines;
}

// The manifest JSON that opens a bundle inspect and the lines after it.
std::pair<nlohmann::json, std::vector<std::string>> split_inspect(const std::string& out) {
  // The manifest is printed as indented JSON, with its closing brace alone on a line. In "{\n
  // \"k\": 1\n}\nbytes: 1\n", end+2 keeps the brace in the JSON part and end+3 starts the lines
  // after it.
  std::size_t end = out.find("\n}\n");
  EXPECT_NE(end, std::string::npos) << out;
  return {nlohmann::json::parse(out.substr(0, end + 2)), lines_of(out.substr(end + 3))};
}

// The resource directory in the source tree, passed as the frontend directory when packing and
// used to check the file names inspect reports.
const fs::path kResources = fs::path(ORVANE_SOURCE_DIR) / "core/domain/text/resources";

// Lists the .json file names in sorted order, which is the order the inspect report is compared
// against.
std::vector<std::string> resource_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(kResources))
    if (entry.path().extension() == ".json") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The eight lines are the runtime version, the two paths, the two hashes, the metadata, the input
// names and the output names.
TEST(Inspect, PrintsTheEightLinesOfTheDemoPair) {
  auto acoustic = test_models_dir() / "acoustic.onnx";
  auto vocoder = test_models_dir() / "vocoder.onnx";
  auto run = run_program({"inspect", "--acoustic", acoustic.string(), "--vocoder", vocoder.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  auto lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 8u) << run.out;
  EXPECT_TRUE(lines[0].starts_with("ort: ")) << lines[0];
  EXPECT_GT(lines[0].size(), 5u);
  EXPECT_EQ(lines[1], "acoustic: " + acoustic.string());
  // The two spaces after "vocoder:" line its path up with the acoustic path on the line above.
  EXPECT_EQ(lines[2], "vocoder:  " + vocoder.string());
  EXPECT_EQ(lines[3], "sha256 acoustic: " + sha256_of(acoustic));
  EXPECT_EQ(lines[4], "sha256 vocoder:  " + sha256_of(vocoder));
  EXPECT_TRUE(std::regex_search(lines[5], std::regex(R"(^metadata: \{.*"arch": "v2_slot5", .*\}$)"))) << lines[5];
  EXPECT_TRUE(lines[6].starts_with("inputs: [\"features\"")) << lines[6];
  EXPECT_NE(lines[7].find("\"mel\""), std::string::npos) << lines[7];

  // Reading the models from bytes instead of from paths must give exactly the same report.
  auto from_bytes =
      run_program({"inspect", "--acoustic", acoustic.string(), "--vocoder", vocoder.string(), "--from-bytes"});
  ASSERT_EQ(from_bytes.status, 0) << from_bytes.err;
  EXPECT_EQ(from_bytes.out, run.out);
}

// In this mode the error is only the system's message, with no path. Compare the obnd inspect
// error at the end of the next file test, which names the path.
TEST(Inspect, FromBytesWithAMissingFileGivesTheSystemError) {
  auto dir = fresh_directory("inspect-missing");
  auto run = run_program({"inspect", "--from-bytes", "--acoustic", (dir / "none.onnx").string(), "--vocoder",
                          (dir / "also-none.onnx").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: No such file or directory\n");
}

TEST(Obnd, PackInspectUnpackRoundTripsTheDemoModels) {
  auto dir = fresh_directory("obnd");
  auto acoustic = test_models_dir() / "acoustic.onnx";
  auto vocoder = test_models_dir() / "vocoder.onnx";
  auto bundle = dir / "demo.obnd";
  auto pack = run_program({"obnd", "pack", "--acoustic", acoustic.string(), "--vocoder", vocoder.string(), "--output",
                           bundle.string(), "--frontend-dir", kResources.string()});
  ASSERT_EQ(pack.status, 0) << pack.err;
  // The reported size must equal the size of the file actually on disk.
  EXPECT_EQ(pack.out, "wrote " + bundle.string() + " (" + std::to_string(fs::file_size(bundle)) + " B)\n");

  auto inspect = run_program({"obnd", "inspect", bundle.string()});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  auto [manifest, lines] = split_inspect(inspect.out);
  EXPECT_EQ(manifest["acoustic"]["sha256"], sha256_of(acoustic));
  EXPECT_EQ(manifest["vocoder"]["sha256"], sha256_of(vocoder));
  std::string names;
  // Joins the sorted names with ", ", for example "a.json, vocab.json".
  for (const auto& name : resource_names()) names += (names.empty() ? "" : ", ") + name;
  // After the manifest come exactly three lines: the byte sizes of both models, the frontend file
  // names, and the vocabulary check.
  EXPECT_EQ(lines, (std::vector<std::string>{"bytes: acoustic=" + std::to_string(fs::file_size(acoustic)) +
                                                 " vocoder=" + std::to_string(fs::file_size(vocoder)),
                                             "frontend: " + names, "runtime vocab: OK"}));

  auto unpacked = dir / "unpacked";
  auto unpack = run_program({"obnd", "unpack", bundle.string(), "--output", unpacked.string()});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  EXPECT_EQ(unpack.out, "unpacked " + unpacked.string() + "\n");
  EXPECT_EQ(read_text(unpacked / "acoustic.onnx"), read_text(acoustic));
  EXPECT_EQ(read_text(unpacked / "vocoder.onnx"), read_text(vocoder));
  EXPECT_EQ(read_text(unpacked / "frontend" / "vocab.json"), read_text(kResources / "vocab.json"));
  // Compared as parsed JSON, so the file may use different spacing from the inspect output.
  EXPECT_EQ(nlohmann::json::parse(read_text(unpacked / "manifest.json")), manifest);

  // The bundle loads for synthesis; inspect names the bundle it loaded, not the unused model
  // paths, and ignores --manifest beside --obnd.
  auto synth = run_program({"synth", "--text", "xin chào", "--obnd", bundle.string(), "--output",
                            (dir / "from-bundle.wav").string()});
  EXPECT_EQ(synth.status, 0) << synth.err;
  // --manifest names a file that does not exist, so success shows it is ignored when --obnd is
  // given.
  auto model = run_program({"inspect", "--obnd", bundle.string(), "--manifest", (dir / "none.json").string()});
  ASSERT_EQ(model.status, 0) << model.err;
  auto model_lines = lines_of(model.out);
  ASSERT_EQ(model_lines.size(), 8u);
  // A model loaded from a bundle is reported as the bundle path followed by the member name in
  // brackets.
  EXPECT_EQ(model_lines[1], "acoustic: " + bundle.string() + " [acoustic.onnx]");
  EXPECT_EQ(model_lines[2], "vocoder:  " + bundle.string() + " [vocoder.onnx]");
  EXPECT_EQ(model_lines[3], "sha256 acoustic: " + sha256_of(acoustic));
  EXPECT_EQ(model_lines[4], "sha256 vocoder:  " + sha256_of(vocoder));
}

TEST(Oac, PackInspectUnpackWithASharedVocoder) {
  auto dir = fresh_directory("oac");
  auto acoustic = test_models_dir() / "acoustic.onnx";
  auto vocoder = test_models_dir() / "vocoder.onnx";
  auto bundle = dir / "demo.oac";
  // No --frontend-dir is given. Run from the source tree, the pack still includes the resource
  // files, as the frontend count below shows. From an empty directory, as in the next test, it
  // includes none.
  auto pack = run_program({"oac", "pack", "--acoustic", acoustic.string(), "--vocoder", vocoder.string(), "--output",
                           bundle.string(), "--vocoder-id", "demo-vocoder"},
                          {.working_directory = ORVANE_SOURCE_DIR});
  ASSERT_EQ(pack.status, 0) << pack.err;
  EXPECT_EQ(pack.out, "wrote " + bundle.string() + " (" + std::to_string(fs::file_size(bundle)) + " B)\n");

  auto inspect = run_program({"oac", "inspect", bundle.string()});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  auto [manifest, lines] = split_inspect(inspect.out);
  // The vocoder is recorded in the manifest by id and hash, not packed. The unpack check below
  // confirms this.
  EXPECT_EQ(manifest["vocoder"]["id"], "demo-vocoder");
  EXPECT_EQ(manifest["vocoder"]["sha256"], sha256_of(vocoder));
  // After the manifest: one line with the acoustic size and the number of frontend files, then the
  // vocabulary check.
  EXPECT_EQ(lines, (std::vector<std::string>{"acoustic: " + std::to_string(fs::file_size(acoustic)) +
                                                 " B; frontend: " + std::to_string(resource_names().size()),
                                             "runtime vocab: OK"}));

  auto unpacked = dir / "unpacked";
  auto unpack = run_program({"oac", "unpack", bundle.string(), "--output", unpacked.string()});
  ASSERT_EQ(unpack.status, 0) << unpack.err;
  EXPECT_EQ(unpack.out, "unpacked " + unpacked.string() + "\n");
  EXPECT_EQ(read_text(unpacked / "acoustic.onnx"), read_text(acoustic));
  EXPECT_FALSE(fs::exists(unpacked / "vocoder.onnx"));

  // With the shared vocoder named it synthesizes; a vocoder of other bytes is refused.
  // --oac wins over --obnd, which is not even opened.
  auto synth = run_program({"synth", "--text", "xin chào", "--oac", bundle.string(), "--vocoder", vocoder.string(),
                            "--obnd", (dir / "none.obnd").string(), "--output", (dir / "a.wav").string()});
  EXPECT_EQ(synth.status, 0) << synth.err;
  // The acoustic model is given as the vocoder, so its hash differs from the one in the manifest.
  // The run fails before any output file is created.
  auto wrong = run_program({"synth", "--text", "xin chào", "--oac", bundle.string(), "--vocoder", acoustic.string(),
                            "--output", (dir / "b.wav").string()});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("sha256"), std::string::npos) << wrong.err;
  EXPECT_FALSE(fs::exists(dir / "b.wav"));

  // A --vocoder that does not exist (the default one here) sends the loader searching.
  auto searched = run_program({"synth", "--text", "xin chào", "--oac", bundle.string(), "--output",
                               (dir / "c.wav").string()},
                              {.working_directory = dir, .environment = {{"ORVANE_VOCODER", vocoder.string()}}});
  EXPECT_EQ(searched.status, 0) << searched.err;
  EXPECT_TRUE(fs::exists(dir / "c.wav"));
}

TEST(Oac, PackWithoutAResourceDirectoryHoldsNoFrontendFiles) {
  auto dir = fresh_directory("oac-bare");
  auto bundle = dir / "bare.oac";
  auto pack = run_program({"oac", "pack", "--acoustic", (test_models_dir() / "acoustic.onnx").string(), "--vocoder",
                           (test_models_dir() / "vocoder.onnx").string(), "--output", bundle.string()},
                          {.working_directory = dir});
  ASSERT_EQ(pack.status, 0) << pack.err;
  auto inspect = run_program({"oac", "inspect", bundle.string()});
  ASSERT_EQ(inspect.status, 0) << inspect.err;
  // Packed from an empty working directory, the bundle holds no frontend files, and the vocabulary
  // check still passes.
  EXPECT_TRUE(inspect.out.ends_with(" B; frontend: 0\nruntime vocab: OK\n")) << inspect.out;

  // A vocabulary that is not the program's stops the pack before anything is written.
  fs::create_directories(dir / "frontend");
  // A vocabulary holding only a version field differs from the program's own, so the pack must
  // refuse it.
  std::ofstream(dir / "frontend" / "vocab.json") << R"({"version": 1})";
  auto mismatched = run_program({"obnd", "pack", "--acoustic", (test_models_dir() / "acoustic.onnx").string(),
                                 "--vocoder", (test_models_dir() / "vocoder.onnx").string(), "--output",
                                 (dir / "bad.obnd").string(), "--frontend-dir", (dir / "frontend").string()});
  EXPECT_EQ(mismatched.status, 1);
  EXPECT_EQ(mismatched.out, "");
  EXPECT_TRUE(mismatched.err.starts_with("Error: ")) << mismatched.err;
  EXPECT_FALSE(fs::exists(dir / "bad.obnd"));

  auto missing = run_program({"obnd", "inspect", (dir / "none.obnd").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  // Here the error names the path it failed to read, unlike the --from-bytes inspect error.
  EXPECT_EQ(missing.err, "Error: đọc " + (dir / "none.obnd").string() + ": No such file or directory\n");
}

// A bundle packed into a pipe goes down the pipe (the pipe stays) and the line reports the
// bytes written; a pack whose resource directory holds a pipe named like a table passes it
// over instead of waiting on it; a bundle file beyond the archive limit is refused from its
// size.
TEST(Obnd, PipesAndOversizedFiles) {
  auto dir = fresh_directory("obnd-pipes");
  const auto pipe = dir / "pipe.obnd";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_directories(dir / "frontend");
  // A FIFO with a .json name in the frontend directory. Opening it for reading would wait for a
  // writer that never comes, so the pack has to skip it.
  ASSERT_EQ(::mkfifo((dir / "frontend" / "x.json").c_str(), 0600), 0);
  // The read end is opened first and nonblocking. That open returns at once without a writer, and
  // it lets the pack's open for writing succeed instead of waiting for a reader.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  auto pack = run_program({"obnd", "pack", "--acoustic", (test_models_dir() / "acoustic.onnx").string(), "--vocoder",
                           (test_models_dir() / "vocoder.onnx").string(), "--output", pipe.string(),
                           "--frontend-dir", (dir / "frontend").string()});
  // One read after the pack has returned collects whatever the pipe holds, up to 1 MiB.
  std::string received(1 << 20, '\0');
  const ssize_t got = ::read(reader, received.data(), received.size());
  ::close(reader);
  // A failed or empty read counts as zero bytes received.
  received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  ASSERT_EQ(pack.status, 0) << pack.err;
  EXPECT_EQ(pack.out, "wrote " + pipe.string() + " (" + std::to_string(received.size()) + " B)\n");
  // The bytes open with the ZIP local file header signature.
  EXPECT_TRUE(received.starts_with("PK\x03\x04"));
  // The output path is still a FIFO, not replaced by a regular file.
  EXPECT_TRUE(fs::is_fifo(pipe));

  const auto big = dir / "big.obnd";
  std::ofstream(big).close();
  // Extends an empty file to 2^30 bytes without writing data. The file is sparse, so the refusal
  // has to come from its size alone, not from reading it.
  fs::resize_file(big, std::uint64_t{1} << 30);
  auto inspect = run_program({"obnd", "inspect", big.string()});
  EXPECT_EQ(inspect.status, 1);
  EXPECT_EQ(inspect.err, "Error: đọc " + big.string() + ": File too large (more than 553648128 bytes)\n");
  fs::remove(big);  // sparse, yet a gigabyte to whoever copies the test area
}

}  // namespace
}  // namespace orvane::testing
