// Local synthesis as a user runs it: the files `synth` and `stream` write, their report
// lines on standard error, and the errors on the way.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/program.hpp"

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

const std::string kSentence = "Xin chào Việt Nam. Hôm nay là ngày 2/9/2024, trời đẹp.";

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The sample count and rate a WAV file's header declares.
struct WavFacts {
  std::uint64_t samples = 0;
  std::uint32_t rate = 0;
};
std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return v;
}
// The length of the WAV file at the start of `bytes`, from its header.
std::size_t wav_length(const std::string& bytes) { return 44u + u32_at(bytes, 40); }
WavFacts wav_facts_of(const std::string& bytes) {
  EXPECT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.size(), wav_length(bytes));
  return {u32_at(bytes, 40) / 2, u32_at(bytes, 24)};
}
WavFacts wav_facts(const fs::path& path) { return wav_facts_of(read_text(path)); }

TEST(Synth, WritesTheWavAndAllFourSubtitleFilesAndReportsOnStandardError) {
  auto dir = fresh_directory("synth-all");
  auto run = run_program(joined(joined({"synth", "--text", kSentence}, all_outputs(dir, "a")), demo_models()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.err, match,
                               std::regex("wrote (.*) \\(([0-9]+) samples, ([0-9]+\\.[0-9][0-9])s @ 24000 Hz\\)\n")))
      << run.err;
  EXPECT_EQ(match[1].str(), (dir / "a.wav").string());
  auto wav = wav_facts(dir / "a.wav");
  EXPECT_EQ(wav.rate, 24000u);
  EXPECT_EQ(match[2].str(), std::to_string(wav.samples));
  EXPECT_GT(wav.samples, 24000u);

  std::string srt = read_text(dir / "a.srt");
  EXPECT_EQ(srt.substr(0, 2), "1\n");
  EXPECT_NE(srt.find(" --> "), std::string::npos);
  EXPECT_EQ(read_text(dir / "a.vtt").substr(0, 8), "WEBVTT\n\n");
  EXPECT_NE(read_text(dir / "a.k.vtt").find("<00:00:"), std::string::npos);
  std::string karaoke = read_text(dir / "a.json");
  EXPECT_NE(karaoke.back(), '\n');
  auto document = nlohmann::json::parse(karaoke);
  EXPECT_EQ(document["version"], 1);
  EXPECT_EQ(document["sample_rate"], 24000);
  EXPECT_FALSE(document["units"].empty());
  EXPECT_FALSE(document["lines"].empty());
  EXPECT_EQ(document["duration_ms"], wav.samples * 1000 / 24000);
  // No temporary file stays beside the outputs.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 5);
}

// An output that is not a regular file is written in place: through the /dev/stdout link the
// WAV goes down the pipe, and the link stays.
TEST(Synth, WritesTheWavDownAPipeThroughDevStdout) {
  auto run = run_program(joined({"synth", "--text", "Xin chào", "--output", "/dev/stdout"}, demo_models()));
  ASSERT_EQ(run.status, 0) << run.err;
  auto wav = wav_facts_of(run.out);
  EXPECT_GT(wav.samples, 0u);
  EXPECT_TRUE(run.err.starts_with("wrote /dev/stdout (" + std::to_string(wav.samples) + " samples, ")) << run.err;
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
}

TEST(Synth, AModelWithoutTimingsWarnsOnceAndWritesOnlyTheWav) {
  auto dir = fresh_directory("synth-no-timings");
  auto run = run_program({"synth", "--text", "xin chào", "--output", (dir / "a.wav").string(), "--acoustic",
                          (test_models_dir() / "no_timings" / "acoustic.onnx").string(), "--vocoder",
                          (test_models_dir() / "vocoder.onnx").string(), "--srt", (dir / "a.srt").string(),
                          "--karaoke", (dir / "a.json").string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.err.starts_with("model không xuất timing (slot_durations); bỏ qua phụ đề\nwrote ")) << run.err;
  EXPECT_TRUE(fs::exists(dir / "a.wav"));
  EXPECT_FALSE(fs::exists(dir / "a.srt"));
  EXPECT_FALSE(fs::exists(dir / "a.json"));

  // The stream gathers no units from such a model: no subtitle and no warning either.
  auto stream = run_program({"stream", "--text", "xin chào", "--output", (dir / "s.wav").string(), "--acoustic",
                             (test_models_dir() / "no_timings" / "acoustic.onnx").string(), "--vocoder",
                             (test_models_dir() / "vocoder.onnx").string(), "--srt", (dir / "s.srt").string()});
  ASSERT_EQ(stream.status, 0) << stream.err;
  EXPECT_TRUE(stream.err.starts_with("wrote ")) << stream.err;
  EXPECT_TRUE(fs::exists(dir / "s.wav"));
  EXPECT_FALSE(fs::exists(dir / "s.srt"));
}

TEST(Stream, WritesTheCollectedWavSubtitlesAndItsReport) {
  auto dir = fresh_directory("stream");
  auto run = run_program(joined({"stream", "--text", kSentence, "--output", (dir / "s.wav").string(), "--srt",
                                 (dir / "s.srt").string(), "--fixed-pauses"},
                                demo_models()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(run.err, match,
                               std::regex("wrote (.*) \\(([0-9]+) samples, ([0-9]+) chunks, cancelled=false\\)\n")))
      << run.err;
  EXPECT_EQ(match[1].str(), (dir / "s.wav").string());
  auto wav = wav_facts(dir / "s.wav");
  EXPECT_EQ(match[2].str(), std::to_string(wav.samples));
  EXPECT_GT(std::stoul(match[3].str()), 0u);
  EXPECT_NE(read_text(dir / "s.srt").find(" --> "), std::string::npos);
}

TEST(Synth, ErrorsEndTheCommandWithTheirReportAndNoFiles) {
  auto dir = fresh_directory("synth-errors");
  auto missing_map = dir / "missing.json";
  auto map_run = run_program(joined({"synth", "--text", "xin chào", "--output", (dir / "a.wav").string(),
                                     "--overrides", missing_map.string()},
                                    demo_models()));
  EXPECT_EQ(map_run.status, 1);
  EXPECT_EQ(map_run.err, "Error: đọc " + missing_map.string() + "\n\nCaused by:\n    No such file or directory\n");

  std::ofstream(dir / "array.json") << "[1]";
  auto parse_run = run_program(joined({"synth", "--text", "xin chào", "--output", (dir / "a.wav").string(),
                                       "--custom-reading", (dir / "array.json").string()},
                                      demo_models()));
  EXPECT_EQ(parse_run.status, 1);
  EXPECT_TRUE(parse_run.err.starts_with("Error: parse JSON " + (dir / "array.json").string() +
                                        "\n\nCaused by:\n    invalid type: sequence, expected a map at line 1"))
      << parse_run.err;

  auto dialect_run = run_program(joined(
      {"synth", "--text", "xin chào", "--output", (dir / "a.wav").string(), "--dialect", "west"}, demo_models()));
  EXPECT_EQ(dialect_run.status, 1);
  EXPECT_EQ(dialect_run.err, "Error: dialect phải là north, central hoặc south\n");

  auto missing_model = run_program({"synth", "--text", "xin chào", "--output", (dir / "a.wav").string(),
                                    "--acoustic", (dir / "none.onnx").string(), "--vocoder",
                                    (test_models_dir() / "vocoder.onnx").string()});
  EXPECT_EQ(missing_model.status, 1);
  EXPECT_TRUE(missing_model.err.starts_with("Error: ")) << missing_model.err;
  EXPECT_EQ(std::count(missing_model.err.begin(), missing_model.err.end(), '\n'), 1) << missing_model.err;

  auto empty_text = run_program(joined({"synth", "--text", "  ", "--output", (dir / "a.wav").string()}, demo_models()));
  EXPECT_EQ(empty_text.status, 1);
  EXPECT_EQ(empty_text.err, "Error: Không có nội dung để đọc\n");
  EXPECT_FALSE(fs::exists(dir / "a.wav"));
}

TEST(Synth, OverridesAndCustomReadingsChangeWhatIsRead) {
  auto dir = fresh_directory("synth-overrides");
  std::ofstream(dir / "overrides.json") << R"({"ABC": "xin chào các bạn"})";
  auto plain = run_program(joined({"synth", "--text", "ABC", "--output", (dir / "plain.wav").string(), "--karaoke",
                                   (dir / "plain.json").string()},
                                  demo_models()));
  ASSERT_EQ(plain.status, 0) << plain.err;
  auto read = run_program(joined({"synth", "--text", "ABC", "--output", (dir / "read.wav").string(), "--overrides",
                                  (dir / "overrides.json").string(), "--karaoke", (dir / "read.json").string()},
                                 demo_models()));
  ASSERT_EQ(read.status, 0) << read.err;
  auto units = nlohmann::json::parse(read_text(dir / "read.json"))["units"];
  std::string texts;
  for (const auto& unit : units) texts += unit["text"].get<std::string>() + " ";
  EXPECT_EQ(texts, "xin chào các bạn ");
  EXPECT_NE(read_text(dir / "plain.json"), read_text(dir / "read.json"));
}

// The texts of the karaoke units a `synth` run writes, one blank after each.
std::string karaoke_unit_texts(const fs::path& karaoke) {
  const auto document = nlohmann::json::parse(read_text(karaoke));
  std::string texts;
  for (const auto& unit : document["units"]) texts += unit["text"].get<std::string>() + " ";
  return texts;
}

// Where the chunks are cut, one per phrase or a few words each, changes no word that is read:
// a list or range of numbers, a date and an abbreviation read as in one piece.
TEST(Synth, ChunksCutAnywhereReadAsTheWholeText) {
  auto dir = fresh_directory("synth-chunk-cuts");
  const std::string text =
      "Dịp 30-4, 1-5 năm nay, tay vợt thắng 7-5, 6-2 tại TX. Sơn Tây. Gọi tổng đài 113, 114 từ 01/07 đến "
      "31/07, hết ngày 3/3/2026.";
  const std::vector<std::vector<std::string>> cuts{{}, {"--fixed-pauses"}, {"--max-chars", "20"}};
  std::vector<std::string> read;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const fs::path karaoke = dir / (std::to_string(i) + ".json");
    auto run = run_program(joined(joined({"synth", "--text", text, "--output", (dir / "a.wav").string(), "--karaoke",
                                          karaoke.string()},
                                         cuts[i]),
                                  demo_models()));
    ASSERT_EQ(run.status, 0) << run.err;
    read.push_back(karaoke_unit_texts(karaoke));
  }
  EXPECT_NE(read[0].find("ba mươi tháng tư một tháng năm năm nay"), std::string::npos) << read[0];
  EXPECT_EQ(read[1], read[0]);
  EXPECT_EQ(read[2], read[0]);
}

// A reading of the user's that holds digits is read like text: no digit reaches the model,
// and the reading's own words are read as it says them.
TEST(Synth, AnOverrideThatHoldsDigitsIsReadLikeText) {
  auto dir = fresh_directory("synth-override-digits");
  std::ofstream(dir / "overrides.json") << R"({"Nam": "123 Nam"})";
  auto run = run_program(joined({"synth", "--text", "Chào Nam!", "--output", (dir / "a.wav").string(), "--overrides",
                                 (dir / "overrides.json").string(), "--karaoke", (dir / "a.json").string()},
                                demo_models()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(karaoke_unit_texts(dir / "a.json"), "Chào một trăm hai mươi ba Nam ");
}

// Two outputs that would end in one file are refused before anything is loaded, whatever
// names they go by; nothing is written and a file already there stays as it was.
TEST(Synth, TwoOutputsOnOneFileAreRefused) {
  auto dir = fresh_directory("synth-same-file");
  write_file(dir / "old.wav", "old");
  fs::create_symlink("old.wav", dir / "link.srt");
  const ProgramOptions inside{.working_directory = dir};
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"synth", "--output", "x", "--srt", "x"}, "--output x and --srt x"},
      {{"synth", "--output", "x", "--vtt", "./x"}, "--output x and --vtt ./x"},
      {{"synth", "--output", "old.wav", "--karaoke", "link.srt"}, "--output old.wav and --karaoke link.srt"},
      {{"synth", "--srt", "out.wav"}, "--output out.wav and --srt out.wav"},
      {{"synth", "--output", "a.wav", "--srt", "s", "--vtt-karaoke", "../synth-same-file/s"},
       "--srt s and --vtt-karaoke ../synth-same-file/s"},
      {{"synth", "--server", "http://127.0.0.1:1", "--output", "x", "--srt", "x"}, "--output x and --srt x"},
      {{"stream", "--output", "old.wav", "--srt", "link.srt"}, "--output old.wav and --srt link.srt"},
      {{"tui", "--output", "x", "--vtt", "x"}, "--output x and --vtt x"},
  };
  for (const auto& [args, options] : cases) {
    auto run = run_program(joined(joined(args, {"--text", "Xin chào"}), demo_models()), inside);
    EXPECT_EQ(run.status, 2) << options;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, options + " name the same file\nRun with --help for more information.\n");
  }
  EXPECT_EQ(read_file(dir / "old.wav"), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);

  // One device named twice takes both: no refusal.
  auto null = run_program(
      joined({"synth", "--text", "Xin chào", "--output", "/dev/null", "--srt", "/dev/null"}, demo_models()));
  EXPECT_EQ(null.status, 0) << null.err;
}

// The outputs of one synthesis are written together: when one of them cannot be written,
// every file keeps what it held, no new file stays behind, and the message names the file.
TEST(Synth, AnOutputThatCannotBeWrittenLeavesEveryFileAsItWas) {
  auto dir = fresh_directory("synth-failed-output");
  const std::string old_wav = "RIFF and the old bytes";
  write_file(dir / "old.wav", old_wav);
  const auto missing = dir / "nodir" / "x.srt";
  auto local = run_program(joined({"synth", "--text", "Xin chào", "--output", (dir / "old.wav").string(), "--karaoke",
                                   (dir / "x.json").string(), "--srt", missing.string()},
                                  demo_models()));
  EXPECT_EQ(local.status, 1);
  EXPECT_EQ(local.err, "Error: ghi " + missing.string() + ": No such file or directory\n");
  auto stream = run_program(joined({"stream", "--text", "Xin chào", "--output", (dir / "old.wav").string(),
                                    "--vtt", missing.string()},
                                   demo_models()));
  EXPECT_EQ(stream.status, 1);
  EXPECT_EQ(stream.err, "Error: ghi " + missing.string() + ": No such file or directory\n");
  EXPECT_EQ(read_file(dir / "old.wav"), old_wav);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A signal that ends the program while the outputs are written removes their new files; the
// file that was there stays. The SRT goes into a pipe that nobody reads, which is written
// after the WAV's new file and waits there: the signal comes while that new file exists.
TEST(Synth, ASignalDuringTheWriteLeavesNoNewFileBehind) {
  for (const int signal_number : {SIGTERM, SIGINT}) {
    auto dir = fresh_directory("synth-signal");
    write_file(dir / "old.wav", "old");
    ASSERT_EQ(::mkfifo((dir / "pipe.srt").c_str(), 0600), 0);
    ProgramRun run;
    std::thread synth([&] {
      run = run_program(joined({"synth", "--text", "Xin chào các bạn", "--output", (dir / "old.wav").string(),
                                "--srt", (dir / "pipe.srt").string()},
                               demo_models()));
    });
    // The new file's name holds the writer's process id.
    pid_t writer = 0;
    for (int tries = 0; tries < 3000 && writer == 0; ++tries) {
      for (const auto& entry : fs::directory_iterator(dir)) {
        std::smatch id;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, id, std::regex("\\.orvane-([0-9]+)-[0-9]+\\.tmp"))) writer = std::stoi(id[1]);
      }
      if (writer == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (writer != 0) {
      ::kill(writer, signal_number);
    } else {
      // A reader lets the program finish, so that the test fails instead of waiting for ever.
      ::close(::open((dir / "pipe.srt").c_str(), O_RDONLY | O_NONBLOCK));
    }
    synth.join();
    ASSERT_NE(writer, 0) << "no new file appeared: " << run.err;
    EXPECT_EQ(run.status, 128 + signal_number) << run.err;
    EXPECT_EQ(read_file(dir / "old.wav"), "old");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"old.wav", "pipe.srt"})) << strsignal(signal_number);
  }
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// Opens a pipe that a program waits to write into, once the test is over or after a minute:
// a program still waiting then finishes, and the test fails instead of waiting for ever.
class PipeOpener {
 public:
  explicit PipeOpener(const fs::path& fifo)
      : thread_([fifo](std::stop_token stop) {
          for (int tenths = 0; tenths < 600 && !stop.stop_requested(); ++tenths)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
          ::close(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK));
        }) {}

 private:
  std::jthread thread_;
};

// The threads of a process other than its first (the writer) and its signal thread.
std::vector<pid_t> computing_threads(pid_t pid) {
  std::vector<pid_t> threads;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    const pid_t thread = std::stoi(task.path().filename().string());
    if (thread != pid && read_file(task.path() / "comm") != "orvane-signals\n") threads.push_back(thread);
  }
  return threads;
}

// A signal that comes just as the WAV's new file has been made, to the process or to a thread
// that computes (not the one that writes), removes that file all the same. The SRT goes into a
// pipe that nobody reads, which holds the writer after that.
TEST(Synth, ASignalAsTheNewFileIsMadeLeavesNoNewFileBehind) {
  for (const bool to_process : {true, false}) {
    const std::string name = to_process ? "to the process" : "to a computing thread";
    auto dir = fresh_directory("synth-signal-as-made");
    write_file(dir / "old.wav", "old");
    ASSERT_EQ(::mkfifo((dir / "pipe.srt").c_str(), 0600), 0);
    bool sent = false;
    std::optional<int> status;
    {
      const PipeOpener opener(dir / "pipe.srt");
      status = run_traced(joined({"synth", "--text", "Xin chào các bạn", "--output", (dir / "old.wav").string(),
                                  "--srt", (dir / "pipe.srt").string()},
                                 demo_models()),
                          dir / "err.txt", [&](const SyscallStop& stop) {
                            if (sent || !stop.returning || stop.number != SYS_openat || stop.result < 0) return;
                            const fs::path opened = text_in(stop.child, stop.args[1]);
                            if (!opened.filename().string().starts_with(".orvane-")) return;
                            const auto threads = computing_threads(stop.child);
                            if (to_process) {
                              sent = ::kill(stop.child, SIGTERM) == 0;
                            } else if (!threads.empty()) {
                              sent = ::syscall(SYS_tgkill, stop.child, threads.front(), SIGTERM) == 0;
                            }
                          });
    }
    if (!status) GTEST_SKIP() << "this process may not trace the program";
    EXPECT_TRUE(sent) << name;
    EXPECT_EQ(*status, 128 + SIGTERM) << name << ": " << read_file(dir / "err.txt");
    EXPECT_EQ(read_file(dir / "old.wav"), "old") << name;
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"err.txt", "old.wav", "pipe.srt"})) << name;
  }
}

// The shell words of the demo pair's model options.
std::string demo_model_words() {
  std::string words;
  for (const std::string& word : demo_models()) words += " '" + word + "'";
  return words;
}

// Standard output and standard error named as outputs are written where those streams go:
// into a file they are appended at the stream's place, so what the file held before and what
// others write after stays. `-` names standard output. A file named both as a stream and by
// its path is refused, as two names of one file are.
TEST(Synth, StandardOutputAndErrorAsFilesKeepWhatTheyHoldAndWhatFollows) {
  const auto dir = fresh_directory("synth-stdout-file");
  const std::string models = demo_model_words();
  const auto quoted = [&](const char* name) { return "'" + (dir / name).string() + "'"; };
  for (const std::string output : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "-"}) {
    write_file(dir / "app.bin", "OLD\n");
    ASSERT_EQ(run_redirected("synth --text 'Xin chào' --output " + output + models + " >> " + quoted("app.bin") +
                             " 2>/dev/null"),
              0)
        << output;
    const std::string app = read_file(dir / "app.bin");
    ASSERT_TRUE(app.starts_with("OLD\nRIFF")) << output;
    EXPECT_GT(wav_facts_of(app.substr(4)).samples, 0u) << output;
  }

  // In a group whose output goes to one file: BEFORE, the WAV, the SRT, AFTER.
  const std::string group = "{ echo BEFORE; '" + program_to_run({}) + "' synth --text 'Xin chào' --output - --srt /dev/stdout" +
                            models + " 2>/dev/null; echo AFTER; } > " + quoted("grp.bin");
  ASSERT_EQ(std::system(group.c_str()), 0);
  const std::string grouped = read_file(dir / "grp.bin");
  ASSERT_TRUE(grouped.starts_with("BEFORE\nRIFF")) << grouped.substr(0, 16);
  const std::size_t wav_size = wav_length(grouped.substr(7));
  EXPECT_GT(wav_facts_of(grouped.substr(7, wav_size)).samples, 0u);
  const std::string srt = grouped.substr(7 + wav_size);
  EXPECT_TRUE(srt.starts_with("1\n00:00:")) << srt;
  EXPECT_TRUE(srt.ends_with("\n\nAFTER\n")) << srt;

  // Standard error takes the SRT first, then the report line.
  write_file(dir / "err.txt", "OLD\n");
  ASSERT_EQ(run_redirected("synth --text 'Xin chào' --output " + quoted("a.wav") + " --srt /dev/stderr" + models +
                           " 2>> " + quoted("err.txt")),
            0);
  const std::string err = read_file(dir / "err.txt");
  EXPECT_TRUE(err.starts_with("OLD\n1\n00:00:")) << err;
  EXPECT_NE(err.find("\n\nwrote " + (dir / "a.wav").string() + " ("), std::string::npos) << err;

  // The stream goes to app.bin, which --srt would replace under it.
  write_file(dir / "app.bin", "OLD\n");
  ASSERT_EQ(run_redirected("synth --text 'Xin chào' --output - --srt " + quoted("app.bin") + models + " > " +
                           quoted("app.bin") + " 2> " + quoted("refusal.txt")),
            2);
  EXPECT_EQ(read_file(dir / "refusal.txt"), "--output - and --srt " + (dir / "app.bin").string() +
                                                " name the same file\nRun with --help for more information.\n");

  // Down a pipe `-` is standard output as well, for `stream` too; no file named "-" appears.
  for (const char* command : {"synth", "stream"}) {
    auto piped = run_program(joined({command, "--text", "Xin chào", "--output", "-"}, demo_models()),
                             {.working_directory = dir});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_GT(wav_facts_of(piped.out).samples, 0u);
    EXPECT_TRUE(piped.err.starts_with("wrote - (")) << piped.err;
  }
  EXPECT_FALSE(fs::exists(dir / "-"));
}

// A pseudo-terminal, as a terminal window has: what programs write into its terminal side is
// read from the other side and kept.
class PseudoTerminal {
 public:
  PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("pseudo-terminal");
    path_ = ::ptsname(master_);
    reader_ = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) continue;
        const std::lock_guard lock(mutex_);
        shown_.append(buffer, static_cast<std::size_t>(got));
      }
    });
  }
  ~PseudoTerminal() {
    reader_.request_stop();
    reader_.join();
    ::close(master_);
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& path() const { return path_; }
  // What reached the terminal so far, then forgotten.
  std::string take_shown() {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::lock_guard lock(mutex_);
    return std::exchange(shown_, {});
  }
  // Whether the terminal shows `text` within 30 s.
  bool shows(std::string_view text) {
    return holds_within(
        [&] {
          const std::lock_guard lock(mutex_);
          return shown_.find(text) != std::string::npos;
        },
        std::chrono::seconds(30));
  }

 private:
  int master_;
  std::string path_;
  std::mutex mutex_;
  std::string shown_;
  std::jthread reader_;
};

// A WAV is never written into a terminal: named as the output, or as `-` or /dev/stdout where
// standard output is one, it is refused before the model loads, as a command line that does not
// fit, and nothing reaches the terminal. Subtitles are text: they may go to a terminal.
TEST(Synth, AWavIsNotWrittenIntoATerminal) {
  PseudoTerminal terminal;
  const auto dir = fresh_directory("synth-terminal");
  const std::string tty = "'" + terminal.path() + "'";
  const std::string err = "'" + (dir / "err.txt").string() + "'";
  const std::string standard_output = "đầu ra chuẩn là terminal, không ghi WAV vào đó; hãy chuyển hướng nó (> out.wav) "
                                      "hoặc đặt tên file";
  const std::string named_file = "không ghi WAV vào đó; hãy đặt tên file";
  const std::pair<std::string, std::string> cases[] = {
      {"synth --output - > " + tty, "--output -: " + standard_output},
      {"stream --output - > " + tty, "--output -: " + standard_output},
      {"synth --server http://127.0.0.1:1 --output - > " + tty, "--output -: " + standard_output},
      {"synth --output /dev/stdout > " + tty, "--output /dev/stdout là terminal, " + named_file},
      {"stream --output " + tty, "--output " + terminal.path() + " là terminal, " + named_file},
  };
  for (const auto& [command, refusal] : cases) {
    EXPECT_EQ(run_redirected(command + " --text 'Xin chào'" + demo_model_words() + " 2> " + err), 2) << command;
    EXPECT_EQ(read_file(dir / "err.txt"), refusal + "\nRun with --help for more information.\n") << command;
    EXPECT_EQ(terminal.take_shown(), "") << command;
  }
  const std::string wav = "'" + (dir / "a.wav").string() + "'";
  EXPECT_EQ(run_redirected("synth --text 'Xin chào' --output " + wav + " --srt - " + demo_model_words() + " > " + tty +
                           " 2> " + err),
            0);
  EXPECT_TRUE(terminal.shows(" --> "));
  EXPECT_GT(wav_facts(dir / "a.wav").samples, 0u);
}

// The user the whole-program tests that depend on permissions run the program as: "nobody"
// when the tests run as root (who may write anywhere), else the tests' own user.
std::string as_unprivileged_user() {
  return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
}
// Whether that user may run the program and read the models where the build put them.
bool unprivileged_user_can_synthesize() {
  return run_redirected("synth --text 'Xin chào' --output /dev/null" + demo_model_words() + " 2>/dev/null", "true",
                        as_unprivileged_user()) == 0;
}

// A file written in place (its folder takes no new file) waits for the devices of its set: when
// one of them fails, it still holds what it held.
TEST(Synth, AFileWrittenInPlaceWaitsForTheDevicesOfItsSet) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  if (!unprivileged_user_can_synthesize()) GTEST_SKIP() << "user 65534 cannot run the program or read the models here";
  const auto dir = fresh_directory("synth-in-place");
  write_file(dir / "locked" / "x.wav", "old");
  fs::permissions(dir / "locked" / "x.wav", fs::perms(0666));
  fs::permissions(dir / "locked", fs::perms(0555));
  const std::string wav = "'" + (dir / "locked" / "x.wav").string() + "'";
  const std::string err = "'" + (dir / "err.txt").string() + "'";
  EXPECT_EQ(run_redirected("synth --text 'Xin chào' --output " + wav + " --vtt /dev/full" + demo_model_words() +
                               " 2> " + err,
                           "true", as_unprivileged_user()),
            1);
  EXPECT_EQ(read_file(dir / "err.txt"), "Error: ghi /dev/full: No space left on device\n");
  EXPECT_EQ(read_file(dir / "locked" / "x.wav"), "old");
  // Without the failing device it is written.
  EXPECT_EQ(run_redirected("synth --text 'Xin chào' --output " + wav + " --vtt /dev/null" + demo_model_words(),
                           "true", as_unprivileged_user()),
            0);
  EXPECT_EQ(read_file(dir / "locked" / "x.wav").substr(0, 4), "RIFF");
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

// A file written in place (its folder takes no new file) keeps what it held, and so does the SRT
// of its set, when the WAV meets the size a process may write, which is an error, and when a
// signal ends the program as the first piece of the WAV is in place.
TEST(Synth, AFileWrittenInPlaceKeepsWhatItHeldUnderASizeLimitOrASignal) {
  if (!unprivileged_user_can_synthesize()) GTEST_SKIP() << "user 65534 cannot run the program or read the models here";
  const auto dir = fresh_directory("synth-in-place-kept");
  const fs::path wav = dir / "locked" / "x.wav";
  const fs::path srt = dir / "open" / "x.srt";
  const auto reset = [&] {
    fs::create_directories(dir / "locked");
    fs::permissions(dir / "locked", fs::perms::owner_all);
    write_file(wav, "old wav");
    write_file(srt, "old srt");
    fs::permissions(wav, fs::perms(0666));
    fs::permissions(dir / "open", fs::perms(0777));
    fs::permissions(dir / "locked", fs::perms(0555));
  };
  const auto expect_old = [&](const std::string& name) {
    EXPECT_EQ(read_file(wav), "old wav") << name;
    EXPECT_EQ(read_file(srt), "old srt") << name;
    EXPECT_EQ(names_in(dir / "locked"), std::vector<std::string>{"x.wav"}) << name;
    EXPECT_EQ(names_in(dir / "open"), std::vector<std::string>{"x.srt"}) << name;
  };
  const std::vector<std::string> args =
      joined({"synth", "--text", "Xin chào các bạn", "--output", wav.string(), "--srt", srt.string()}, demo_models());

  // A shell counts the limit in blocks of 512 or 1024 bytes: either way less than the WAV.
  reset();
  std::string words;
  for (const std::string& arg : args) words += " '" + arg + "'";
  const std::string err = " 2> '" + (dir / "err.txt").string() + "'";
  EXPECT_EQ(run_redirected(words + err, "ulimit -f 8", as_unprivileged_user()), 1);
  EXPECT_EQ(read_file(dir / "err.txt"), "Error: ghi " + wav.string() + ": File too large\n");
  expect_old("size limit");

  reset();
  bool sent = false;
  const auto status = run_traced(args, dir / "err.txt", [&](const SyscallStop& stop) {
    const bool wrote = stop.number == SYS_write || stop.number == SYS_pwrite64;
    if (sent || !stop.returning || !wrote || stop.result <= 0 || descriptor_target(stop.child, stop.args[0]) != wav)
      return;
    // To the writing thread itself.
    sent = ::syscall(SYS_tgkill, stop.child, stop.child, SIGTERM) == 0;
  }, true);
  if (!status) GTEST_SKIP() << "this process may not trace the program";
  EXPECT_TRUE(sent);
  EXPECT_EQ(*status, 128 + SIGTERM) << read_file(dir / "err.txt");
  expect_old("signal");
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

// In a sticky folder a file of another user cannot be replaced, nor can an immutable file:
// the set is refused before its first rename, and the WAV keeps what it held.
TEST(Synth, AnOutputThatCannotBeReplacedLeavesTheWholeSetOld) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  if (!unprivileged_user_can_synthesize()) GTEST_SKIP() << "user 65534 cannot run the program or read the models here";
  const auto dir = fresh_directory("synth-sticky");
  write_file(dir / "x.wav", "old wav");
  write_file(dir / "x.srt", "old srt");
  fs::permissions(dir, fs::perms(01777));
  ASSERT_EQ(::chown((dir / "x.wav").c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown((dir / "x.srt").c_str(), 65533, 65533), 0);
  const std::string outputs = " --output '" + (dir / "x.wav").string() + "' --srt '" + (dir / "x.srt").string() + "'";
  const std::string err = " 2> '" + (dir / "err.txt").string() + "'";
  const std::string refusal = "Error: ghi " + (dir / "x.srt").string() + ": Operation not permitted\n";
  EXPECT_EQ(run_redirected("synth --text 'Xin chào'" + outputs + demo_model_words() + err, "true",
                           as_unprivileged_user()),
            1);
  EXPECT_EQ(read_file(dir / "err.txt"), refusal);
  EXPECT_EQ(read_file(dir / "x.wav"), "old wav");
  EXPECT_EQ(read_file(dir / "x.srt"), "old srt");

  // Immutable, the file refuses even root.
  ASSERT_EQ(::chown((dir / "x.srt").c_str(), 0, 0), 0);
  const std::string srt = "'" + (dir / "x.srt").string() + "'";
  if (std::system(("chattr +i " + srt + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no immutable flag here";
  EXPECT_EQ(run_redirected("synth --text 'Xin chào'" + outputs + demo_model_words() + err), 1);
  EXPECT_EQ(std::system(("chattr -i " + srt).c_str()), 0);
  EXPECT_EQ(read_file(dir / "err.txt"), refusal);
  EXPECT_EQ(read_file(dir / "x.wav"), "old wav");
  EXPECT_EQ(read_file(dir / "x.srt"), "old srt");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"err.txt", "x.srt", "x.wav"}));
}

}  // namespace
}  // namespace orvane::testing
