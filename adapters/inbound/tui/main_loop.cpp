// The terminal UI's run: the local worker, the terminal set up and put back, and the main
// loop (drain events, draw, wait up to 100 ms for a key, dispatch).

#include <exception>
#include <memory>
#include <stop_token>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "adapters/inbound/tui/app.hpp"
#include "adapters/inbound/tui/jobs.hpp"
#include "adapters/inbound/tui/task_threads.hpp"
#include "adapters/inbound/tui/terminal.hpp"
#include "core/common/files.hpp"

namespace orvane::tui {

namespace {

constexpr std::chrono::milliseconds input_wait{100};
constexpr int input_batch = 512;

// Files are written whole; remote jobs and hub calls run on threads of `tasks`, which stops
// and waits for them when the application ends. The last hub call may also be stopped alone.
TuiEffects production_effects(const Sender<TuiEvent>& events, TaskThreads& tasks, const Path& model_dir) {
  auto hub_stop = std::make_shared<std::stop_source>(std::nostopstate);
  return TuiEffects{
      .write_files = [](std::span<const FileOutput> outputs) { return write_files_replacing(outputs); },
      .start_remote_job =
          [events, &tasks](RemoteJob job) {
            Channel<TuiEvent> channel = make_channel<TuiEvent>();
            tasks.start([job_events = std::move(channel.receiver), events](std::stop_token) mutable {
              forward_events_main(std::move(job_events), events);
            });
            tasks.start([job_events = std::move(channel.sender), job = std::move(job)](std::stop_token stop) mutable {
              remote_job_main(RemoteJobStart{std::move(job_events), std::move(job), std::move(stop)});
            });
          },
      .start_hub_operation =
          [events, &tasks, model_dir, hub_stop](HubOperation operation, std::uint64_t call) {
            *hub_stop = tasks.start([events, model_dir, call, operation = std::move(operation)](std::stop_token stop) mutable {
              hub::ModelHub hub{model_dir};
              hub.site.stop = std::move(stop);
              hub_operation_main(events, std::move(hub), std::move(operation), call);
            });
          },
      .cancel_hub_operation = [hub_stop] { hub_stop->request_stop(); },
  };
}

Result<void> main_loop(TuiApp& app, Terminal& terminal) {
  for (;;) {
    app.drain_events();
    if (auto drawn = terminal.draw([&app](Buffer& frame) { app.draw(frame); }); !drawn) return drawn;
    // Input that has already arrived (fast typing, a paste in several pieces) is handled
    // before the next drawing; a frame still follows every few hundred keys.
    std::chrono::milliseconds wait = input_wait;
    for (int handled = 0; handled < input_batch; ++handled) {
      auto input = terminal.next_input(wait);
      if (!input) return std::unexpected(std::move(input.error()));
      if (!*input) break;
      app.handle_input(**input);
      if (app.should_quit) return {};
      wait = std::chrono::milliseconds(0);
    }
  }
}

// The terminal taken over, the loop run, and the terminal put back whatever the outcome.
Result<void> run_on_terminal(TuiApp& app) {
  if (auto raw = enable_raw_mode(); !raw) return std::unexpected(std::move(raw.error()).with_context("enable raw mode"));
  if (auto alternate = enter_alternate_screen(); !alternate) {
    (void)disable_raw_mode();
    return std::unexpected(std::move(alternate.error()).with_context("enter alternate screen"));
  }
  Result<void> outcome;
  {
    auto terminal = Terminal::open();
    if (!terminal) {
      outcome = std::unexpected(std::move(terminal.error()).with_context("terminal"));
    } else {
      try {
        outcome = main_loop(app, *terminal);
      } catch (const std::exception& error) {
        outcome = fail(error.what());
      }
    }
  }
  // Each step runs even when the one before failed.
  (void)disable_input_modes();
  (void)disable_raw_mode();
  (void)leave_alternate_screen();
  (void)show_cursor();
  return outcome;
}

}  // namespace

Result<void> TuiApp::run(TuiArgs args) {
  Channel<TuiEvent> channel = make_channel<TuiEvent>();
  // Declared before the application, so the worker is stopped and waited for only after the
  // application (and with it the request channel's sender) is gone: a synthesis in hand ends
  // before its next chunk, and the closed channel ends the worker.
  std::jthread worker_thread;
  std::optional<Sender<WorkerRequest>> worker;
  if (!args.server) {
    Channel<WorkerRequest> requests = make_channel<WorkerRequest>();
    LocalWorkerStart start{channel.sender, std::move(requests.receiver), args.vocoder, args.acoustic, args.oac,
                           args.obnd};
    try {
      worker_thread = std::jthread(
          [](std::stop_token stop, LocalWorkerStart start) {
            start.stop = std::move(stop);
            local_worker_main(std::move(start));
          },
          std::move(start));
    } catch (const std::system_error& error) {
      return std::unexpected(Error{error.what(), {}}.with_context("start local worker"));
    }
    worker = std::move(requests.sender);
  }
  // Declared before the application, so its threads are stopped and waited for after the
  // application (and with it the inbox) is gone.
  TaskThreads tasks;
  text::TextMap dictionary = read_dictionary(args.dictionary);
  TuiEffects effects = production_effects(channel.sender, tasks, args.model_dir);
  TuiApp app = TuiApp::create(args, std::move(channel), std::move(worker), std::move(dictionary), std::move(effects));
  return run_on_terminal(app);
}

}  // namespace orvane::tui
