#include "adapters/inbound/tui/widgets.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::tui {
namespace {

std::vector<int> heights(const std::vector<Rect>& rects) {
  std::vector<int> out;
  for (const Rect& rect : rects) out.push_back(rect.height);
  return out;
}

std::vector<std::string> row_texts(std::span<const Line> lines, int width, Wrap wrap) {
  std::vector<std::string> out;
  for (const auto& row : layout_rows(lines, width, wrap)) {
    std::string text;
    for (const auto& [grapheme, style] : row) text += grapheme.text;
    out.push_back(text);
  }
  return out;
}

TEST(Graphemes, CombiningMarksJoinTheirLetterAndWideCharactersTakeTwoColumns) {
  // "Việt" written with separate marks (e, combining circumflex, combining dot below).
  const std::string decomposed = "Vie\u0302\u0323t";
  auto graphemes = split_graphemes(decomposed);
  ASSERT_EQ(graphemes.size(), 4u);
  EXPECT_EQ(graphemes[2].text, "e\u0302\u0323");
  EXPECT_EQ(display_width(decomposed), 4);
  EXPECT_EQ(display_width("Việt"), 4);
  EXPECT_EQ(display_width("日本"), 4);
  // A control byte never reaches the terminal; a mark with nothing before it sits on a blank.
  EXPECT_EQ(split_graphemes("a\tb")[1].text, " ");
  EXPECT_EQ(split_graphemes("\u0301a")[0].text, " \u0301");
}

TEST(Buffer, WideCharactersAreNeverLeftHalfDrawn) {
  Buffer buffer(Rect{0, 0, 6, 1});
  EXPECT_EQ(buffer.put_text(0, 0, "日本語", {}, 5), 4);  // the third would stick out
  EXPECT_EQ(buffer.row_text(0), "日本  ");
  buffer.put_text(1, 0, "x", {}, 6);  // over the second half of 日
  EXPECT_EQ(buffer.row_text(0), " x本  ");
  buffer.clear(Rect{3, 0, 1, 1});  // the first half of 本
  EXPECT_EQ(buffer.row_text(0), " x    ");
}

TEST(Buffer, ClearingAnEmptyRectangleChangesNothing) {
  Buffer buffer(Rect{0, 0, 6, 2});
  buffer.put_text(0, 0, "日本語", {}, 6);
  buffer.put_text(0, 1, "日本語", {}, 6);
  const Buffer before = buffer;
  // Right of a wide character, left of one and on its second half, with no width or no height.
  for (const Rect empty : {Rect{2, 0, 0, 2}, Rect{3, 0, 0, 1}, Rect{1, 0, 0, 2}, Rect{1, 0, 3, 0}, Rect{0, 2, 6, 0}}) {
    buffer.clear(empty);
    EXPECT_TRUE(changed_cells(before, buffer).empty()) << empty.x << "," << empty.y;
    EXPECT_EQ(buffer.row_text(0), before.row_text(0));
  }
}

TEST(Buffer, ChangedCellsAreOnlyThoseThatDiffer) {
  Buffer before(Rect{0, 0, 5, 2});
  before.put_text(0, 0, "abc", {}, 5);
  Buffer after(Rect{0, 0, 5, 2});
  after.put_text(0, 0, "aXc", {}, 5);
  after.put_text(0, 1, "日", Style{cyan, false}, 5);
  std::vector<std::pair<int, int>> positions;
  for (const CellChange& change : changed_cells(before, after)) positions.emplace_back(change.x, change.y);
  EXPECT_EQ(positions, (std::vector<std::pair<int, int>>{{1, 0}, {0, 1}}));
  // The same text in another style is a change; a grid of another size is sent whole.
  Buffer styled(Rect{0, 0, 5, 2});
  styled.put_text(0, 0, "abc", Style{std::nullopt, true}, 5);
  EXPECT_EQ(changed_cells(before, styled).size(), 3u);
  EXPECT_EQ(changed_cells(Buffer(Rect{0, 0, 4, 2}), before).size(), 10u);
}

TEST(Layout, AreasGiveWayInTheirOrderAndTooFewRowsShowNothing) {
  const AreaRows areas[] = {{3, 3}, {6, 3}, {2, 1}};
  const GiveWay order[] = {{0, 0}, {1, 3}, {2, 0}, {1, 0}};
  // Rows left over go to the fill area.
  EXPECT_EQ(fit_rows(areas, 14, order, 1), (std::vector<int>{3, 9, 2}));
  EXPECT_EQ(fit_rows(areas, 14, order, std::nullopt), (std::vector<int>{3, 6, 2}));
  // One row short: the first area would keep two rows, which show nothing: it gives all three
  // and the fill area takes the row it did not need.
  EXPECT_EQ(fit_rows(areas, 10, order, 1), (std::vector<int>{0, 8, 2}));
  EXPECT_EQ(fit_rows(areas, 6, order, 1), (std::vector<int>{0, 4, 2}));
  EXPECT_EQ(fit_rows(areas, 4, order, 1), (std::vector<int>{0, 3, 1}));
  EXPECT_EQ(fit_rows(areas, 3, order, 1), (std::vector<int>{0, 3, 0}));
  EXPECT_EQ(fit_rows(areas, 2, order, 1), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(fit_rows(areas, 0, order, 1), (std::vector<int>{0, 0, 0}));

  const int rows[] = {3, 8, 5};
  const auto rects = stack_rows(Rect{4, 3, 72, 14}, rows);
  EXPECT_EQ(heights(rects), (std::vector<int>{3, 8, 3}));  // cut at the bottom
  EXPECT_EQ(rects[2], (Rect{4, 14, 72, 3}));
}

TEST(Paragraph, WrappingKeepsOrDropsLeadingBlanks) {
  const Line lines[] = {plain_line("  một hai ba bốn"), plain_line(""), plain_line("abcdefghij")};
  EXPECT_EQ(row_texts(lines, 8, Wrap::keep_indent),
            (std::vector<std::string>{"  một", "hai ba", "bốn", "", "abcdefgh", "ij"}));
  EXPECT_EQ(row_texts(lines, 8, Wrap::trim),
            (std::vector<std::string>{"một hai", "ba bốn", "", "abcdefgh", "ij"}));
  EXPECT_EQ(row_texts(lines, 8, Wrap::none), (std::vector<std::string>{"  một hai ba bốn", "", "abcdefghij"}));

  Buffer buffer(Rect{0, 0, 10, 3});
  draw_paragraph(buffer, Rect{1, 1, 5, 1}, lines, Wrap::none);
  EXPECT_EQ(buffer.row_text(1), "   một    ");  // cut at the area's edge, one row only
}

// The rows of a text laid out from scratch: its lines wrapped with spaces kept.
std::vector<std::string> fresh_rows(const std::string& text, int width) {
  std::vector<Line> lines;
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(plain_line(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return row_texts(lines, width, Wrap::keep_indent);
}

std::vector<std::string> kept_rows(const TextRows& rows) {
  std::vector<std::string> out;
  for (const TextRows::Row& row : rows.rows) {
    std::string text;
    for (const Grapheme& grapheme : split_graphemes(std::string_view(rows.text).substr(row.begin, row.end - row.begin)))
      text += grapheme.text;
    out.push_back(text);
  }
  return out;
}

TEST(TextRows, EditsAtTheEndGiveTheRowsOfAFreshLayout) {
  // Words, blanks, line breaks, a word longer than a row, wide characters, a mark joining the
  // character before it, a TAB, a run of blanks at a line's start; removing the last character
  // and emptying the text.
  const std::vector<std::string> pieces = {"a", "bc", "ộ", " ", "   ", "\n", "日本", "\u0301", "wordwordwordword",
                                           "\t", "\n  ", "x"};
  for (int width : {1, 3, 7, 12}) {
    TextRows rows;
    std::string text;
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(width);
    for (int step = 0; step < 1500; ++step) {
      seed = seed * 1103515245u + 12345u;
      const std::uint32_t pick = (seed >> 16) % 100;
      if (pick < 80) {
        text += pieces[pick % pieces.size()];
      } else if (pick < 98) {
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
        if (!text.empty()) text.pop_back();
      } else {
        text.clear();
      }
      rows.update(text, width);
      ASSERT_EQ(kept_rows(rows), fresh_rows(text, width)) << "width " << width << ", step " << step;
    }
  }
}

TEST(Block, BorderTitleAndInside) {
  Buffer buffer(Rect{0, 0, 12, 3});
  const Rect inside = draw_block(buffer, Rect{0, 0, 12, 3}, "Tiến trình dài", Style{light_blue, false});
  EXPECT_EQ(inside, (Rect{1, 1, 10, 1}));
  EXPECT_EQ(buffer.row_text(0), "┌Tiến trình┐");
  EXPECT_EQ(buffer.row_text(1), "│          │");
  EXPECT_EQ(buffer.row_text(2), "└──────────┘");
  EXPECT_EQ(buffer.at(11, 2).style, (Style{light_blue, false}));
  EXPECT_EQ(centered_rect(Rect{0, 0, 60, 24}, 52, 18), (Rect{4, 3, 52, 18}));
  EXPECT_EQ(centered_rect(Rect{0, 0, 30, 10}, 44, 18), (Rect{0, 0, 30, 10}));
}

}  // namespace
}  // namespace orvane::tui
