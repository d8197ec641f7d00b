#pragma once
// The terminal UI's state and everything the UI thread does to it: its start options, the
// keys of the main screen, the settings popup, the help overlay and the model browser, the
// events from the worker threads, the start of a synthesis job and the files of a finished
// one. Key and event handling only change the state; what reaches outside (files, threads)
// goes through `TuiEffects`, so tests can drive it.

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "adapters/inbound/tui/browser.hpp"
#include "adapters/inbound/tui/channel.hpp"
#include "adapters/inbound/tui/grid.hpp"
#include "adapters/inbound/tui/keys.hpp"
#include "adapters/inbound/tui/messages.hpp"
#include "adapters/inbound/tui/widgets.hpp"
#include "core/common/error.hpp"
#include "core/common/files.hpp"
#include "core/domain/text/frontend.hpp"

namespace orvane::tui {

using Path = std::filesystem::path;

// The start options, in the order of the `tui` command's options.
struct TuiArgs {
  Path acoustic;
  Path vocoder;
  std::string text;
  std::optional<Path> oac;
  std::optional<Path> obnd;
  std::optional<std::string> server;
  std::optional<std::string> token;
  Path model_dir = "models";
  Path output = "out-tui.wav";
  float speed = 1.0f;
  float alpha = 1.5f;
  std::size_t max_chars = 300;
  bool fixed_pauses = false;
  bool peak_normalize = false;
  std::string dialect = "north";
  bool resolve_oov = true;
  std::optional<Path> dictionary;
  std::optional<Path> srt;
  std::optional<Path> vtt;

  // The options of a start without a subcommand.
  static TuiArgs defaults();
};

// "models/{name}" when anything is there, else "artifacts/onnx/n0_q/{name}".
Path default_model_path(std::string_view name);
// The text of the first preset flagged as default for the client kind; empty without one.
std::string tui_preset_text(std::string_view kind);

// The rules of a `--dictionary` file as a map; empty when the file cannot be read.
text::TextMap read_dictionary(const std::optional<Path>& path);

enum class TuiMode : std::uint8_t { local, remote };
std::string_view mode_name(TuiMode mode);  // "Local" or "Remote"

// What the UI thread's handling reaches outside the state through.
struct TuiEffects {
  // Writes a finished job's files as one set, all new or all old; the error names the
  // file that failed ("ghi {path}: {the operating system's text}").
  std::function<Result<void>(std::span<const FileOutput>)> write_files;
  // Runs a remote job on threads of its own; its one event (`Done` or `Failed`) arrives in
  // the inbox.
  std::function<void(RemoteJob)> start_remote_job;
  // Runs one hub operation on a thread of its own; its one event (`Repos`, `RepoFiles`,
  // `Downloaded` or `HubFailed`, carrying `call`) arrives in the inbox.
  std::function<void(HubOperation, std::uint64_t call)> start_hub_operation;
  // Asks the hub operation last started to stop at once: no failure of it arrives any more
  // (what it achieved before the stop still does). Nothing happens when it has ended.
  std::function<void()> cancel_hub_operation;
};

// The log keeps the newest lines only.
inline constexpr std::size_t log_capacity = 80;

struct TuiApp {
  Receiver<TuiEvent> inbox;
  Sender<TuiEvent> events;
  std::optional<Sender<WorkerRequest>> worker;  // present when the local worker runs
  std::string text;
  Path output;
  std::string dialect;
  std::string status = "Sẵn sàng";
  std::deque<std::string> log;  // oldest first
  ModelBrowser browser;
  // The browser's last hub call: only its answer, while the browser still waits for it,
  // changes the browser.
  std::uint64_t browser_call = 0;
  std::size_t browser_selection = 0;
  bool browser_open = false;
  Path model_dir;
  std::optional<std::string> server;
  std::optional<std::string> token;
  std::optional<Path> srt;
  std::optional<Path> vtt;
  std::optional<std::string> last_error;
  text::TextMap dictionary;
  std::size_t max_chars = 300;
  float speed = 1.0f;
  float alpha = 1.5f;
  TuiMode mode = TuiMode::local;
  bool fixed_pauses = false;
  bool peak_normalize = false;
  bool resolve_oov = true;
  bool settings_open = false;
  bool help_open = false;
  // The help's first row shown; drawing keeps it within the rows there are, and notes the
  // furthest it can go and a page of rows for the keys.
  std::size_t help_scroll = 0;
  mutable std::size_t help_scroll_end = 0;
  mutable std::size_t help_page = 1;

  bool busy = false;
  bool should_quit = false;
  TuiEffects effects;
  // The text pane's rows as last drawn: drawing keeps them in step with `text` and lays out
  // only what changed, so a long text costs no more to draw than a short one.
  mutable TextRows text_rows;

  // The state at start-up, over the event channel's two ends.
  static TuiApp create(const TuiArgs& args, Channel<TuiEvent> channel, std::optional<Sender<WorkerRequest>> worker,
                       text::TextMap dictionary, TuiEffects effects);

  // The whole application on the terminal; returns when the user quits, or the terminal's
  // error. The terminal is restored either way.
  static Result<void> run(TuiArgs args);

  // Appends a log line, dropping the oldest beyond the capacity.
  void append_log(std::string line);
  // A key or a piece of pasted text from the terminal.
  void handle_input(const InputEvent& input);
  // A key press (repeats and releases are ignored).
  void handle_key(const KeyEvent& key);
  // Pasted text: inserted into the text on the main screen (line breaks as line feeds, tabs
  // kept, other control characters dropped) and into the browser's query (line breaks and tabs
  // as blanks); the settings popup and the help overlay take none.
  void handle_paste(std::string_view pasted);
  // An event from a worker thread.
  void handle_event(TuiEvent event);
  // Takes every waiting event from the inbox, in arrival order.
  void drain_events();
  void start_job();
  void start_search();
  // Draws one frame of the whole screen.
  void draw(Buffer& frame) const;

 private:
  void help_key(const KeyEvent& key);
  void browser_key(const KeyEvent& key);
  void settings_key(const KeyEvent& key);
  void main_key(const KeyEvent& key);
  // Gives up on the hub call the browser waits for, if any: it reports no failure any more and
  // the next call may start at once.
  void stop_browser_call();
  // After the query changed: no hub call waited for, no lists, no selection, "Enter: tìm".
  void reset_browser_lists();
  void start_list_files();
  void start_download();
  void start_browser_call(HubOperation operation);
  // Whether a hub answer is the one the browser waits for.
  bool awaited(std::uint64_t call) const { return browser.busy && call == browser_call; }
  void finish_job(JobResult result);
  // A job that ended in an error: "Lỗi" in the status, the error line and the log.
  void fail_job(std::string error);
};

}  // namespace orvane::tui
