#pragma once
// The screen of the terminal UI: five panes from top to bottom (status, text, progress, log,
// footer) and, above them, the settings popup, the model browser and the help overlay.
// `TuiApp::draw` draws it; these are the pieces it is built from.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "adapters/inbound/tui/browser.hpp"

namespace orvane::tui {

// The last `count` lines of the log, newest first.
std::vector<std::string> log_view_lines(const std::deque<std::string>& log, std::size_t count);

// The footer's items laid into `rows` rows of `width` columns, whole and in their order: as
// many as fit, the least needed giving way first, the quit key always kept.
std::vector<std::string> footer_lines(int width, std::size_t rows);

// One line a repository: "> " before the highlighted one, its id and its bundle files.
std::vector<std::string> browser_repo_items(const std::vector<HfModel>& repos, std::size_t selection);
// One line a file: the marker, its path and its size in decimal megabytes.
std::vector<std::string> browser_file_items(const std::vector<HfFile>& files, std::size_t selection);

}  // namespace orvane::tui
