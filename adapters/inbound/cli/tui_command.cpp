/*
 * Copies the parsed `tui` command's options into the terminal UI's own argument record, field by
 * field, and starts the UI with it; a start without options hands the UI its defaults instead.
 */
#include "adapters/inbound/cli/tui_command.hpp"

#include "adapters/inbound/tui/app.hpp"

namespace orvane::cli {

Result<void> run_tui(const TuiCliArgs& args) {
  // The designated initializers follow TuiArgs' member order; max_chars is the one field cast
  // explicitly, to std::size_t.
  return tui::TuiApp::run(tui::TuiArgs{
      .acoustic = args.acoustic,
      .vocoder = args.vocoder,
      .text = args.text,
      .oac = args.oac,
      .obnd = args.obnd,
      .server = args.server,
      .token = args.token,
      .model_dir = args.model_dir,
      .output = args.output,
      .speed = args.speed,
      .alpha = args.alpha,
      .max_chars = static_cast<std::size_t>(args.max_chars),
      .fixed_pauses = args.fixed_pauses,
      .peak_normalize = args.peak_normalize,
      .dialect = args.dialect,
      .resolve_oov = args.resolve_oov,
      .dictionary = args.dictionary,
      .srt = args.srt,
      .vtt = args.vtt,
  });
}

Result<void> run_tui_defaults() { return tui::TuiApp::run(tui::TuiArgs::defaults()); }

}  // namespace orvane::cli
