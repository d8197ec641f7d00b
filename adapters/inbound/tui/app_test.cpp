/*
 * Tests the terminal UI's state by driving `TuiApp` through its key, paste and event handlers over
 * recording effects, then checking its fields, the requests it sent and the files it wrote. A
 * `Harness` builds the app with `TuiApp::create` over a fresh event channel, an optional worker
 * sender and effects that only record into the harness: hub calls, cancels, remote jobs and
 * written files. Tests press keys, call handlers directly, or send events into the app's own
 * channel and drain them. Hub answers carry `harness.last_call` so they match the call the browser
 * waits for. Each test builds its own harnesses, so no state crosses tests.
 */
#include "adapters/inbound/tui/app.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "core/common/test_support.hpp"

namespace orvane::tui {
namespace {

using testing::ScopedCurrentDir;
using testing::ScratchDir;

// Returns a copy with the modifier set, so a table can list the same base key with and without Alt
// or Ctrl.
KeyEvent alt(KeyEvent event) {
  event.alt = true;
  return event;
}
KeyEvent ctrl(KeyEvent event) {
  event.ctrl = true;
  return event;
}
// Keys used by several tests, built once; `key`, `function_key`, `char_key` and `ctrl_key` build
// plain key presses.
const KeyEvent up = key(KeyCode::up);
const KeyEvent down = key(KeyCode::down);
const KeyEvent esc = key(KeyCode::esc);
const KeyEvent f1 = function_key(1);

// Sets only what the tests check. `server` stays empty, so `create` starts in local mode;
// StartsFromItsOptions shows that a server makes it start in remote mode.
TuiArgs test_args() {
  TuiArgs args;
  args.acoustic = "a.onnx";
  args.vocoder = "v.onnx";
  args.text = "Xin chào";
  args.output = "out.wav";
  return args;
}

// An application over fake effects: files land in a map, hub and remote calls in lists, and
// the local worker's requests in a channel the test reads.
struct Harness {
  // The local worker's request channel: the app gets its sender and `sent_job` reads its receiver.
  // Replacing the receiver, as in JobsThatCannotStartSayWhy, drops the worker's end.
  Channel<WorkerRequest> requests = make_channel<WorkerRequest>();
  // Written bytes keyed by path and held as strings, so a test compares contents directly; a
  // second write of a path replaces the first.
  std::map<Path, std::string> files;
  // Paths whose write fails, which fails the whole set they are in.
  std::set<Path> unwritable;
  std::vector<HubOperation> hub_calls;
  std::uint64_t last_call = 0;  // the call the last hub operation was started as
  // How many times `cancel_hub_operation` was called.
  int hub_cancels = 0;
  std::vector<RemoteJob> remote_jobs;
  // Declared last because members are built in declaration order, and `app`'s initializer reads
  // `requests.sender` and the effects, which capture `this`.
  TuiApp app;

  // Without a worker the app gets no sender, so a local job reports that the worker is not ready.
  // The dictionary is moved into the app.
  explicit Harness(const TuiArgs& args = test_args(), bool with_worker = true, text::TextMap dictionary = {})
      : app(TuiApp::create(args, make_channel<TuiEvent>(),
                           with_worker ? std::optional<Sender<WorkerRequest>>(requests.sender) : std::nullopt,
                           std::move(dictionary), effects())) {}

  // Each effect only records into this harness and starts nothing. No event reaches the inbox
  // unless a test sends it or calls `handle_event`.
  TuiEffects effects() {
    return TuiEffects{
        // A set as the real writer writes it: all files, or none.
        .write_files = [this](std::span<const FileOutput> outputs) -> Result<void> {
          // Every path is checked before any is written. A failure then leaves `files` untouched:
          // with `out.vtt` unwritable, a set of wav, srt and vtt writes none of the three, as the
          // real writer's all-or-none rule requires.
          for (const FileOutput& output : outputs) {
            if (unwritable.contains(output.path))
              return fail(fmt::format("ghi {}: Permission denied", output.path.string()));
          }
          for (const FileOutput& output : outputs) files[output.path] = std::string(output.bytes.begin(), output.bytes.end());
          return {};
        },
        .start_remote_job = [this](RemoteJob job) { remote_jobs.push_back(std::move(job)); },
        .start_hub_operation =
            [this](HubOperation operation, std::uint64_t call) {
              // The call number is kept so a test can answer with exactly the call the browser
              // waits for; `awaited` rejects any other.
              hub_calls.push_back(std::move(operation));
              last_call = call;
            },
        .cancel_hub_operation = [this] { ++hub_cancels; },
    };
  }

  // Sends each key through `handle_key` in order and returns the harness, so calls chain as in
  // `type(...).press(...)`.
  Harness& press(std::initializer_list<KeyEvent> keys) {
    for (const KeyEvent& key : keys) app.handle_key(key);
    return *this;
  }
  // One `char_key` per code point, so a precomposed Vietnamese letter is one key.
  Harness& type(std::u32string_view text) {
    for (char32_t c : text) app.handle_key(char_key(c));
    return *this;
  }
  // Non-blocking: returns nothing when no request waits. `std::get` throws when the waiting
  // request is not a `Synthesize`, for example a `LoadBundle` sent after a download.
  std::optional<request::Synthesize> sent_job() {
    auto request = requests.receiver.try_receive();
    if (!request) return std::nullopt;
    return std::get<request::Synthesize>(std::move(*request));
  }
};

// The scratch folder becomes the current directory, so the relative "models" folder is looked up
// inside it and starts empty.
TEST(TuiArgs, DefaultsPreferTheModelsFolderForEachModelOnItsOwn) {
  ScratchDir dir;
  ScopedCurrentDir inside(dir.path());
  TuiArgs bare = TuiArgs::defaults();
  EXPECT_EQ(bare.acoustic, Path("artifacts/onnx/n0_q/acoustic.onnx"));
  EXPECT_EQ(bare.vocoder, Path("artifacts/onnx/n0_q/vocoder.onnx"));
  EXPECT_EQ(bare.text, "Xin chào, đây là bản TUI của Orvane.");
  EXPECT_EQ(bare.output, Path("out-tui.wav"));
  EXPECT_EQ(bare.model_dir, Path("models"));
  EXPECT_EQ(bare.dialect, "north");
  EXPECT_TRUE(bare.resolve_oov);
  EXPECT_EQ(bare.max_chars, 300u);

  // Only the acoustic model is placed, so each model's path is chosen on its own: acoustic moves
  // to "models" and vocoder stays in the artifacts folder.
  testing::write_file(dir / "models/acoustic.onnx", "x");
  TuiArgs with_one = TuiArgs::defaults();
  EXPECT_EQ(with_one.acoustic, Path("models/acoustic.onnx"));
  EXPECT_EQ(with_one.vocoder, Path("artifacts/onnx/n0_q/vocoder.onnx"));
}

// A line without "=" ("sai dòng") is skipped. Keys and values are trimmed around "=". A later rule
// for the same key wins, so "VNG" ends as "vi en gi". The latin1 file's byte after "caf" is not
// valid UTF-8, and the whole file then gives no rules, not just that line.
TEST(TuiArgs, DictionaryRulesAreReadAndAnUnreadableFileGivesNone) {
  ScratchDir dir;
  testing::write_file(dir / "rules.txt", "VNG = vê en giê\nsai dòng\nAI = ây ai\nVNG = vi en gi\n");
  testing::write_file(dir / "latin1.txt", "caf\xe9 = ca phe\n");
  EXPECT_EQ(read_dictionary(dir / "rules.txt"), (text::TextMap{{"AI", "ây ai"}, {"VNG", "vi en gi"}}));
  EXPECT_TRUE(read_dictionary(dir / "missing.txt").empty());
  EXPECT_TRUE(read_dictionary(dir / "latin1.txt").empty());
  EXPECT_TRUE(read_dictionary(std::nullopt).empty());
}

// A server option alone makes the app start in remote mode; the harness gives it no worker, just
// as a remote start would need none.
TEST(TuiApp, StartsFromItsOptions) {
  TuiArgs args = test_args();
  args.server = "http://127.0.0.1:9";
  Harness remote(args, false);
  EXPECT_EQ(remote.app.mode, TuiMode::remote);
  EXPECT_EQ(remote.app.status, "Sẵn sàng");
  EXPECT_EQ(remote.app.browser.status, "Enter: tìm · chọn repo: Enter · chọn file: Enter");
  EXPECT_EQ(remote.app.browser.query, "orvane");
  EXPECT_EQ(Harness().app.mode, TuiMode::local);
}

// A table over a pointer to member, so one loop steps either `speed` or `alpha`. `in_settings`
// decides whether the keys reach the settings popup or the main screen.
TEST(Keys, SpeedAndAlphaStepInFloatAndStopAtTheirBounds) {
  struct Case {
    float TuiApp::*field;
    float start;
    std::vector<KeyEvent> keys;
    bool in_settings;
    std::string shown;
  };
  const std::vector<KeyEvent> ten_up(10, up);
  // Each step is 0.05. Speed runs from 0.50 to 2.00, alpha from 0.50 to 3.00. Up from 3.0 gives
  // 2.00, yet down from 3.0 gives 2.95: a step is bounded only on the side it moves toward. "a"
  // raises alpha only in the popup; on the main screen it is typed. Ctrl+A raises it in the popup.
  const Case cases[] = {
      {&TuiApp::speed, 1.0f, ten_up, false, "1.50"},
      {&TuiApp::speed, 1.0f, ten_up, true, "1.50"},
      {&TuiApp::speed, 1.98f, {up}, false, "2.00"},
      {&TuiApp::speed, 0.52f, {down}, false, "0.50"},
      {&TuiApp::speed, 3.0f, {up}, false, "2.00"},
      {&TuiApp::speed, 3.0f, {down}, true, "2.95"},
      {&TuiApp::alpha, 2.98f, {char_key(U'a')}, true, "3.00"},
      {&TuiApp::alpha, 0.52f, {char_key(U'A')}, true, "0.50"},
      {&TuiApp::alpha, 1.5f, {ctrl_key(U'a')}, true, "1.55"},
      {&TuiApp::alpha, 1.5f, {char_key(U'a')}, false, "1.50"},  // typed into the text instead
  };
  for (const Case& c : cases) {
    Harness harness;
    harness.app.*c.field = c.start;
    harness.app.settings_open = c.in_settings;
    for (const KeyEvent& key : c.keys) harness.app.handle_key(key);
    EXPECT_EQ(fmt::format("{:.2f}", harness.app.*c.field), c.shown) << c.start;
  }
  // Checks the stored float itself, not its two-decimal text: a step that would pass the bound
  // stores exactly 2.0f, not a value that merely prints as 2.00.
  Harness exact;
  exact.app.speed = 1.98f;
  exact.press({up});
  EXPECT_EQ(exact.app.speed, 2.0f);
}

// "M" lowers and "m" raises by 50, within 50 to 5000. Unlike speed, a start outside the bounds
// comes back inside whichever way it steps: 60 or 20 with "M" gives 50, and 9000 with "m" gives
// 5000.
TEST(Keys, ChunkSizeStepsInFiftiesWithinItsBounds) {
  const std::tuple<std::size_t, char32_t, std::size_t> cases[] = {
      {300, U'M', 250}, {60, U'M', 50}, {20, U'M', 50}, {4990, U'm', 5000}, {300, U'm', 350}, {9000, U'm', 5000},
  };
  for (const auto& [start, letter, expected] : cases) {
    Harness harness;
    harness.app.max_chars = start;
    harness.app.settings_open = true;
    harness.press({char_key(letter)});
    EXPECT_EQ(harness.app.max_chars, expected) << start;
  }
}

// In the popup "f", "o" and "p" flip fixed pauses, unknown-word resolving and peak normalisation;
// all start in the opposite state, so one press of each shows the flip.
TEST(Keys, SettingsTogglesAndDialects) {
  Harness harness;
  harness.app.settings_open = true;
  harness.press({char_key(U'f'), char_key(U'o'), char_key(U'p')});
  EXPECT_TRUE(harness.app.fixed_pauses);
  EXPECT_FALSE(harness.app.resolve_oov);
  EXPECT_TRUE(harness.app.peak_normalize);
  // Ctrl+P closes the popup and leaves peak normalisation as it was.
  harness.press({ctrl_key(U'p')});
  EXPECT_FALSE(harness.app.settings_open);
  EXPECT_TRUE(harness.app.peak_normalize);

  // "d" cycles north, central, south and back to north. A value outside the cycle, such as "North"
  // with a capital, steps to "north".
  std::vector<std::string> seen;
  Harness dialects;
  dialects.app.settings_open = true;
  for (int i = 0; i < 3; ++i) {
    dialects.press({char_key(U'd')});
    seen.push_back(dialects.app.dialect);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"central", "south", "north"}));
  dialects.app.dialect = "North";
  dialects.press({char_key(U'd')});
  EXPECT_EQ(dialects.app.dialect, "north");
}

// There is no cursor: every edit works at the end of the text. Backspace removes one code point,
// so a precomposed "ộ" goes whole, but its decomposed form loses only the last mark.
// Ctrl+Backspace also removes just one. Del empties the text. Enter adds a line feed. Ctrl+A adds
// nothing, Alt+A types "a", and "?" is typed on the main screen. Arrows, Home, F2 and BackTab
// leave the text as it was.
TEST(Keys, TextIsEditedAtItsEnd) {
  const std::tuple<std::string, std::vector<KeyEvent>, std::string> cases[] = {
      {"Xin chào", {key(KeyCode::backspace)}, "Xin chà"},
      {"", {key(KeyCode::backspace)}, ""},
      {"ộ", {key(KeyCode::backspace)}, ""},
      {"o\u0302\u0323", {key(KeyCode::backspace)}, "o\u0302"},  // only the mark goes
      {"Xin chào", {ctrl(key(KeyCode::backspace))}, "Xin chà"},
      {"Xin chào", {key(KeyCode::del)}, ""},
      {"a", {key(KeyCode::enter)}, "a\n"},
      {"a", {ctrl_key(U'a')}, "a"},
      {"a", {alt(char_key(U'a'))}, "aa"},
      {"a", {char_key(U'?'), char_key(U'Ệ')}, "a?Ệ"},
      {"a", {key(KeyCode::left), key(KeyCode::home), function_key(2), key(KeyCode::back_tab)}, "a"},
  };
  for (const auto& [start, keys, expected] : cases) {
    Harness harness;
    harness.app.text = start;
    for (const KeyEvent& key : keys) harness.app.handle_key(key);
    EXPECT_EQ(harness.app.text, expected) << start;
  }
  // A release and a repeat of "b" leave the text as `test_args` set it.
  Harness released;
  KeyEvent release = char_key(U'b');
  release.kind = KeyKind::release;
  KeyEvent repeat = char_key(U'b');
  repeat.kind = KeyKind::repeat;
  released.press({release, repeat});
  EXPECT_EQ(released.app.text, "Xin chào");
}

// On the main screen a paste is only text: its TAB stays a character, so the mode stays local.
// After "e", the control bytes, the invalid byte and the lead byte left without its continuation
// are dropped, while "ộ" is kept.
TEST(Paste, IsTextOnTheMainScreenAndInTheQueryAndNothingElsewhere) {
  Harness harness;
  harness.app.text = "a";
  // A TAB is a character, not the mode switch; CR LF, CR and LF are line breaks; other control
  // characters and bytes that are not UTF-8 are dropped.
  harness.app.handle_input(Paste{"\tb\r\nc\rd\ne\x01\x1b\xff\xc3ộ"});
  EXPECT_EQ(harness.app.text, "a\tb\nc\nd\neộ");
  EXPECT_EQ(harness.app.mode, TuiMode::local);

  // Ctrl+P opens settings, where pasted "sf" toggles nothing; a typed "f" would flip fixed pauses.
  // F1 opens the help over it, which takes no paste either. The two Esc presses close the help and
  // then settings.
  harness.press({ctrl_key(U'p')});
  harness.app.handle_paste("sf");
  harness.press({f1});
  harness.app.handle_paste("x");
  EXPECT_EQ(harness.app.text, "a\tb\nc\nd\neộ");
  EXPECT_FALSE(harness.app.fixed_pauses);
  harness.press({esc, esc});

  // Ctrl+O opens the browser and starts a search; answering it fills the repo list. In the query
  // the paste's TAB becomes a blank and CR LF becomes one blank. Because the query changed, the
  // lists empty and the status goes back to "Enter: tìm", while the main text is untouched.
  harness.press({ctrl_key(U'o')});
  harness.app.handle_event(event::Repos{{HfModel{.id = "a/b"}}, harness.last_call});
  harness.app.handle_paste(" owner/na\tme\r\n");
  EXPECT_EQ(harness.app.browser.query, "orvane owner/na me ");
  EXPECT_TRUE(harness.app.browser.repos.empty());
  EXPECT_EQ(harness.app.browser.status, "Enter: tìm");
  EXPECT_EQ(harness.app.text, "a\tb\nc\nd\neộ");
}

// The help scrolls within the rows the last drawing left below; closing it goes back to the top.
TEST(Keys, TheHelpScrollsWithinItsRows) {
  // The test sets the two limits a drawing would note: furthest row 8 and a page of 5 rows.
  Harness harness;
  harness.press({f1});
  harness.app.help_scroll_end = 8;
  harness.app.help_page = 5;
  // Up at row 0 stays at 0, then two Downs give 2.
  harness.press({up, down, down});
  EXPECT_EQ(harness.app.help_scroll, 2u);
  // Page Down adds a page: 2 + 5 = 7.
  harness.press({key(KeyCode::page_down)});
  EXPECT_EQ(harness.app.help_scroll, 7u);
  // 7 + 5 would be 12 and stops at the furthest row, 8; Down there stays at 8.
  harness.press({key(KeyCode::page_down), down});
  EXPECT_EQ(harness.app.help_scroll, 8u);
  // 8 - 5 = 3, then Up gives 2.
  harness.press({key(KeyCode::page_up), up});
  EXPECT_EQ(harness.app.help_scroll, 2u);
  // 2 - 5 would go below zero and stops at the top, 0.
  harness.press({key(KeyCode::page_up)});
  EXPECT_EQ(harness.app.help_scroll, 0u);
  // Closing resets the scroll, so reopening starts at the top.
  harness.press({down, esc});
  EXPECT_FALSE(harness.app.help_open);
  EXPECT_EQ(harness.app.help_scroll, 0u);
}

TEST(Keys, PopupsTakeKeysInTheirOrderAndEscClosesTheTopmost) {
  // While the help is open it takes every key: quit, the F5 synthesis key and typed letters do
  // nothing.
  Harness harness;
  harness.press({f1});
  EXPECT_TRUE(harness.app.help_open);
  harness.press({ctrl_key(U'q'), function_key(5), char_key(U'x')});  // ignored under the help
  EXPECT_FALSE(harness.app.should_quit);
  EXPECT_EQ(harness.app.text, "Xin chào");
  harness.press({esc});
  EXPECT_FALSE(harness.app.help_open);

  // The settings popup ignores Tab, Enter, Ctrl+Q and F2: the mode, the text and the help stay as
  // they were.
  harness.press({ctrl_key(U'p'), key(KeyCode::tab), key(KeyCode::enter), ctrl_key(U'q'), function_key(2)});
  EXPECT_TRUE(harness.app.settings_open);
  EXPECT_FALSE(harness.app.help_open);
  EXPECT_EQ(harness.app.mode, TuiMode::local);
  EXPECT_EQ(harness.app.text, "Xin chào");
  // "?" and F1, as the popup's hint says, open the help over it.
  for (const KeyEvent& opener : {char_key(U'?'), f1}) {
    for (const KeyEvent& closer : {esc, f1, alt(char_key(U'?'))}) {
      harness.press({opener});
      EXPECT_TRUE(harness.app.help_open);
      harness.press({closer});
      EXPECT_FALSE(harness.app.help_open);
      EXPECT_TRUE(harness.app.settings_open);
    }
  }
  // In the popup "s" alone neither toggles nor starts a job; the job key is Ctrl+S.
  harness.press({char_key(U's')});  // "s" alone does nothing
  EXPECT_TRUE(harness.app.settings_open);
  EXPECT_FALSE(harness.app.busy);
  // Esc closes only the topmost layer: first the popup, then, on the bare main screen, it quits.
  harness.press({esc});
  EXPECT_FALSE(harness.app.settings_open);
  EXPECT_FALSE(harness.app.should_quit);
  harness.press({esc});
  EXPECT_TRUE(harness.app.should_quit);

  Harness quits;
  quits.press({ctrl_key(U'q')});
  EXPECT_TRUE(quits.app.should_quit);
}

// Tab flips the mode and shows it in the status, with its name from `mode_name`.
TEST(Keys, TabSwitchesModeAndCtrlLEmptiesTheLogOnly) {
  Harness harness;
  harness.press({key(KeyCode::tab)});
  EXPECT_EQ(harness.app.status, "Chế độ: Remote");
  harness.press({key(KeyCode::tab)});
  EXPECT_EQ(harness.app.status, "Chế độ: Local");
  // Ctrl+L empties the log but keeps the error line.
  harness.app.append_log("một");
  harness.app.last_error = "lỗi";
  harness.press({ctrl_key(U'l')});
  EXPECT_TRUE(harness.app.log.empty());
  EXPECT_EQ(harness.app.last_error, "lỗi");
}

// With 81 lines appended, the oldest, "1", is the one dropped at capacity 80.
TEST(Log, KeepsTheNewestEightyLines) {
  Harness harness;
  for (int i = 1; i <= 81; ++i) harness.app.append_log(std::to_string(i));
  EXPECT_EQ(harness.app.log.size(), 80u);
  EXPECT_EQ(harness.app.log.front(), "2");
  EXPECT_EQ(harness.app.log.back(), "81");
}

// Each of Ctrl+Enter, Ctrl+G, Ctrl+R, Ctrl+S and F5 sends one job. The job's text is trimmed ("
// Xin chào\n" gives "Xin chào"), and the old error is cleared as the job starts.
TEST(StartJob, EverySynthesisKeySendsOneLocalJob) {
  for (const KeyEvent& start : {ctrl(key(KeyCode::enter)), ctrl_key(U'g'), ctrl_key(U'r'), ctrl_key(U's'),
                                function_key(5)}) {
    Harness harness;
    harness.app.text = "  Xin chào\n";
    harness.app.last_error = "cũ";
    harness.press({start});
    EXPECT_TRUE(harness.app.busy);
    EXPECT_EQ(harness.app.status, "Đang tổng hợp…");
    EXPECT_FALSE(harness.app.last_error);
    auto job = harness.sent_job();
    ASSERT_TRUE(job);
    EXPECT_EQ(job->text, "Xin chào");
    // A second key while the job runs does nothing.
    harness.press({start});
    EXPECT_FALSE(harness.sent_job());
  }
  // Ctrl+S in the settings popup closes it and starts the job.
  Harness from_settings;
  from_settings.app.settings_open = true;
  from_settings.press({ctrl_key(U's')});
  EXPECT_FALSE(from_settings.app.settings_open);
  EXPECT_TRUE(from_settings.sent_job());
}

// The local job's options are built from the app's fields: `max_chars` 10 is raised to 50, and the
// dictionary becomes the frontend's readings.
TEST(StartJob, LocalOptionsComeFromTheSettings) {
  Harness harness(test_args(), true, text::TextMap{{"VNG", "vê en giê"}});
  harness.app.max_chars = 10;
  harness.app.fixed_pauses = true;
  harness.app.peak_normalize = true;
  harness.app.resolve_oov = false;
  harness.app.speed = 1.25f;
  harness.app.alpha = 2.0f;
  // An unknown dialect such as "South" falls back to north and sets no error.
  harness.app.dialect = "South";  // not a dialect: read as north, without a word
  harness.app.start_job();
  auto job = harness.sent_job();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->options.max_chars, 50u);
  EXPECT_EQ(job->options.gate, 1.01f);
  EXPECT_TRUE(job->options.fixed_pauses);
  EXPECT_TRUE(job->options.peak_normalize);
  EXPECT_FALSE(job->options.frontend.resolve_oov);
  EXPECT_EQ(job->options.frontend.dialect, text::Dialect::north);
  EXPECT_EQ(job->options.frontend.readings.at("VNG"), "vê en giê");
  EXPECT_EQ(job->options.speed, 1.25f);
  EXPECT_EQ(job->options.alpha, 2.0f);
  EXPECT_FALSE(harness.app.last_error);

  // `max_chars` 100000 is lowered to 5000, and lower-case "south" is read as south. The gate is
  // pinned for each of the two sets of settings.
  Harness large;
  large.app.max_chars = 100000;
  large.app.dialect = "south";
  large.app.start_job();
  job = large.sent_job();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->options.max_chars, 5000u);
  EXPECT_EQ(job->options.gate, 0.5f);
  EXPECT_EQ(job->options.frontend.dialect, text::Dialect::south);
}

TEST(StartJob, JobsThatCannotStartSayWhy) {
  // Text holding only blanks, a line feed and a tab counts as empty: the job is refused with an
  // error, the status keeps "Sẵn sàng" and nothing runs.
  Harness blank;
  blank.app.text = " \n\t ";
  blank.app.start_job();
  EXPECT_EQ(blank.app.last_error, "Chưa có text");
  EXPECT_FALSE(blank.app.busy);
  EXPECT_EQ(blank.app.status, "Sẵn sàng");

  // Started remote without a worker, Tab switches to local, where there is no sender to use.
  TuiArgs args = test_args();
  args.server = "http://127.0.0.1:9";
  Harness no_worker(args, false);
  no_worker.press({key(KeyCode::tab), ctrl_key(U's')});
  EXPECT_EQ(no_worker.app.last_error, "Local worker chưa sẵn sàng");
  EXPECT_FALSE(no_worker.app.busy);

  // Replacing the harness's receiver destroys the worker's only end, so the send fails and the job
  // is refused with its own message.
  Harness worker_gone;
  worker_gone.requests.receiver = make_channel<WorkerRequest>().receiver;  // the worker's end is dropped
  worker_gone.app.start_job();
  EXPECT_EQ(worker_gone.app.last_error, "Local worker đã dừng");
  EXPECT_FALSE(worker_gone.app.busy);

  // Tab switches a local harness to remote, which has no server to send to, so no remote job is
  // started.
  Harness no_server;
  no_server.press({key(KeyCode::tab), ctrl_key(U's')});
  EXPECT_EQ(no_server.app.last_error, "Chưa có --server");
  EXPECT_EQ(no_server.app.status, "Đang tổng hợp…");
  EXPECT_FALSE(no_server.app.busy);
  EXPECT_TRUE(no_server.remote_jobs.empty());
}

// Remote jobs get the settings as given: the token keeps its blanks, "North" keeps its capital and
// 100000 is not lowered to 5000. An empty dictionary is sent as none, while rules are sent as they
// are.
TEST(StartJob, RemoteJobsGetCopiesOfTheSettingsUnchanged) {
  TuiArgs args = test_args();
  args.server = "http://127.0.0.1:9";
  args.token = "  tok  ";
  args.dialect = "North";
  args.max_chars = 100000;
  Harness plain(args, false);
  plain.app.start_job();
  ASSERT_EQ(plain.remote_jobs.size(), 1u);
  const RemoteJob& job = plain.remote_jobs[0];
  EXPECT_EQ(job.server, "http://127.0.0.1:9");
  EXPECT_EQ(job.text, "Xin chào");
  EXPECT_EQ(job.dialect, "North");
  EXPECT_EQ(job.token, "  tok  ");
  EXPECT_EQ(job.max_chars, 100000u);
  EXPECT_FALSE(job.dictionary);
  EXPECT_TRUE(plain.app.busy);

  Harness with_rules(args, false, text::TextMap{{"AI", "ây ai"}});
  with_rules.app.start_job();
  ASSERT_EQ(with_rules.remote_jobs.size(), 1u);
  EXPECT_EQ(with_rules.remote_jobs[0].dictionary, (text::TextMap{{"AI", "ây ai"}}));
}

// One timed unit, enough for both the SRT and the VTT writers to have something to write.
text::KaraokeDocument one_unit_document() {
  text::TimedUnit unit{.text = "xin", .start_ms = 0, .end_ms = 400};
  return text::build_karaoke_document({unit}, 24000, 500, text::karaoke_line_chars);
}

// The `JobResult` fields are the WAV bytes, the timing document, the elapsed milliseconds and a
// flag that picks the "local:" or "remote:" log prefix. The status gets "Xong · {ms} · {wav
// path}".
TEST(FinishedJob, WritesTheWavAndTheSubtitlesItCan) {
  TuiArgs args = test_args();
  args.srt = "out.srt";
  args.vtt = "out.vtt";
  Harness harness(args);
  harness.app.start_job();
  harness.app.handle_event(event::Done{JobResult{{'R', 'I', 'F', 'F'}, one_unit_document(), 1999, false}});
  EXPECT_FALSE(harness.app.busy);
  EXPECT_EQ(harness.app.status, "Xong · 1999 ms · out.wav");
  EXPECT_EQ(harness.files.at("out.wav"), "RIFF");
  EXPECT_EQ(harness.files.at("out.srt").substr(0, 2), "1\n");
  EXPECT_EQ(harness.files.at("out.vtt").substr(0, 6), "WEBVTT");
  EXPECT_NE(harness.files.at("out.vtt").find("<00:00:00.000>"), std::string::npos);
  // The WAV line carries its byte count, 4 B for "RIFF", and each subtitle file gets its own line
  // after it, in SRT then VTT order.
  EXPECT_EQ(harness.app.log, (std::deque<std::string>{"local: đã ghi out.wav (4 B)", "đã ghi out.srt", "đã ghi out.vtt"}));
  EXPECT_FALSE(harness.app.last_error);
}

// A file that cannot be written fails the job: nothing of the set is written, the status says
// "Lỗi" instead of "Xong", and the error, shown once on the error line and not in the log,
// names the file. Missing timings leave the WAV written and say which file could not be made.
TEST(FinishedJob, AFailedWriteIsTheJobsErrorAndMissingTimingsAreShown) {
  TuiArgs args = test_args();
  args.srt = "out.srt";
  // With no timings the WAV is still written and the status is still "Xong", but the SRT file is
  // not made and the error line says why.
  Harness without_timings(args);
  without_timings.app.handle_event(event::Done{JobResult{{'R'}, std::nullopt, 5, false}});
  EXPECT_EQ(without_timings.app.status, "Xong · 5 ms · out.wav");
  EXPECT_EQ(without_timings.app.log, std::deque<std::string>{"local: đã ghi out.wav (1 B)"});
  EXPECT_EQ(without_timings.app.last_error, "Model không có timing để ghi SRT");
  EXPECT_FALSE(without_timings.files.contains("out.srt"));

  args.vtt = "out.vtt";
  // A write failure fails the whole set: with the VTT unwritable, not even the WAV is written, and
  // the log stays empty.
  Harness unwritable(args);
  unwritable.unwritable = {"out.vtt"};
  unwritable.app.start_job();
  unwritable.app.handle_event(event::Done{JobResult{{'R'}, one_unit_document(), 5, true}});
  EXPECT_FALSE(unwritable.app.busy);
  EXPECT_EQ(unwritable.app.status, "Lỗi");
  EXPECT_TRUE(unwritable.files.empty());
  EXPECT_EQ(unwritable.app.last_error, "ghi out.vtt: Permission denied");
  EXPECT_TRUE(unwritable.app.log.empty());

  // A later failed write leaves the earlier successful write's log line in place.
  Harness remote(test_args());
  remote.app.handle_event(event::Done{JobResult{{'R', 'I'}, std::nullopt, 5, true}});
  EXPECT_EQ(remote.app.log, std::deque<std::string>{"remote: đã ghi out.wav (2 B)"});
  remote.unwritable = {"out.wav"};
  remote.app.handle_event(event::Done{JobResult{{'R', 'I'}, std::nullopt, 5, true}});
  EXPECT_EQ(remote.app.status, "Lỗi");
  EXPECT_EQ(remote.app.last_error, "ghi out.wav: Permission denied");
  EXPECT_EQ(remote.app.log, std::deque<std::string>{"remote: đã ghi out.wav (2 B)"});
}

TEST(WorkerEvents, StatusReadyAndFailed) {
  // A `Status` event only replaces the status; nothing goes to the log.
  Harness harness;
  harness.app.events.send(event::Status{"Đang nạp model local…"});
  harness.app.drain_events();
  EXPECT_EQ(harness.app.status, "Đang nạp model local…");
  EXPECT_TRUE(harness.app.log.empty());
  harness.app.start_job();
  // `Ready` adds its text to the log. `Failed` ends the job with "Lỗi" in the status, the error
  // line set and the log line "Lỗi: {error}".
  harness.app.events.send(event::Ready{"Local sẵn sàng · 24000 Hz · v2 · "});
  harness.app.events.send(event::Failed{"nạp model: hỏng"});
  harness.app.drain_events();
  EXPECT_FALSE(harness.app.busy);
  EXPECT_EQ(harness.app.status, "Lỗi");
  EXPECT_EQ(harness.app.last_error, "nạp model: hỏng");
  EXPECT_EQ(harness.app.log,
            (std::deque<std::string>{"Local sẵn sàng · 24000 Hz · v2 · ", "Lỗi: nạp model: hỏng"}));
}

TEST(Browser, OpeningSearchesAndClosingLeavesTheSearchRunning) {
  // Ctrl+O opens the browser and searches the default query at once.
  Harness harness;
  harness.press({ctrl_key(U'o')});
  EXPECT_TRUE(harness.app.browser_open);
  EXPECT_TRUE(harness.app.browser.busy);
  EXPECT_EQ(harness.app.browser.status, "Đang tìm `orvane`…");
  ASSERT_EQ(harness.hub_calls.size(), 1u);
  EXPECT_EQ(std::get<hub_operation::Search>(harness.hub_calls[0]).query, "orvane");
  // While the search runs, Enter and Down start no second call.
  harness.press({key(KeyCode::enter), down});  // wait for the search
  EXPECT_EQ(harness.hub_calls.size(), 1u);
  // Ctrl+O closes the browser without cancelling; the search keeps running.
  harness.press({ctrl_key(U'o')});
  EXPECT_FALSE(harness.app.browser_open);
  EXPECT_FALSE(harness.app.should_quit);
  EXPECT_EQ(harness.hub_cancels, 0);

  // A refused search (one is running) shows the browser's error, which it has none of.
  harness.app.last_error = "cũ";
  harness.press({ctrl_key(U'o')});
  EXPECT_EQ(harness.hub_calls.size(), 1u);
  EXPECT_FALSE(harness.app.last_error);
  harness.press({ctrl_key(U'o')});
  EXPECT_FALSE(harness.app.browser_open);

  // A blank query falls back to "orvane" before the search.
  Harness blank;
  blank.app.browser.query = "   ";
  blank.app.start_search();
  EXPECT_EQ(blank.app.browser.query, "orvane");
}

// Typing, Backspace or a paste while a hub call runs edits the query and gives the call up,
// since its answer would not fit the query any more; the next Enter sends the new query.
TEST(Browser, EditingTheQueryWhileACallRunsStopsItForTheNextEnter) {
  // Three ways to end with the query "orvane x": typing, Backspace then "e x" ("orvan" + "e x"),
  // and a paste.
  const std::function<void(Harness&)> edits[] = {
      [](Harness& harness) { harness.type(U" x"); },
      [](Harness& harness) { harness.press({key(KeyCode::backspace)}).type(U"e x"); },
      [](Harness& harness) { harness.app.handle_paste(" x"); },
  };
  for (const auto& edit : edits) {
    Harness harness;
    harness.press({ctrl_key(U'o')});
    edit(harness);
    EXPECT_EQ(harness.app.browser.query, "orvane x");
    EXPECT_FALSE(harness.app.browser.busy);
    EXPECT_EQ(harness.hub_cancels, 1);
    EXPECT_EQ(harness.app.browser.status, "Enter: tìm");
    harness.press({key(KeyCode::enter)});
    ASSERT_EQ(harness.hub_calls.size(), 2u);
    EXPECT_EQ(std::get<hub_operation::Search>(harness.hub_calls[1]).query, "orvane x");
    EXPECT_EQ(harness.app.browser.status, "Đang tìm `orvane x`…");
  }

  // A listing and a download are given up alike.
  Harness harness;
  harness.press({ctrl_key(U'o')});
  harness.app.handle_event(event::Repos{{HfModel{.id = "a/b"}}, harness.last_call});
  harness.press({key(KeyCode::enter)});
  harness.type(U"s");
  EXPECT_EQ(harness.hub_cancels, 1);
  harness.press({key(KeyCode::enter)});
  EXPECT_EQ(std::get<hub_operation::Search>(harness.hub_calls.back()).query, "orvanes");
  harness.app.handle_event(event::Repos{{HfModel{.id = "a/b"}}, harness.last_call});
  harness.press({key(KeyCode::enter)});
  harness.app.handle_event(event::RepoFiles{{HfFile{.path = "m.obnd", .size = 5}}, harness.last_call});
  harness.press({key(KeyCode::enter)});
  ASSERT_TRUE(std::holds_alternative<hub_operation::Download>(harness.hub_calls.back()));
  harness.press({key(KeyCode::backspace)});
  EXPECT_EQ(harness.hub_cancels, 2);
  EXPECT_FALSE(harness.app.browser.busy);
  EXPECT_TRUE(harness.app.browser.files.empty());
}

// The answer of a call the browser gave up on changes nothing, even when it arrives while a
// newer call runs; a bundle it stored is still taken.
TEST(Browser, AnAnswerToACallGivenUpOnIsNotTaken) {
  // The first search's number is kept, then an edit and Enter start a newer search under a new
  // number.
  Harness harness;
  harness.press({ctrl_key(U'o')});
  const std::uint64_t stopped = harness.last_call;
  harness.type(U" x").press({key(KeyCode::enter)});
  ASSERT_NE(harness.last_call, stopped);
  // Answers and failures carrying the old number are ignored: the newer search still runs, no
  // repos appear and no error is shown.
  harness.app.handle_event(event::Repos{{HfModel{.id = "old/hit"}}, stopped});
  harness.app.handle_event(event::HubFailed{"stopped", stopped});
  EXPECT_TRUE(harness.app.browser.busy);
  EXPECT_TRUE(harness.app.browser.repos.empty());
  EXPECT_EQ(harness.app.browser.status, "Đang tìm `orvane x`…");
  EXPECT_FALSE(harness.app.last_error);
  harness.app.handle_event(event::Repos{{HfModel{.id = "new/hit"}}, harness.last_call});
  ASSERT_EQ(harness.app.browser.repos.size(), 1u);
  EXPECT_EQ(harness.app.browser.repos[0].id, "new/hit");
  // Given up on with Esc, then answered: nothing waits for it.
  harness.press({key(KeyCode::enter), esc});
  harness.app.handle_event(event::RepoFiles{{HfFile{.path = "m.obnd", .size = 5}}, harness.last_call});
  EXPECT_TRUE(harness.app.browser.files.empty());
  // A finished download is still taken even though its call number is not awaited: it is logged
  // and, in local mode, sent to the worker as a bundle to load.
  harness.app.handle_event(event::Downloaded{"models/late.obnd", 1});
  EXPECT_EQ(harness.app.log.back(), "model: đã tải models/late.obnd");
  auto request = harness.requests.receiver.try_receive();
  ASSERT_TRUE(request);
  EXPECT_EQ(std::get<request::LoadBundle>(*request).path, Path("models/late.obnd"));
}

// Esc gives up on the hub call the browser waits for, so that opening the browser again
// searches at once; on an idle browser it stops nothing.
TEST(Browser, EscStopsTheHubCallItWaitsFor) {
  // Esc on a running search cancels it, so reopening the browser searches again at once, as the
  // second hub call shows.
  Harness harness;
  harness.press({ctrl_key(U'o'), esc});
  EXPECT_FALSE(harness.app.browser_open);
  EXPECT_FALSE(harness.app.browser.busy);
  EXPECT_EQ(harness.hub_cancels, 1);
  harness.press({ctrl_key(U'o')});
  EXPECT_EQ(harness.hub_calls.size(), 2u);
  EXPECT_EQ(harness.app.browser.status, "Đang tìm `orvane`…");
  // A failure of the awaited call ends the call and shows its text on the error line.
  harness.app.events.send(event::HubFailed{"GET HuggingFace search: http status: 503", harness.last_call});
  harness.app.drain_events();
  EXPECT_EQ(harness.app.last_error, "GET HuggingFace search: http status: 503");
  // The failure already ended the call, so Esc here has nothing to cancel and the count stays at
  // 1.
  harness.press({esc});
  EXPECT_EQ(harness.hub_cancels, 1);
}

TEST(Browser, ListsPicksAndDownloadsThroughTheHub) {
  // Two repos answered give a count status; the selection stops at the first and last rows: Up at
  // 0 stays 0, and three Downs stop at 1.
  Harness harness;
  harness.press({ctrl_key(U'o')});
  harness.app.events.send(event::Repos{{HfModel{.id = "a/one"}, HfModel{.id = "b/two"}}, harness.last_call});
  harness.app.drain_events();
  EXPECT_EQ(harness.app.browser.status, "2 repo; chọn repo để xem bundle.");
  harness.press({up});
  EXPECT_EQ(harness.app.browser_selection, 0u);
  harness.press({down, down, down});
  EXPECT_EQ(harness.app.browser_selection, 1u);
  // Enter lists the selected repo's files, here "b/two".
  harness.press({key(KeyCode::enter)});
  EXPECT_EQ(harness.app.browser.status, "Đang xem file của b/two…");
  EXPECT_EQ(std::get<hub_operation::ListFiles>(harness.hub_calls.back()).repo, "b/two");

  // A file answer resets the selection to 0, and Enter then downloads that file from the chosen
  // repo.
  harness.app.events.send(event::RepoFiles{{HfFile{.path = "m.obnd", .size = 5}}, harness.last_call});
  harness.app.drain_events();
  EXPECT_EQ(harness.app.browser.status, "1 bundle.");
  EXPECT_EQ(harness.app.browser_selection, 0u);
  harness.press({key(KeyCode::enter)});
  const auto& download = std::get<hub_operation::Download>(harness.hub_calls.back());
  EXPECT_EQ(download.repo, "b/two");
  EXPECT_EQ(download.path, "m.obnd");

  // A stored bundle goes to the local worker in Local mode, and is only kept in Remote mode.
  harness.app.events.send(event::Downloaded{"models/m.obnd", harness.last_call});
  harness.app.drain_events();
  EXPECT_EQ(harness.app.browser.status, "Đã tải models/m.obnd");
  EXPECT_EQ(harness.app.log.back(), "model: đã tải models/m.obnd");
  auto request = harness.requests.receiver.try_receive();
  ASSERT_TRUE(request);
  EXPECT_EQ(std::get<request::LoadBundle>(*request).path, Path("models/m.obnd"));
  harness.app.mode = TuiMode::remote;
  harness.app.events.send(event::Downloaded{"models/m.obnd", harness.last_call});
  harness.app.drain_events();
  EXPECT_FALSE(harness.requests.receiver.try_receive());

  // Typing empties both lists; Enter then searches again.
  harness.type(U"x");
  EXPECT_TRUE(harness.app.browser.repos.empty());
  EXPECT_TRUE(harness.app.browser.files.empty());
  EXPECT_EQ(harness.app.browser.status, "Enter: tìm");
  harness.press({key(KeyCode::backspace), key(KeyCode::enter)});
  EXPECT_EQ(std::get<hub_operation::Search>(harness.hub_calls.back()).query, "orvane");

  // A hub failure ends the call, and the error shows both in the browser's status and on the app's
  // error line.
  harness.app.events.send(event::HubFailed{"http status: 503", harness.last_call});
  harness.app.drain_events();
  EXPECT_FALSE(harness.app.browser.busy);
  EXPECT_EQ(harness.app.browser.status, "Lỗi: http status: 503");
  EXPECT_EQ(harness.app.last_error, "http status: 503");
}

TEST(BrowserState, OperationsAndTheirRefusals) {
  // `ModelBrowser` is tested on its own here, without the app or any effects.
  ModelBrowser browser;
  // A blank query is refused, setting both the status and the error.
  EXPECT_FALSE(browser.begin_search(" \t "));
  EXPECT_EQ(browser.status, "Nhập từ khóa");
  EXPECT_EQ(browser.last_error, "Nhập từ khóa");
  // With no repository chosen a download is refused and the status is left as it was.
  EXPECT_FALSE(browser.begin_download("m.oac"));  // no repository chosen
  EXPECT_EQ(browser.status, "Nhập từ khóa");
  // A search trims its query and clears the error.
  EXPECT_TRUE(browser.begin_search("  voice "));
  EXPECT_EQ(browser.query, "voice");
  EXPECT_FALSE(browser.last_error);
  // A copy taken while the search runs lets the test show that refused calls change neither the
  // query nor the status.
  const ModelBrowser running = browser;
  EXPECT_FALSE(browser.begin_search("other"));
  EXPECT_FALSE(browser.begin_list_files("a/b"));
  EXPECT_EQ(browser.query, running.query);
  EXPECT_EQ(browser.status, running.status);
  // An error ends the running call, so the file list can be set afterwards.
  browser.set_error("mất mạng");
  EXPECT_FALSE(browser.busy);
  // An empty file list gets its own message. Three files give "3 bundle.": `set_files` counts the
  // files it is given without looking at their names.
  browser.set_files("a/b", {});
  EXPECT_EQ(browser.status, "Repo này chưa có .oac/.obnd (raw ONNX không dùng để tải).");
  browser.set_files("a/b", {HfFile{.path = "1"}, HfFile{.path = "2"}, HfFile{.path = "3"}});
  EXPECT_EQ(browser.status, "3 bundle.");
}

}  // namespace
}  // namespace orvane::tui
