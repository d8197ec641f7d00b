/*
 * Splits UTF-8 text into drawable graphemes, draws them into a row-major grid of cells, and lists
 * the cells that differ between two frames. `put` is the only place that writes a character, and
 * `put_text` stops at the first grapheme `put` refuses. A wide character fills its own cell plus
 * an empty cell after it. `put` and `clear` keep that pairing by blanking a half whose partner
 * they overwrite. `changed_cells` relies on it to resend a wide character whole.
 */
#include "adapters/inbound/tui/grid.hpp"

#include <algorithm>
#include <utility>

#include "core/common/unicode.hpp"

namespace orvane::tui {

std::vector<Grapheme> split_graphemes(std::string_view text) {
  std::vector<Grapheme> graphemes;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t cp = unicode::next_code_point(text, pos);
    if (unicode::is_control(cp)) {
      // A control keeps its byte count but draws as a one-column blank; a tab, for example,
      // becomes " " with `bytes` 1.
      graphemes.push_back({" ", 1, true, pos - start});
      continue;
    }
    const unsigned width = unicode::display_width(cp);
    std::string_view encoded = text.substr(start, pos - start);
    // Malformed bytes are repaired before storing, so every cell symbol is valid UTF-8.
    std::string valid = unicode::is_valid_utf8(encoded) ? std::string(encoded) : unicode::repair_utf8(encoded);
    if (width == 0) {
      // A zero-width character at the very start has no base, so a blank grapheme of 0 bytes is
      // made to carry it.
      if (graphemes.empty()) graphemes.push_back({" ", 1, true, 0});
      graphemes.back().text += valid;
      graphemes.back().bytes += pos - start;
      continue;
    }
    graphemes.push_back({std::move(valid), static_cast<int>(width), unicode::is_white_space(cp), pos - start});
  }
  return graphemes;
}

int display_width(std::string_view text) {
  int width = 0;
  for (const Grapheme& grapheme : split_graphemes(text)) width += grapheme.width;
  return width;
}

Buffer::Buffer(Rect area)
    : area_(Rect{area.x, area.y, std::max(0, area.width), std::max(0, area.height)}),
      cells_(static_cast<std::size_t>(area_.width) * static_cast<std::size_t>(area_.height)) {}

bool Buffer::contains(int x, int y) const {
  return x >= area_.x && x < area_.right() && y >= area_.y && y < area_.bottom();
}

const Cell& Buffer::at(int x, int y) const {
  // Row-major index relative to the area's origin; nothing is bounds-checked here, so callers must
  // pass a point inside the area.
  return cells_[static_cast<std::size_t>(y - area_.y) * static_cast<std::size_t>(area_.width) +
                static_cast<std::size_t>(x - area_.x)];
}

Cell& Buffer::cell(int x, int y) { return const_cast<Cell&>(std::as_const(*this).at(x, y)); }

int Buffer::put(int x, int y, const Grapheme& grapheme, Style style, int limit_right) {
  const int right = std::min(limit_right, area_.right());
  // Drawing happens only when the whole grapheme fits before the nearer of `limit_right` and the
  // buffer's edge. For example, width 2 at x 9 with a right edge of 10 returns 0, which also ends
  // `put_text`.
  if (!contains(x, y) || x + grapheme.width > right) return 0;
  // A wide character cut in half on either side becomes a blank.
  if (cell(x, y).symbol.empty() && x > area_.x) cell(x - 1, y).symbol = " ";
  const int end = x + grapheme.width;
  if (end < area_.right() && cell(end, y).symbol.empty()) cell(end, y).symbol = " ";
  cell(x, y) = Cell{grapheme.text, style};
  // The empty symbol marks the trailing half of a wide character, which `changed_cells` and
  // `clear` test for.
  if (grapheme.width == 2) cell(x + 1, y) = Cell{"", style};
  return grapheme.width;
}

int Buffer::put_text(int x, int y, std::string_view text, Style style, int limit_right) {
  int used = 0;
  for (const Grapheme& grapheme : split_graphemes(text)) {
    const int taken = put(x + used, y, grapheme, style, limit_right);
    if (taken == 0) break;
    used += taken;
  }
  return used;
}

void Buffer::set_style(Rect rect, Style style) {
  // The rectangle is clipped to the buffer, so parts outside it are ignored.
  for (int y = std::max(rect.y, area_.y); y < std::min(rect.bottom(), area_.bottom()); ++y) {
    for (int x = std::max(rect.x, area_.x); x < std::min(rect.right(), area_.right()); ++x) cell(x, y).style = style;
  }
}

void Buffer::clear(Rect rect) {
  // An empty rectangle clears nothing, not even the half of a wide character beside it.
  if (rect.width <= 0 || rect.height <= 0) return;
  for (int y = std::max(rect.y, area_.y); y < std::min(rect.bottom(), area_.bottom()); ++y) {
    for (int x = std::max(rect.x, area_.x); x < std::min(rect.right(), area_.right()); ++x) {
      // Only the first cleared column can split a pair from the left; if it is a trailing half,
      // the lead before it is blanked.
      if (x == rect.x && cell(x, y).symbol.empty() && x > area_.x) cell(x - 1, y).symbol = " ";
      cell(x, y) = Cell{};
    }
    const int after = rect.right();
    // The column just right of the rectangle, if it is a trailing half, has lost its lead and
    // becomes a blank.
    if (after < area_.right() && after >= area_.x && cell(after, y).symbol.empty()) cell(after, y).symbol = " ";
  }
}

std::string Buffer::row_text(int y) const {
  std::string text;
  for (int x = area_.x; x < area_.right(); ++x) text += at(x, y).symbol;
  return text;
}

std::vector<CellChange> changed_cells(const Buffer& previous, const Buffer& next) {
  // Grids of different areas cannot be compared cell by cell, so every drawn cell is listed.
  const bool same_area = previous.area() == next.area();
  std::vector<CellChange> changes;
  const Rect& area = next.area();
  for (int y = area.y; y < area.bottom(); ++y) {
    for (int x = area.x; x < area.right(); ++x) {
      const Cell& cell = next.at(x, y);
      if (cell.symbol.empty()) continue;
      // A wide character is sent whole when either of its halves changed.
      const bool wide = x + 1 < area.right() && next.at(x + 1, y).symbol.empty();
      const bool changed = !same_area || previous.at(x, y) != cell ||
                           (wide && previous.at(x + 1, y) != next.at(x + 1, y));
      // The pointer refers into `next` and stays usable only while `next` is alive and unchanged.
      if (changed) changes.push_back({x, y, &cell});
    }
  }
  return changes;
}

}  // namespace orvane::tui
