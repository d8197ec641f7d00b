#include "adapters/inbound/tui/screen.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "adapters/inbound/tui/app.hpp"
#include "adapters/inbound/tui/widgets.hpp"
#include "core/common/unicode.hpp"

namespace orvane::tui {

namespace {

// The footer's items in their order, each with its rank of need: when the footer's rows are
// too narrow for all of them, the least needed give way first; the quit key (0) always stays.
struct FooterItem {
  std::string_view text;
  int need;
};
constexpr std::array<FooterItem, 8> footer_items = {{
    {"Ctrl+Enter/G/R/S hoặc F5 đọc", 1},
    {"Ctrl+O model", 4},
    {"Ctrl+P cài đặt", 3},
    {"Tab local/remote", 5},
    {"↑/↓ speed", 6},
    {"Ctrl+L xoá log", 7},
    {"F1/? giải thích", 2},
    {"Ctrl+Q/Esc thoát", 0},
}};
constexpr std::string_view footer_separator = " · ";

constexpr std::array<std::string_view, 14> help_lines = {
    "Tốc độ: 1.00× bình thường; nhỏ hơn chậm hơn, lớn hơn nhanh hơn (0,5–2,0×).",
    "Alpha: 1,5 mặc định; cao hơn nét hơn nhưng dễ lộ rè/nhiễu, thấp hơn mềm hơn.",
    "Pause cố định: chèn khoảng lặng theo dấu câu thay vì để model tự đoán; mặc định tắt.",
    "Peak normalize: đưa đỉnh WAV về −3 dBFS để tránh clip; không dùng khi stream.",
    "Stream: phát ngay từng đoạn; không dùng peak; file/phụ đề có sau khi xong.",
    "Max ký tự/chunk: câu dài tự chia; nhỏ = ít RAM nhưng nhiều lần ngắt.",
    "Phương ngữ: đổi một số cách đọc; model N0 hiện là giọng Bắc.",
    "Resolve OOV: OOV là token lạ (tên riêng, viết tắt, tiếng Anh, mã sản phẩm…).",
    "  Bật để tra từ điển/đánh vần tên chữ cái (VNG → “vê en giê”); tắt để giữ fallback.",
    "Từ điển: mỗi dòng `từ = cách đọc`; áp trước normalizer/STEM.",
    "Local/Remote: Local chạy trên máy; Remote gửi văn bản tới server.",
    "RTF: thời gian xử lý / thời lượng audio; nhỏ hơn 1 là nhanh hơn thời gian thực.",
    "",
    "Esc hoặc ? để đóng",
};

std::string on_off(bool flag) { return flag ? "bật" : "tắt"; }

std::vector<Line> plain_lines(const auto& texts, Style style = {}) {
  std::vector<Line> lines;
  for (const auto& text : texts) lines.push_back(plain_line(std::string(text), style));
  return lines;
}

// A desired size reduced by a margin, never below a minimum (a subtraction stops at 0).
int popup_size(int screen, int margin, int minimum) { return std::max(std::max(0, screen - margin), minimum); }

// The footer's items laid into rows of the width, whole and in order; none when they do not fit.
std::optional<std::vector<std::string>> pack_footer(const std::vector<std::string_view>& items, int width,
                                                    std::size_t rows) {
  std::vector<std::string> packed;
  for (std::string_view item : items) {
    const int item_width = display_width(item);
    if (item_width > width) return std::nullopt;
    if (!packed.empty() && display_width(packed.back()) + display_width(footer_separator) + item_width <= width) {
      packed.back() += footer_separator;
      packed.back() += item;
    } else if (packed.size() < rows) {
      packed.emplace_back(item);
    } else {
      return std::nullopt;
    }
  }
  return packed;
}

// The list's lines from the first one that still lets the highlighted line show whole at the
// bottom of `area`: a long list scrolls to keep the highlight in sight.
std::vector<Line> visible_items(const std::vector<std::string>& items, std::size_t selection, Rect area) {
  std::size_t first = 0;
  if (selection < items.size()) {
    int rows = 0;
    for (std::size_t i = selection + 1; i-- > 0;) {
      const Line line = plain_line(items[i]);
      rows += static_cast<int>(layout_rows(std::span(&line, 1), area.width, Wrap::trim).size());
      if (rows > area.height && i < selection) break;
      first = i;
    }
  }
  return plain_lines(std::span(items).subspan(first));
}

// The panes from top to bottom, and the order in which they give way when rows run short: the
// log first, then the status, then the text down to one row of its own, then the progress and
// the footer; the text pane's last row goes last. Rows left over go to the text pane.
enum Pane : std::uint8_t { status_pane, text_pane, progress_pane, log_pane, footer_pane };
constexpr std::array<AreaRows, 5> pane_rows = {{{3, 3}, {6, 3}, {3, 3}, {8, 3}, {2, 1}}};
constexpr std::array<GiveWay, 6> pane_order = {{
    {log_pane, 0}, {status_pane, 0}, {text_pane, 3}, {progress_pane, 0}, {footer_pane, 0}, {text_pane, 0}}};

// The browser popup's areas; its hint line gives way before the lists do.
enum BrowserArea : std::uint8_t { search_area, repos_area, files_area, hint_area };
constexpr std::array<GiveWay, 7> browser_order = {{
    {hint_area, 1}, {repos_area, 3}, {files_area, 3}, {hint_area, 0}, {search_area, 0}, {repos_area, 0},
    {files_area, 0}}};

}  // namespace

std::vector<std::string> footer_lines(int width, std::size_t rows) {
  std::vector<std::string_view> items;
  for (const FooterItem& item : footer_items) items.push_back(item.text);
  for (int need = static_cast<int>(footer_items.size()) - 1;; --need) {
    if (auto packed = pack_footer(items, width, rows)) return *packed;
    if (need == 0) return {std::string(items.front())};  // the quit key alone, cut at the edge
    // The least needed item still shown gives way.
    for (const FooterItem& item : footer_items) {
      if (item.need == need) std::erase(items, item.text);
    }
  }
}

std::vector<std::string> log_view_lines(const std::deque<std::string>& log, std::size_t count) {
  std::vector<std::string> lines;
  for (auto it = log.rbegin(); it != log.rend() && lines.size() < count; ++it) lines.push_back(*it);
  return lines;
}

std::vector<std::string> browser_repo_items(const std::vector<HfModel>& repos, std::size_t selection) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < repos.size(); ++i) {
    const auto bundles = std::count_if(repos[i].siblings.begin(), repos[i].siblings.end(), [](const hub::HfSibling& file) {
      return hub::is_bundle_path(file.rfilename);
    });
    items.push_back(fmt::format("{} {}  ({} bundle)", i == selection ? ">" : " ", repos[i].id, bundles));
  }
  return items;
}

std::vector<std::string> browser_file_items(const std::vector<HfFile>& files, std::size_t selection) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < files.size(); ++i) {
    items.push_back(fmt::format("{} {}  ({:.1f} MB)", i == selection ? ">" : " ", files[i].path,
                                static_cast<double>(files[i].size) / 1'000'000.0));
  }
  return items;
}

void TuiApp::draw(Buffer& frame) const {
  const Rect screen = frame.area();
  const auto panes = stack_rows(screen, fit_rows(pane_rows, screen.height, pane_order, text_pane));

  const std::string summary =
      fmt::format(" {} · {:.2f}× · α{:.2f} · {} · {} · {} ký tự", mode_name(mode), speed, alpha,
                  fixed_pauses ? "fixed" : "model pause", dialect, unicode::char_count(text));
  const Line status_line{Span{" Orvane TUI ", Style{cyan, true}}, Span{summary, {}}};
  draw_paragraph(frame, draw_block(frame, panes[status_pane], "Trạng thái"), std::span(&status_line, 1), Wrap::none);

  // The text pane follows the end of the text, where it is edited, and says how many rows
  // are above what it shows.
  const Rect text_area = panes[text_pane];
  std::string text_title = "Văn bản";
  std::size_t first_row = 0;
  if (text_area.width > 2 && text_area.height > 2) {
    text_rows.update(text, text_area.width - 2);
    first_row = text_rows.rows.size() - std::min(text_rows.rows.size(), static_cast<std::size_t>(text_area.height - 2));
    if (first_row > 0) text_title = fmt::format("Văn bản · ↑ {} dòng phía trên", first_row);
  }
  draw_text_rows(frame, draw_block(frame, text_area, text_title), text_rows, first_row);

  const Style progress_style{last_error ? light_red : light_blue, false};
  const Line progress_line = plain_line(
      fmt::format("{}  ·  output: {}", busy ? "đang chạy…" : status, unicode::repair_utf8(output.native())),
      progress_style);
  draw_paragraph(frame, draw_block(frame, panes[progress_pane], "Tiến trình", progress_style),
                 std::span(&progress_line, 1), Wrap::none);

  std::vector<Line> log_lines;
  if (last_error) log_lines.push_back(plain_line(fmt::format("Lỗi: {}", *last_error), Style{light_red, false}));
  for (std::string& line : log_view_lines(log, 6)) log_lines.push_back(plain_line(std::move(line)));
  draw_paragraph(frame, draw_block(frame, panes[log_pane], "Log"), log_lines, Wrap::keep_indent);

  const Rect footer_area = panes[footer_pane];
  if (footer_area.height > 0) {
    const auto footer = footer_lines(footer_area.width, static_cast<std::size_t>(footer_area.height));
    draw_paragraph(frame, footer_area, plain_lines(footer, Style{dark_grey, false}), Wrap::none);
  }

  if (settings_open) {
    const Rect area = centered_rect(screen, popup_size(screen.width, 8, 44), 18);
    frame.clear(area);
    const std::string rows[] = {
        fmt::format("Tốc độ          {:.2f}×   ↑/↓", speed),
        fmt::format("Alpha mel       {:.2f}   a/A", alpha),
        fmt::format("Max ký tự/chunk {}      m/M", max_chars),
        fmt::format("Pause cố định   {}      f", on_off(fixed_pauses)),
        fmt::format("Peak normalize  {}      p", on_off(peak_normalize)),
        fmt::format("Resolve OOV ⓘ   {}      o", on_off(resolve_oov)),
        fmt::format("Phương ngữ      {}      d", dialect),
        fmt::format("Từ điển         {} quy tắc (--dictionary)", dictionary.size()),
        "",
        "Esc/Ctrl+P đóng · ?/F1 giải thích · Ctrl+S đọc",
    };
    draw_paragraph_keeping_last(frame, draw_block(frame, area, "Cài đặt âm thanh · Ctrl+P"), plain_lines(rows),
                                Wrap::trim);
  }

  if (browser_open) {
    const Rect area = centered_rect(screen, popup_size(screen.width, 8, 40), popup_size(screen.height, 6, 12));
    frame.clear(area);
    const std::array<AreaRows, 4> browser_rows = {
        {{3, 3}, {area.height * 48 / 100, 3}, {area.height * 38 / 100, 3}, {2, 1}}};
    const auto parts = stack_rows(area, fit_rows(browser_rows, area.height, browser_order, std::nullopt));
    const Line search = plain_line(fmt::format("Tìm: {}", browser.query));
    draw_paragraph(frame,
                   draw_block(frame, parts[search_area],
                              browser.busy ? "Model browser · đang chạy…" : "Model browser · Ctrl+O/Esc đóng"),
                   std::span(&search, 1), Wrap::none);
    const Rect repos = draw_block(frame, parts[repos_area], "Repo · Enter để xem file");
    const auto repo_items = browser_repo_items(browser.repos, browser_selection);
    draw_paragraph(frame, repos, visible_items(repo_items, browser_selection, repos), Wrap::trim);
    const std::string files_title =
        browser.selected_repo ? fmt::format("Bundle · {}", *browser.selected_repo) : "Bundle · chọn repo trước";
    const Rect files = draw_block(frame, parts[files_area], files_title);
    const auto file_items = browser_file_items(browser.files, browser_selection);
    draw_paragraph(frame, files, visible_items(file_items, browser_selection, files), Wrap::trim);
    const Line browser_status = plain_line(browser.status, Style{light_blue, false});
    draw_paragraph(frame, parts[hint_area], std::span(&browser_status, 1), Wrap::none);
  }

  if (help_open) {
    // Taller than asked when the help needs it, up to the whole screen; on a screen that is
    // still too low, the closing hint keeps its place at the bottom, the rows above it scroll
    // and the title says how many lie below.
    const int width = std::min(popup_size(screen.width, 6, 50), screen.width);
    const auto lines = plain_lines(help_lines);
    const int inner_width = std::max(0, width - 2);
    const std::size_t body_rows = layout_rows(std::span(lines).first(lines.size() - 1), inner_width, Wrap::trim).size();
    const std::size_t hint_rows = layout_rows(std::span(lines).last(1), inner_width, Wrap::trim).size();
    const Rect area = centered_rect(screen, width,
                                    std::max(popup_size(screen.height, 4, 16), static_cast<int>(body_rows + hint_rows) + 2));
    const auto inner_height = static_cast<std::size_t>(std::max(0, area.height - 2));
    const std::size_t shown_rows = inner_height - std::min(inner_height, hint_rows);
    help_scroll_end = body_rows - std::min(body_rows, shown_rows);
    help_page = std::max<std::size_t>(shown_rows, 1);
    const std::size_t first = std::min(help_scroll, help_scroll_end);
    const std::size_t below = help_scroll_end - first;
    const std::string title = below > 0 ? fmt::format("Giải thích cài đặt · ? · ↓ {} dòng", below) : "Giải thích cài đặt · ?";
    frame.clear(area);
    draw_paragraph_keeping_last(frame, draw_block(frame, area, title), lines, Wrap::trim, first);
  }
}

}  // namespace orvane::tui
