/*
 * Runs a terminal front end for synthesis and for browsing and downloading model bundles from a
 * hub. Key presses and pastes edit app state through one of four modes, checked in order: help,
 * browser, settings popup, main editor. A job runs either locally, sent as options to a worker
 * channel, or remotely through the effects object. Hub calls go through the same effects and carry
 * a rising call number. Results come back as events drained from the inbox, and stale hub events
 * are dropped by that number.
 */
#include "adapters/inbound/tui/app.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "core/application/engine/options.hpp"
#include "core/common/files.hpp"
#include "core/common/unicode.hpp"
#include "core/domain/text/clean.hpp"
#include "core/domain/text/karaoke.hpp"
#include "core/domain/text/lexicon.hpp"

namespace orvane::tui {

namespace {

// Each press of an adjust key moves speed or alpha by 0.05; max_chars moves by 50 and is kept
// between 50 and 5000.
constexpr float speed_step = 0.05f;
constexpr float alpha_step = 0.05f;
constexpr std::size_t chars_step = 50;
constexpr std::size_t min_chars = 50;
constexpr std::size_t max_chars_bound = 5000;

// A view of the string's own bytes, valid only while the string lives.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Paths may hold bytes that are not UTF-8; they are repaired for display only, while the path
// itself stays as it is.
std::string shown(const Path& path) { return unicode::repair_utf8(path.native()); }

bool is_char(const KeyEvent& key, char32_t character) {
  return key.code == KeyCode::character && key.character == character;
}

// The last Unicode scalar value of the text, gone.
void remove_last_character(std::string& text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  // Continuation bytes (10xxxxxx) go first, then the lead byte: "ệ" is E1 BB 87, so 87 and BB are
  // popped in the loop and E1 here.
  if (!text.empty()) text.pop_back();
}

// Cycles north, central, south and back; any other value starts again at north.
std::string next_dialect(std::string_view dialect) {
  if (dialect == "north") return "central";
  if (dialect == "central") return "south";
  return "north";
}

}  // namespace

TuiArgs TuiArgs::defaults() {
  TuiArgs args;
  args.acoustic = default_model_path("acoustic.onnx");
  args.vocoder = default_model_path("vocoder.onnx");
  args.text = tui_preset_text("tui");
  return args;
}

// A failed status check leaves ec set and counts as missing, so the artifacts path is used.
Path default_model_path(std::string_view name) {
  Path local = Path("models") / name;
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::status(local, ec))) return local;
  return Path("artifacts/onnx/n0_q") / name;
}

// The first preset marked default is used; if none is marked, the text is empty.
std::string tui_preset_text(std::string_view kind) {
  for (const text::SamplePreset& preset : text::sample_presets(kind)) {
    if (preset.is_default) return preset.text;
  }
  return {};
}

// A missing path, a failed read or text that is not UTF-8 all give an empty dictionary without any
// message.
text::TextMap read_dictionary(const std::optional<Path>& path) {
  if (!path) return {};
  auto bytes = read_file_content(*path);
  if (!bytes) return {};
  std::string_view content(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!unicode::is_valid_utf8(content)) return {};
  return text::lexicon_to_map(text::parse_lexicon(content));
}

std::string_view mode_name(TuiMode mode) { return mode == TuiMode::local ? "Local" : "Remote"; }

TuiApp TuiApp::create(const TuiArgs& args, Channel<TuiEvent> channel, std::optional<Sender<WorkerRequest>> worker,
                      text::TextMap dictionary, TuiEffects effects) {
  // Remote mode is chosen exactly when a server was given.
  TuiApp app{
      .inbox = std::move(channel.receiver),
      .events = std::move(channel.sender),
      .worker = std::move(worker),
      .text = args.text,
      .output = args.output,
      .dialect = args.dialect,
      .model_dir = args.model_dir,
      .server = args.server,
      .token = args.token,
      .srt = args.srt,
      .vtt = args.vtt,
      .dictionary = std::move(dictionary),
      .max_chars = args.max_chars,
      .speed = args.speed,
      .alpha = args.alpha,
      .mode = args.server ? TuiMode::remote : TuiMode::local,
      .fixed_pauses = args.fixed_pauses,
      .peak_normalize = args.peak_normalize,
      .resolve_oov = args.resolve_oov,
      .effects = std::move(effects),
  };
  app.browser.status = "Enter: tìm · chọn repo: Enter · chọn file: Enter";
  return app;
}

void TuiApp::append_log(std::string line) {
  // The log is bounded: at capacity, the oldest line goes before a new one is added.
  if (log.size() >= log_capacity) log.pop_front();
  log.push_back(std::move(line));
}

void TuiApp::handle_input(const InputEvent& input) {
  if (const auto* key = std::get_if<KeyEvent>(&input)) return handle_key(*key);
  handle_paste(std::get<Paste>(input).text);
}

void TuiApp::handle_paste(std::string_view pasted) {
  if (help_open || settings_open) return;
  std::string& target = browser_open ? browser.query : text;
  // Pasted text goes to the browser query while the browser is open, otherwise to the main text.
  for (std::size_t pos = 0; pos < pasted.size();) {
    const std::size_t start = pos;
    const char32_t cp = unicode::next_code_point(pasted, pos);
    // Bytes that are not UTF-8 are dropped, as they are when typed.
    if (cp == U'\uFFFD' && pasted.substr(start, pos - start) != "\uFFFD") continue;
    // The CR is skipped here and the LF after it adds the single break.
    if (cp == U'\r' && pos < pasted.size() && pasted[pos] == '\n') continue;  // CR LF is one break
    const bool line_break = cp == U'\r' || cp == U'\n';
    // The query is one line, so breaks and tabs become blanks; in the main text other control
    // characters are dropped, tabs kept.
    if (browser_open && (line_break || cp == U'\t')) {
      target += ' ';
    } else if (line_break) {
      target += '\n';
    } else if (cp == U'\t' || !unicode::is_control(cp)) {
      unicode::append_utf8(target, cp);
    }
  }
  // A changed query makes the lists and any running hub call stale.
  if (browser_open) reset_browser_lists();
}

void TuiApp::handle_key(const KeyEvent& key) {
  // Only presses count; the first open mode takes the key, so help also shadows an open browser or
  // settings popup.
  if (key.kind != KeyKind::press) return;
  if (help_open) return help_key(key);
  if (browser_open) return browser_key(key);
  if (settings_open) return settings_key(key);
  main_key(key);
}

void TuiApp::help_key(const KeyEvent& key) {
  if (key.code == KeyCode::esc || (key.code == KeyCode::function && key.function_number == 1) || is_char(key, U'?')) {
    help_open = false;
    help_scroll = 0;
    return;
  }
  // A help longer than the screen scrolls.
  switch (key.code) {
    // Subtracting at most the current value keeps the unsigned scroll from wrapping below zero;
    // the down keys stop at help_scroll_end.
    case KeyCode::up: help_scroll -= std::min<std::size_t>(help_scroll, 1); break;
    case KeyCode::down: help_scroll = std::min(help_scroll + 1, help_scroll_end); break;
    case KeyCode::page_up: help_scroll -= std::min(help_scroll, help_page); break;
    case KeyCode::page_down: help_scroll = std::min(help_scroll + help_page, help_scroll_end); break;
    default: break;
  }
}

void TuiApp::settings_key(const KeyEvent& key) {
  switch (key.code) {
    case KeyCode::esc: settings_open = false; return;
    case KeyCode::up: speed = std::min(speed + speed_step, 2.0f); return;
    case KeyCode::down: speed = std::max(speed - speed_step, 0.5f); return;
    // The popup's hint names "?/F1" for the help: both open it over the popup.
    case KeyCode::function: help_open = help_open || key.function_number == 1; return;
    case KeyCode::character: break;
    default: return;
  }
  switch (key.character) {
    case U'a': alpha = std::min(alpha + alpha_step, 3.0f); break;
    case U'A': alpha = std::max(alpha - alpha_step, 0.5f); break;
    case U'm': max_chars = std::min(max_chars + chars_step, max_chars_bound); break;
    // Subtracting at most max_chars avoids unsigned wrap before the floor: 75 becomes 25, then 50.
    case U'M': max_chars = std::max(max_chars - std::min(max_chars, chars_step), min_chars); break;
    case U'f': fixed_pauses = !fixed_pauses; break;
    case U'o': resolve_oov = !resolve_oov; break;
    case U'd': dialect = next_dialect(dialect); break;
    case U'?': help_open = true; break;
    // Ctrl+P closes the popup that Ctrl+P opens from the main screen; plain p toggles peak
    // normalization.
    case U'p':
      if (key.ctrl) {
        settings_open = false;
      } else {
        peak_normalize = !peak_normalize;
      }
      break;
    // Ctrl+S closes the popup before the job starts, so the main screen shows its status.
    case U's':
      if (key.ctrl) {
        settings_open = false;
        start_job();
      }
      break;
    default: break;
  }
}

void TuiApp::main_key(const KeyEvent& key) {
  switch (key.code) {
    case KeyCode::esc: should_quit = true; return;
    // Ctrl+Enter synthesizes; plain Enter adds a line break.
    case KeyCode::enter:
      if (key.ctrl) {
        start_job();
      } else {
        text += '\n';
      }
      return;
    case KeyCode::backspace: remove_last_character(text); return;
    // Del clears the whole text, not one character.
    case KeyCode::del: text.clear(); return;
    case KeyCode::up: speed = std::min(speed + speed_step, 2.0f); return;
    case KeyCode::down: speed = std::max(speed - speed_step, 0.5f); return;
    case KeyCode::tab:
      mode = mode == TuiMode::local ? TuiMode::remote : TuiMode::local;
      status = fmt::format("Chế độ: {}", mode_name(mode));
      return;
    case KeyCode::function:
      if (key.function_number == 5) start_job();
      if (key.function_number == 1) help_open = true;
      return;
    case KeyCode::character: break;
    default: return;
  }
  // Characters without Ctrl are typed into the text; with Ctrl they are commands, and unknown ones
  // do nothing.
  if (!key.ctrl) {
    unicode::append_utf8(text, key.character);
    return;
  }
  switch (key.character) {
    case U'q': should_quit = true; break;
    case U'g':
    case U'r':
    case U's': start_job(); break;
    case U'l': log.clear(); break;
    // Opening the browser starts a search at once with the current query.
    case U'o':
      browser_open = true;
      start_search();
      break;
    case U'p': settings_open = true; break;
    default: break;
  }
}

void TuiApp::browser_key(const KeyEvent& key) {
  if (key.code == KeyCode::esc || (key.ctrl && is_char(key, U'o'))) {
    // Esc also gives up on what the browser waits for, so the next search can start at once;
    // Ctrl+O leaves it running behind.
    if (key.code == KeyCode::esc) stop_browser_call();
    browser_open = false;
    return;
  }
  // The query can be edited at any time, a hub call running or not.
  switch (key.code) {
    // Editing the query stays possible while a hub call runs; each edit clears the lists and stops
    // that call.
    case KeyCode::backspace:
      remove_last_character(browser.query);
      reset_browser_lists();
      return;
    case KeyCode::character:
      if (key.ctrl) return;
      unicode::append_utf8(browser.query, key.character);
      reset_browser_lists();
      return;
    default: break;
  }
  // Choosing and moving need a finished call, since the lists may change under them.
  if (browser.busy) return;
  auto list_size = [&] { return browser.files.empty() ? browser.repos.size() : browser.files.size(); };
  switch (key.code) {
    // No lists at all means search; repos without files lists the selected repo's files; files
    // without repos searches again; with both, the selected file is downloaded.
    case KeyCode::enter:
      if (browser.files.empty()) {
        if (browser.repos.empty()) {
          start_search();
        } else {
          start_list_files();
        }
      } else if (browser.repos.empty()) {
        start_search();
      } else {
        start_download();
      }
      return;
    case KeyCode::up:
      if (browser_selection > 0 && list_size() > 0) --browser_selection;
      return;
    case KeyCode::down:
      // The selection stays inside whichever list is shown: files when there are any, else repos.
      if (list_size() > 0) browser_selection = std::min(browser_selection + 1, list_size() - 1);
      return;
    default: return;
  }
}

void TuiApp::stop_browser_call() {
  if (!browser.busy) return;
  // Cancels only a call that is running, so calling this when idle does nothing.
  effects.cancel_hub_operation();
  browser.busy = false;
}

void TuiApp::reset_browser_lists() {
  // What the browser waits for would answer a query that is no longer there.
  stop_browser_call();
  browser.repos.clear();
  browser.files.clear();
  browser.selected_repo.reset();
  browser_selection = 0;
  browser.status = "Enter: tìm";
}

void TuiApp::start_search() {
  std::string_view trimmed = text::strip_whitespace(browser.query);
  // A blank query searches for "orvane".
  std::string query = trimmed.empty() ? std::string("orvane") : std::string(trimmed);
  if (!browser.begin_search(query)) {
    // The browser's own error is shown on the main error line too.
    last_error = browser.last_error;
    return;
  }
  start_browser_call(hub_operation::Search{browser.query});
}

void TuiApp::start_list_files() {
  // The selection must point into the repo list; otherwise nothing starts.
  if (browser_selection >= browser.repos.size()) return;
  std::string repo = browser.repos[browser_selection].id;
  if (!browser.begin_list_files(repo)) return;
  start_browser_call(hub_operation::ListFiles{std::move(repo)});
}

void TuiApp::start_download() {
  if (!browser.selected_repo || browser_selection >= browser.files.size()) return;
  std::string path = browser.files[browser_selection].path;
  if (!browser.begin_download(path)) return;
  start_browser_call(hub_operation::Download{*browser.selected_repo, std::move(path)});
}

void TuiApp::start_browser_call(HubOperation operation) {
  // Each call gets a new number, which its events carry back, so results of an abandoned call can
  // be recognized and dropped.
  effects.start_hub_operation(std::move(operation), ++browser_call);
}

void TuiApp::start_job() {
  // Only one job at a time: busy stays set until finish_job or fail_job clears it.
  if (busy) return;
  const std::string_view trimmed = text::strip_whitespace(text);
  if (trimmed.empty()) {
    last_error = "Chưa có text";
    return;
  }
  // Busy is set before the mode checks, so each early failure below must clear it again.
  busy = true;
  last_error.reset();
  status = "Đang tổng hợp…";
  if (mode == TuiMode::local) {
    if (!worker) {
      busy = false;
      last_error = "Local worker chưa sẵn sàng";
      return;
    }
    // A dialect the front end does not know reads as north, without a word.
    text::Dialect parsed = text::parse_dialect(dialect).value_or(text::Dialect::north);
    text::TextFrontend frontend = text::TextFrontend::create(parsed, dictionary);
    frontend.resolve_oov = resolve_oov;
    engine::SynthOptions options = engine::SynthOptions::defaults();
    // Only local jobs clamp max_chars to 50 to 5000 here; the remote job sends it as it stands.
    options.max_chars = std::clamp(max_chars, min_chars, max_chars_bound);
    options.frontend = std::move(frontend);
    options.speed = speed;
    options.alpha = alpha;
    // The gate changes only with fixed pauses; otherwise the default from SynthOptions::defaults
    // stays.
    if (fixed_pauses) options.gate = engine::fixed_pauses_gate;
    options.fixed_pauses = fixed_pauses;
    options.peak_normalize = peak_normalize;
    // A failed send means the worker has stopped; the job never started, so busy is cleared.
    if (!worker->send(request::Synthesize{std::string(trimmed), std::move(options)})) {
      busy = false;
      last_error = "Local worker đã dừng";
    }
    return;
  }
  if (!server) {
    busy = false;
    last_error = "Chưa có --server";
    return;
  }
  // An empty dictionary is sent as absent, not as an empty map.
  effects.start_remote_job(RemoteJob{
      .server = *server,
      .text = std::string(trimmed),
      .dialect = dialect,
      .token = token,
      .max_chars = max_chars,
      .dictionary = dictionary.empty() ? std::nullopt : std::optional<text::TextMap>(dictionary),
      .speed = speed,
      .alpha = alpha,
      .fixed_pauses = fixed_pauses,
      .peak_normalize = peak_normalize,
      .resolve_oov = resolve_oov,
  });
}

// Handles every queued event without blocking and stops when the inbox is empty.
void TuiApp::drain_events() {
  while (auto event = inbox.try_receive()) handle_event(std::move(*event));
}

void TuiApp::handle_event(TuiEvent event) {
  std::visit(
      [this](auto&& message) {
        using T = std::decay_t<decltype(message)>;
        if constexpr (std::is_same_v<T, event::Status>) {
          status = std::move(message.text);
        } else if constexpr (std::is_same_v<T, event::Ready>) {
          // Ready both shows its text in the status line and keeps it in the log.
          status = message.text;
          append_log(std::move(message.text));
        } else if constexpr (std::is_same_v<T, event::Done>) {
          finish_job(std::move(message.result));
        } else if constexpr (std::is_same_v<T, event::Failed>) {
          fail_job(std::move(message.text));
        } else if constexpr (std::is_same_v<T, event::Repos>) {
          // Hits or files for a query or repository the user has left since would fill the
          // lists under another query, and end the wait of a newer call.
          if (!awaited(message.call)) return;
          browser.set_repos(std::move(message.hits));
          browser_selection = 0;
        } else if constexpr (std::is_same_v<T, event::RepoFiles>) {
          if (!awaited(message.call)) return;
          // The files are stored under the repo that was selected when the listing began.
          browser.set_files(browser.selected_repo.value_or(""), std::move(message.files));
          browser_selection = 0;
        } else if constexpr (std::is_same_v<T, event::Downloaded>) {
          // A bundle stored before the user gave up on it is still there and still taken.
          if (awaited(message.call)) browser.finish_download(shown(message.path));
          // Logged and sent to the worker even when the call is no longer awaited.
          append_log(fmt::format("model: đã tải {}", shown(message.path)));
          // A downloaded bundle replaces the local model; a failed send is of no concern.
          if (mode == TuiMode::local && worker) (void)worker->send(request::LoadBundle{std::move(message.path)});
        } else {
          // The remaining case is a hub failure, shown both in the browser and on the error line.
          if (!awaited(message.call)) return;
          browser.set_error(message.text);
          last_error = std::move(message.text);
        }
      },
      std::move(event));
}

void TuiApp::fail_job(std::string error) {
  busy = false;
  status = "Lỗi";
  append_log(fmt::format("Lỗi: {}", error));
  last_error = std::move(error);
}

void TuiApp::finish_job(JobResult result) {
  busy = false;
  // The subtitles go with the WAV as one set, when the result has the timings they need.
  struct Subtitle {
    const std::optional<Path>& path;
    std::string_view kind;
    std::string (*render)(const text::KaraokeDocument&);
    std::string content = {};
  };
  // The VTT file gets the karaoke rendering, not the plain VTT.
  Subtitle subtitles[] = {{srt, "SRT", text::render_srt}, {vtt, "VTT", text::render_vtt_karaoke}};
  // The WAV is always written; subtitle files join it only when both their path and the timings
  // exist.
  std::vector<FileOutput> outputs{{output, result.wav}};
  for (Subtitle& subtitle : subtitles) {
    if (!subtitle.path || !result.karaoke) continue;
    subtitle.content = subtitle.render(*result.karaoke);
    outputs.push_back({*subtitle.path, bytes_of(subtitle.content)});
  }
  // The error names the file that failed; it shows once, on the error line, not in the log too.
  if (auto written = effects.write_files(outputs); !written) {
    status = "Lỗi";
    last_error = written.error().text();
    return;
  }
  status = fmt::format("Xong · {} ms · {}", result.elapsed_ms, shown(output));
  append_log(fmt::format("{}: đã ghi {} ({} B)", result.remote ? "remote" : "local", shown(output), result.wav.size()));
  // With both subtitle paths set and no timings, the VTT message replaces the SRT one on the error
  // line.
  for (const Subtitle& subtitle : subtitles) {
    if (!subtitle.path) continue;
    if (result.karaoke) {
      append_log(fmt::format("đã ghi {}", shown(*subtitle.path)));
    } else {
      last_error = fmt::format("Model không có timing để ghi {}", subtitle.kind);
    }
  }
}

}  // namespace orvane::tui
