#include "adapters/inbound/tui/screen.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <fmt/format.h>

#include "adapters/inbound/tui/app.hpp"
#include "adapters/inbound/tui/widgets.hpp"
#include "core/common/unicode.hpp"

namespace orvane::tui {

namespace {

constexpr std::string_view footer_text =
    "Ctrl+Enter/G/R/S hoặc F5 đọc · Ctrl+O model · Ctrl+P cài đặt · Tab local/remote · ↑/↓ speed · "
    "Ctrl+L xoá log · F1/? giải thích · Ctrl+Q/Esc thoát";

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

// The text's lines, split at its line feeds.
std::vector<Line> text_lines(std::string_view text) {
  std::vector<Line> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(plain_line(std::string(text.substr(start, end - start))));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

}  // namespace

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
  const Constraint pane_rows[] = {Constraint::length(3), Constraint::min(6), Constraint::length(3),
                                  Constraint::length(8), Constraint::length(2)};
  const auto panes = split_vertical(screen, pane_rows);

  const std::string summary =
      fmt::format(" {} · {:.2f}× · α{:.2f} · {} · {} · {} ký tự", mode_name(mode), speed, alpha,
                  fixed_pauses ? "fixed" : "model pause", dialect, unicode::char_count(text));
  const Line status_line{Span{" Orvane TUI ", Style{cyan, true}}, Span{summary, {}}};
  draw_paragraph(frame, draw_block(frame, panes[0], "Trạng thái"), std::span(&status_line, 1), Wrap::none);

  draw_paragraph(frame, draw_block(frame, panes[1], "Văn bản"), text_lines(text), Wrap::keep_indent);

  const Style progress_style{last_error ? light_red : light_blue, false};
  const Line progress_line = plain_line(
      fmt::format("{}  ·  output: {}", busy ? "đang chạy…" : status, unicode::repair_utf8(output.native())),
      progress_style);
  draw_paragraph(frame, draw_block(frame, panes[2], "Tiến trình", progress_style), std::span(&progress_line, 1),
                 Wrap::none);

  std::vector<Line> log_lines;
  if (last_error) log_lines.push_back(plain_line(fmt::format("Lỗi: {}", *last_error), Style{light_red, false}));
  for (std::string& line : log_view_lines(log, 6)) log_lines.push_back(plain_line(std::move(line)));
  draw_paragraph(frame, draw_block(frame, panes[3], "Log"), log_lines, Wrap::keep_indent);

  const Line footer = plain_line(std::string(footer_text), Style{dark_grey, false});
  draw_paragraph(frame, panes[4], std::span(&footer, 1), Wrap::none);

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
    draw_paragraph(frame, draw_block(frame, area, "Cài đặt âm thanh · Ctrl+P"), plain_lines(rows), Wrap::trim);
  }

  if (browser_open) {
    const Rect area = centered_rect(screen, popup_size(screen.width, 8, 40), popup_size(screen.height, 6, 12));
    frame.clear(area);
    const Constraint browser_rows[] = {Constraint::length(3), Constraint::percentage(48), Constraint::percentage(38),
                                       Constraint::length(2)};
    const auto parts = split_vertical(area, browser_rows);
    const Line search = plain_line(fmt::format("Tìm: {}", browser.query));
    draw_paragraph(frame,
                   draw_block(frame, parts[0],
                              browser.busy ? "Model browser · đang chạy…" : "Model browser · Ctrl+O/Esc đóng"),
                   std::span(&search, 1), Wrap::none);
    draw_paragraph(frame, draw_block(frame, parts[1], "Repo · Enter để xem file"),
                   plain_lines(browser_repo_items(browser.repos, browser_selection)), Wrap::trim);
    const std::string files_title =
        browser.selected_repo ? fmt::format("Bundle · {}", *browser.selected_repo) : "Bundle · chọn repo trước";
    draw_paragraph(frame, draw_block(frame, parts[2], files_title),
                   plain_lines(browser_file_items(browser.files, browser_selection)), Wrap::trim);
    const Line browser_status = plain_line(browser.status, Style{light_blue, false});
    draw_paragraph(frame, parts[3], std::span(&browser_status, 1), Wrap::none);
  }

  if (help_open) {
    const Rect area = centered_rect(screen, popup_size(screen.width, 6, 50), popup_size(screen.height, 4, 16));
    frame.clear(area);
    draw_paragraph(frame, draw_block(frame, area, "Giải thích cài đặt · ?"), plain_lines(help_lines), Wrap::trim);
  }
}

}  // namespace orvane::tui
