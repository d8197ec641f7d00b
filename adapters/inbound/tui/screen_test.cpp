/*
 * Draws a real TuiApp into off-screen buffers of chosen sizes and checks what lands in each cell:
 * pane positions, titles, styles, popups, and how each part gives way on small screens. A test
 * builds a `Screen`, sets the application's public fields, calls `draw`, and reads the result back
 * as row strings with `rows` or as a text's column with `column_of`. The pure helpers
 * `footer_lines`, `log_view_lines` and the browser item builders are also called directly with
 * hand-made inputs. The application gets no worker and empty effects, so only drawing is
 * exercised.
 */
#include "adapters/inbound/tui/screen.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <tuple>
#include <vector>

#include "adapters/inbound/tui/app.hpp"

namespace orvane::tui {
namespace {

// Holds one application whose args set only the text; each `draw` renders the current field values
// afresh, so a test can change fields between draws.
struct Screen {
  TuiApp app;

  // The lambda is called at once to build the args; the application also gets a fresh event
  // channel, no worker sender, an empty dictionary and empty effects.
  Screen()
      : app(TuiApp::create(
            [] {
              TuiArgs args;
              args.text = "Xin chào, đây là bản TUI của Orvane.";
              return args;
            }(),
            make_channel<TuiEvent>(), std::nullopt, {}, {})) {}

  // The buffer's origin is 0,0 and it is exactly width × height cells, so the indices the tests
  // use are screen coordinates.
  Buffer draw(int width, int height) const {
    Buffer frame(Rect{0, 0, width, height});
    app.draw(frame);
    return frame;
  }
};

// One string per screen row, top to bottom; the tests compare prefixes of these or search in them.
std::vector<std::string> rows(const Buffer& frame) {
  std::vector<std::string> out;
  for (int y = 0; y < frame.area().height; ++y) out.push_back(frame.row_text(y));
  return out;
}

// The column (in cells) where a text starts on a row; -1 when it is not there.
int column_of(const Buffer& frame, int y, const std::string& text) {
  for (int x = 0; x < frame.area().width; ++x) {
    if (frame.at(x, y).symbol.empty()) continue;  // the second half of a wide character
    // Joins every cell's symbol from x to the right edge, so combining and wide text is matched as
    // drawn, not by byte offset.
    std::string rest;
    for (int i = x; i < frame.area().width; ++i) rest += frame.at(i, y).symbol;
    if (rest.starts_with(text)) return x;
  }
  return -1;
}

// At 80 × 24 the panes' base rows (3, 6, 3, 8, 2) sum to 22, and the two spare rows go to the text
// pane: text 3–10, progress 11–13, log 14–21, footer 22–23.
TEST(Screen, FivePanesAt80By24) {
  Screen screen;
  screen.app.log = {"một", "hai"};
  const Buffer frame = screen.draw(80, 24);
  const auto text = rows(frame);
  EXPECT_TRUE(text[0].starts_with("┌Trạng thái─"));
  // 36 is the character count of the args' text.
  EXPECT_EQ(text[1], "│ Orvane TUI  Local · 1.00× · α1.50 · model pause · north · 36 ký tự           │");
  EXPECT_TRUE(text[3].starts_with("┌Văn bản─"));
  EXPECT_TRUE(text[4].starts_with("│Xin chào, đây là bản TUI của Orvane.    "));
  EXPECT_TRUE(text[10].starts_with("└─"));
  EXPECT_TRUE(text[11].starts_with("┌Tiến trình─"));
  EXPECT_TRUE(text[12].starts_with("│Sẵn sàng  ·  output: out-tui.wav   "));
  EXPECT_TRUE(text[14].starts_with("┌Log─"));
  EXPECT_TRUE(text[15].starts_with("│hai   "));  // newest first
  EXPECT_TRUE(text[16].starts_with("│một   "));
  EXPECT_TRUE(text[21].starts_with("└─"));
  // The footer takes its two rows at 80 columns, whole items on each.
  EXPECT_EQ(text[22], "Ctrl+Enter/G/R/S hoặc F5 đọc · Ctrl+O model · Ctrl+P cài đặt · Tab local/remote ");
  EXPECT_EQ(text[23], "↑/↓ speed · Ctrl+L xoá log · F1/? giải thích · Ctrl+Q/Esc thoát                 ");
  // A border at column 79 on the status, text, progress and log rows shows that nothing overruns
  // the 80 columns.
  for (int y : {1, 4, 12, 15}) EXPECT_EQ(frame.at(79, y).symbol, "│") << y;

  // Column 2 lies in the cyan bold title (columns 1–12) and column 14 in the plain summary; the
  // progress block's border takes the progress style, the log's border none.
  EXPECT_EQ(frame.at(2, 1).style, (Style{cyan, true}));
  EXPECT_EQ(frame.at(14, 1).style, Style{});
  EXPECT_EQ(frame.at(0, 11).style, (Style{light_blue, false}));
  EXPECT_EQ(frame.at(3, 12).style, (Style{light_blue, false}));
  EXPECT_EQ(frame.at(0, 22).style, (Style{dark_grey, false}));
  EXPECT_EQ(frame.at(0, 14).style, Style{});
}

// At 30 rows all eight spare rows go to the text pane (rows 3–16), and the panes below move down.
TEST(Screen, TallerScreensGrowOnlyTheTextPane) {
  Screen screen;
  const auto text = rows(screen.draw(80, 30));
  EXPECT_TRUE(text[16].starts_with("└─"));
  EXPECT_TRUE(text[17].starts_with("┌Tiến trình─"));
  EXPECT_TRUE(text[20].starts_with("┌Log─"));
}

TEST(Screen, VietnameseMarksDoNotShiftColumns) {
  Screen screen;
  // Precomposed and decomposed letters, and a wide character: the right border stays put.
  screen.app.text = "Tiếng Việt\nTie\u0302\u0301ng Vie\u0302\u0323t\n日本 ok";
  const Buffer frame = screen.draw(60, 24);
  // The text area starts at column 1; "Tiế" takes three columns whether precomposed (row 4) or
  // built from combining marks (row 5), and 日本 takes four, so " ok" starts at 5.
  EXPECT_EQ(column_of(frame, 5, "ng Vi"), 4);
  EXPECT_EQ(column_of(frame, 4, "ng Vi"), 4);
  EXPECT_EQ(column_of(frame, 6, " ok"), 5);
  for (int y = 4; y <= 6; ++y) EXPECT_EQ(frame.at(59, y).symbol, "│") << y;
  // Line feeds and marks count as characters; the summary is cut at the pane's edge.
  EXPECT_EQ(frame.row_text(1), "│ Orvane TUI  Local · 1.00× · α1.50 · model pause · north ·│");
  // 31 = 10 (first line) + 1 + 14 (second line, four of them combining marks) + 1 + 5.
  EXPECT_TRUE(screen.draw(80, 24).row_text(1).find("north · 31 ký tự") != std::string::npos);
}

TEST(Screen, ProgressWhileBusyAndErrorsInRed) {
  Screen screen;
  screen.app.busy = true;
  screen.app.status = "Đang tổng hợp…";
  // While busy, the progress row shows the fixed running text instead of `status`.
  EXPECT_TRUE(screen.draw(80, 24).row_text(12).starts_with("│đang chạy…  ·  output: out-tui.wav"));
  screen.app.busy = false;
  screen.app.last_error = "ghi WAV: Permission denied";
  screen.app.log = {"a", "b", "c", "d", "e", "f", "g"};
  const Buffer frame = screen.draw(80, 24);
  // A set error turns both the progress border and the error line light red.
  EXPECT_EQ(frame.at(0, 11).style, (Style{light_red, false}));
  EXPECT_TRUE(frame.row_text(15).starts_with("│Lỗi: ghi WAV: Permission denied"));
  EXPECT_EQ(frame.at(1, 15).style, (Style{light_red, false}));
  EXPECT_TRUE(frame.row_text(16).starts_with("│g "));
  EXPECT_TRUE(frame.row_text(20).starts_with("│c "));  // six rows: the error and five lines
}

TEST(Screen, SettingsPopupSizesAndRows) {
  Screen screen;
  screen.app.settings_open = true;
  screen.app.dictionary = {{"a", "b"}, {"c", "d"}, {"e", "f"}};
  const Buffer wide = screen.draw(60, 24);
  EXPECT_EQ(column_of(wide, 3, "┌Cài đặt âm thanh · Ctrl+P─"), 4);
  // popup_size(60, 8, 44) = max(52, 44) = 52, centred from column (60 − 52) / 2 = 4; 18 rows tall,
  // so rows 3–20.
  EXPECT_EQ(wide.at(55, 3).symbol, "┐");  // 52 columns wide
  const auto text = rows(wide);
  // The speed row comes first under the title, Resolve OOV five rows later, then the dictionary
  // count from `dictionary.size()`, a blank row and the hint.
  EXPECT_EQ(text[4].substr(text[4].find("│Tốc")), "│Tốc độ          1.00×   ↑/↓                       │   │");
  EXPECT_NE(text[9].find("│Resolve OOV ⓘ   bật      o"), std::string::npos);
  EXPECT_NE(text[11].find("│Từ điển         3 quy tắc (--dictionary)"), std::string::npos);
  EXPECT_NE(text[13].find("│Esc/Ctrl+P đóng · ?/F1 giải thích · Ctrl+S đọc"), std::string::npos);
  EXPECT_TRUE(text[20].starts_with("│   └─"));

  // popup_size(48, 8, 44) = max(40, 44) = 44, so the minimum wins and the popup starts at (48 −
  // 44) / 2 = 2.
  EXPECT_EQ(column_of(screen.draw(48, 24), 3, "┌Cài đặt"), 2);  // 44 wide
  // On 30 columns the popup takes the whole width and its long rows wrap.
  const auto narrow = rows(screen.draw(30, 24));
  EXPECT_TRUE(narrow[3].starts_with("┌Cài đặt âm thanh · Ctrl+P───┐"));
  EXPECT_EQ(narrow[11], "│Từ điển         3 quy tắc   │");
  EXPECT_EQ(narrow[12], "│(--dictionary)              │");
}

TEST(Screen, HelpLiesAboveTheSettings) {
  Screen screen;
  screen.app.settings_open = true;
  screen.app.help_open = true;
  const auto text = rows(screen.draw(80, 24));
  // At 80 x 24 the help needs the whole screen's height, and takes it: its last line, how to
  // close it, shows.
  EXPECT_TRUE(text[0].starts_with("┌Tr┌Giải thích cài đặt · ?─"));
  EXPECT_NE(text[1].find("│Tốc độ: 1.00× bình thường; nhỏ hơn chậm hơn, lớn hơn nhanh hơn"), std::string::npos);
  EXPECT_NE(text[22].find("│Esc hoặc ? để đóng   "), std::string::npos);
  EXPECT_NE(text[23].find("└────"), std::string::npos);
  // The help is drawn after the settings popup and, 74 wide from column 3 and 24 tall, covers all
  // of it.
  for (const auto& row : text) EXPECT_EQ(row.find("Cài đặt âm thanh"), std::string::npos);
  // The indented line shows without its two leading blanks.
  bool found = false;
  for (const auto& row : text) found = found || row.find("│Bật để tra từ điển") != std::string::npos;
  EXPECT_TRUE(found);
}

TEST(Screen, BrowserPopupAndItsLists) {
  Screen screen;
  screen.app.browser_open = true;
  screen.app.browser.repos = {
      HfModel{.id = "a/one", .siblings = {{"a.oac"}, {"b.OBND"}, {"c.onnx"}}},
      HfModel{.id = "b/two", .siblings = {{"x.obnd"}, {"y.oac"}}},
  };
  screen.app.browser.files = {HfFile{.path = "v.obnd", .size = 1234567}, HfFile{.path = "w.oac", .size = 0}};
  screen.app.browser.selected_repo = "a/one";
  screen.app.browser_selection = 1;
  EXPECT_EQ(browser_repo_items(screen.app.browser.repos, 1),
            (std::vector<std::string>{"  a/one  (1 bundle)", "> b/two  (2 bundle)"}));
  // 1,234,567 bytes / 1,000,000 = 1.23…, printed with one decimal as 1.2.
  EXPECT_EQ(browser_file_items(screen.app.browser.files, 0),
            (std::vector<std::string>{"> v.obnd  (1.2 MB)", "  w.oac  (0.0 MB)"}));

  // The popup is 72 × 18 from column 4, row 3; its parts ask for 3 + 8 (48 % of 18) + 6 (38 %) + 2
  // = 19 rows, so the hint gives up one: search 3–5, repos 6–13, files 14–19, hint 20.
  const auto text = rows(screen.draw(80, 24));
  EXPECT_TRUE(text[3].starts_with("┌Văn┌Model browser · Ctrl+O/Esc đóng─"));
  EXPECT_TRUE(text[4].starts_with("│Xin│Tìm: orvane "));
  EXPECT_TRUE(text[6].starts_with("│   ┌Repo · Enter để xem file─"));
  // One `browser_selection` highlights both lists, so index 1 marks b/two and w.oac alike.
  EXPECT_TRUE(text[7].starts_with("│   │a/one  (1 bundle)  "));
  EXPECT_TRUE(text[8].starts_with("│   │> b/two  (2 bundle)"));
  EXPECT_TRUE(text[14].starts_with("┌Log┌Bundle · a/one─"));
  EXPECT_TRUE(text[15].starts_with("│   │v.obnd  (1.2 MB)"));
  EXPECT_TRUE(text[16].starts_with("│   │> w.oac  (0.0 MB)"));
  EXPECT_TRUE(text[20].starts_with("│   Enter: tìm · chọn repo: Enter · chọn file: Enter"));

  screen.app.browser.busy = true;
  screen.app.browser.selected_repo.reset();
  const auto busy = rows(screen.draw(80, 24));
  EXPECT_TRUE(busy[3].starts_with("┌Văn┌Model browser · đang chạy…─"));
  EXPECT_TRUE(busy[14].starts_with("┌Log┌Bundle · chọn repo trước─"));
}

TEST(Screen, TheFooterWrapsAndDropsTheLeastNeededItemsButNeverTheQuitKey) {
  const std::string whole =
      "Ctrl+Enter/G/R/S hoặc F5 đọc · Ctrl+O model · Ctrl+P cài đặt · Tab local/remote · ↑/↓ speed · "
      "Ctrl+L xoá log · F1/? giải thích · Ctrl+Q/Esc thoát";
  // At 60 × 2 the full set needs three rows, and so does the set without need 7; without need 6,
  // row one is 28 + 3 + 12 + 3 + 14 = 60 columns exactly and row two 16 + 3 + 15 + 3 + 16 = 53.
  const std::tuple<int, std::size_t, std::vector<std::string>> cases[] = {
      {160, 2, {whole}},
      {60, 2,
       {"Ctrl+Enter/G/R/S hoặc F5 đọc · Ctrl+O model · Ctrl+P cài đặt",
        "Tab local/remote · F1/? giải thích · Ctrl+Q/Esc thoát"}},
      {40, 2, {"Ctrl+Enter/G/R/S hoặc F5 đọc", "F1/? giải thích · Ctrl+Q/Esc thoát"}},
      {80, 1, {"Ctrl+Enter/G/R/S hoặc F5 đọc · F1/? giải thích · Ctrl+Q/Esc thoát"}},
      {40, 1, {"Ctrl+Q/Esc thoát"}},
      {10, 1, {"Ctrl+Q/Esc thoát"}},  // cut at the screen's edge when drawn
  };
  for (const auto& [width, rows, expected] : cases) EXPECT_EQ(footer_lines(width, rows), expected) << width;
}

TEST(Screen, SmallTerminalsKeepTheTextPaneAndTheQuitKey) {
  // At 40 × 12 the text, progress and footer minimums (6, 3, 2) leave one spare row for the text
  // pane, so it spans rows 0–6, progress 7–9 and the footer 10–11.
  Screen screen;
  screen.app.log = {"một"};
  // At 60 x 20 the log gives way first; at 40 x 12 the log and the status are gone while the
  // text, the progress and the footer stay; at 40 x 4 the text pane keeps its one row.
  const std::tuple<int, int, int, std::string> cases[] = {
      {60, 20, 3, "┌Văn bản─"},    {60, 20, 4, "│Xin chào, đây là bản TUI của Orvane."},
      {60, 20, 12, "┌Log─"},       {60, 20, 17, "└─"},
      {60, 20, 19, "Tab local/remote · F1/? giải thích · Ctrl+Q/Esc thoát"},
      {40, 12, 0, "┌Văn bản─"},
      {40, 12, 1, "│Xin chào, đây là bản TUI của Orvane."},
      {40, 12, 6, "└─"},           {40, 12, 7, "┌Tiến trình─"},
      {40, 12, 11, "F1/? giải thích · Ctrl+Q/Esc thoát"},
      {40, 4, 1, "│Xin chào, đây là bản TUI của Orvane."},
      {40, 4, 3, "Ctrl+Q/Esc thoát  "},
  };
  for (const auto& [width, height, row, start] : cases) {
    EXPECT_TRUE(rows(screen.draw(width, height))[static_cast<std::size_t>(row)].starts_with(start))
        << width << "x" << height << " row " << row << ": " << start;
  }
}

TEST(Screen, TheTextPaneFollowsTheEndAndSaysHowManyRowsAreAbove) {
  Screen screen;
  screen.app.text.clear();
  for (int line = 1; line <= 30; ++line) screen.app.text += "dòng " + std::to_string(line) + "\n";
  screen.app.text += "cuối";
  // 31 rows in a pane of 6.
  auto text = rows(screen.draw(80, 24));
  // The pane's 8 rows leave 6 inner rows, so the first row shown is 31 − 6 = 25 (dòng 26), and
  // cuối ends on row 9.
  EXPECT_TRUE(text[3].starts_with("┌Văn bản · ↑ 25 dòng phía trên─"));
  EXPECT_TRUE(text[4].starts_with("│dòng 26 "));
  EXPECT_TRUE(text[9].starts_with("│cuối "));
  // Typing goes on at the end; what fits shows as before, without a count.
  screen.app.text += " thêm";
  EXPECT_TRUE(rows(screen.draw(80, 24))[9].starts_with("│cuối thêm "));
  screen.app.text = "ngắn";
  text = rows(screen.draw(80, 24));
  // Short text fits, so the first row is 0 and the title carries no count.
  EXPECT_TRUE(text[3].starts_with("┌Văn bản──"));
  EXPECT_TRUE(text[4].starts_with("│ngắn "));
}

TEST(Screen, BrowserListsScrollToKeepTheHighlightInSight) {
  Screen screen;
  screen.app.browser_open = true;
  for (int i = 0; i < 20; ++i) screen.app.browser.repos.push_back(HfModel{.id = fmt::format("owner/voice-{:02}", i)});
  screen.app.browser_selection = 19;
  // At 80 x 24 the repository list shows six rows: the highlight is on the last of them.
  auto text = rows(screen.draw(80, 24));
  // Walking back from 19, one row per item, the seventh item would overflow the six inner rows, so
  // the list starts at item 14.
  EXPECT_NE(text[7].find("│owner/voice-14  (0 bundle)"), std::string::npos);
  EXPECT_NE(text[12].find("│> owner/voice-19  (0 bundle)"), std::string::npos);
  screen.app.browser_selection = 3;
  text = rows(screen.draw(80, 24));
  // From selection 3 all four items 0–3 fit, so the list starts at item 0.
  EXPECT_NE(text[7].find("│owner/voice-00  (0 bundle)"), std::string::npos);
  EXPECT_NE(text[10].find("│> owner/voice-03  (0 bundle)"), std::string::npos);
  // 40 x 12: both lists keep rows; the hint line gives way first.
  screen.app.browser.files = {HfFile{.path = "a.obnd"}, HfFile{.path = "b.obnd"}, HfFile{.path = "c.obnd"}};
  screen.app.browser_selection = 2;
  // At 40 × 12 the popup fills the screen; its parts ask for 3 + 5 + 4 + 2 = 14 of 12 rows, so the
  // hint drops to 1 row and the repository list to 4.
  text = rows(screen.draw(40, 12));
  bool file_shown = false;
  for (const auto& row : text) file_shown = file_shown || row.find("│> c.obnd  (0.0 MB)") != std::string::npos;
  EXPECT_TRUE(file_shown);
  EXPECT_TRUE(text[11].starts_with("Enter: tìm · chọn repo: Enter"));
}

TEST(Screen, PopupsKeepHowToCloseThemOnLowScreens) {
  Screen screen;
  screen.app.settings_open = true;
  // The settings popup fills the 40 × 12 screen; its closing hint wraps into two rows and is kept
  // at the bottom, rows 9–10.
  auto text = rows(screen.draw(40, 12));
  EXPECT_TRUE(text[0].starts_with("┌Cài đặt âm thanh · Ctrl+P"));
  EXPECT_TRUE(text[9].starts_with("│Esc/Ctrl+P đóng · ?/F1 giải thích ·"));
  EXPECT_TRUE(text[10].starts_with("│Ctrl+S đọc "));
  screen.app.help_open = true;
  text = rows(screen.draw(40, 12));
  // Ten inner rows, one for the hint, leave 9 for a body that wraps to 33 rows, so 33 − 9 = 24 lie
  // below.
  EXPECT_TRUE(text[0].starts_with("┌Giải thích cài đặt · ? · ↓ 24 dòng─")) << text[0];
  EXPECT_TRUE(text[1].starts_with("│Tốc độ: 1.00× bình thường;"));
  EXPECT_TRUE(text[10].starts_with("│Esc hoặc ? để đóng "));
  // Scrolled to its end, the help shows its last rows above the hint, and no mark.
  screen.app.help_scroll = 100;
  text = rows(screen.draw(40, 12));
  // A scroll of 100 is capped at `help_scroll_end`, 24, and `help_page` is the 9 body rows shown.
  EXPECT_EQ(screen.app.help_scroll_end, 24u);
  EXPECT_EQ(screen.app.help_page, 9u);
  EXPECT_TRUE(text[0].starts_with("┌Giải thích cài đặt · ?─")) << text[0];
  EXPECT_TRUE(text[6].starts_with("│RTF: thời gian xử lý / thời lượng")) << text[6];
  EXPECT_TRUE(text[8].starts_with("│gian thực. ")) << text[8];
  EXPECT_TRUE(text[10].starts_with("│Esc hoặc ? để đóng "));
}

TEST(Screen, LogViewIsNewestFirst) {
  EXPECT_EQ(log_view_lines({"1", "2", "3"}, 2), (std::vector<std::string>{"3", "2"}));
  // A count above the log's size returns every line.
  EXPECT_EQ(log_view_lines({"1"}, 6), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace orvane::tui
