/*
 * Lays out and draws the UI's text and boxes into a Buffer. fit_rows shares a height among stacked
 * areas and stack_rows turns those counts into rectangles. wrap_row cuts one line of graphemes
 * into rows; layout_rows uses it for styled lines, and TextRows::update uses it for byte-offset
 * rows that are reused after an edit. The draw functions pass the resulting rows to draw_rows,
 * which puts each grapheme into the buffer until the area's right edge.
 */
#include "adapters/inbound/tui/widgets.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace orvane::tui {

// Starts from each area's wanted rows (negatives as 0) and an excess of their sum minus the
// height. The GiveWay steps shrink areas in order, each no lower than its floor, until nothing is
// in excess. Any spare rows then go to `fill` if it still has rows. Example: rows {3, 10, 2},
// height 12, one step on area 1 with floor 5: excess 3, area 1 gives 3 and becomes 7.
std::vector<int> fit_rows(std::span<const AreaRows> areas, int height, std::span<const GiveWay> order,
                          std::optional<std::size_t> fill) {
  std::vector<int> rows;
  int excess = -std::max(0, height);
  for (const AreaRows& area : areas) {
    rows.push_back(std::max(0, area.rows));
    excess += rows.back();
  }
  for (const GiveWay& step : order) {
    if (excess <= 0) break;
    int& size = rows[step.area];
    const int given = std::min(excess, std::max(0, size - step.floor));
    size -= given;
    excess -= given;
    // Too few rows to show anything: the area gives all of them, and the rest is left over.
    if (size > 0 && size < areas[step.area].least) {
      excess -= size;
      size = 0;
    }
  }
  if (excess < 0 && fill && rows[*fill] > 0) rows[*fill] -= excess;
  return rows;
}

// Places the rects top to bottom in the order given. Each is clipped at the area's bottom, so once
// the height runs out the remaining rects have height 0 at the bottom edge.
std::vector<Rect> stack_rows(Rect area, std::span<const int> rows) {
  std::vector<Rect> rects;
  int y = area.y;
  for (int size : rows) {
    const int height = std::clamp(area.bottom() - y, 0, std::max(0, size));
    rects.push_back(Rect{area.x, y, area.width, height});
    y += height;
  }
  return rects;
}

Line plain_line(std::string text, Style style) { return Line{Span{std::move(text), style}}; }

// Builds one row starting at `from` and returns where the next row starts, or none at the line's
// end. `looked` records one past the furthest index read, line.size() meaning the end, so callers
// know which input the row depends on. A first grapheme is placed even when wider than `width`, so
// each row moves on by at least one grapheme.
WrappedRow wrap_row(std::span<const Grapheme> line, WrapPoint from, int width, Wrap wrap) {
  WrappedRow row{.begin = from.index, .end = from.index, .looked = from.index};
  int used = 0;
  bool placed = false;
  bool only_blanks = true;
  // Index `line.size()` is the line's end.
  auto look = [&](std::size_t index) { row.looked = std::max(row.looked, index + 1); };
  auto place = [&](std::size_t index) {
    if (!placed) row.begin = index;
    placed = true;
    row.end = index + 1;
    used += line[index].width;
    only_blanks = only_blanks && line[index].blank;
    look(index);
  };
  // Whether the run of blanks or of other graphemes from `index` fits in `room` columns; it
  // looks no further than it needs to.
  auto run_fits = [&](std::size_t index, int room) {
    const bool blank = line[index].blank;
    int run_width = 0;
    for (; index < line.size() && line[index].blank == blank; ++index) {
      look(index);
      run_width += line[index].width;
      if (run_width > room) return false;
    }
    look(index);
    return true;
  };
  auto run_end = [&](std::size_t index) {
    const bool blank = line[index].blank;
    while (index < line.size() && line[index].blank == blank) look(index++);
    look(index);
    return index;
  };
  auto finish = [&](std::optional<WrapPoint> next) {
    // Blanks where a row breaks go with the break.
    while (row.end > row.begin && line[row.end - 1].blank) --row.end;
    // Nothing placed: an empty row at the furthest point looked at, clamped to the line.
    if (!placed) row.begin = row.end = std::min(row.looked, line.size());
    row.next = next;
    // An empty line still yields one row at a line start. A row holding only break blanks at the
    // line's end is hidden.
    row.shown = next.has_value() || row.end > row.begin || from.line_start;
    return row;
  };

  std::size_t i = from.index;
  while (i < line.size()) {
    if (line[i].blank) {
      // Leading blanks are kept only as indentation under keep_indent, at the start of a line.
      const bool keep = placed || (wrap == Wrap::keep_indent && from.line_start);
      if (keep && run_fits(i, width - used)) {
        for (const std::size_t end = run_end(i); i < end; ++i) place(i);
        continue;
      }
      if (placed) return finish(WrapPoint{i, false});
      if (keep) {
        // Indentation wider than the row: as much as fits; the rest goes with the break.
        for (; i < line.size() && line[i].blank && used + line[i].width <= width; ++i) place(i);
        look(i);
        return finish(WrapPoint{i, false});
      }
      i = run_end(i);  // a row after a break does not start with blanks
      continue;
    }
    // A word that does not fit after other text goes to the next row. Only a word too wide for a
    // row on its own is split at the width, grapheme by grapheme.
    if (!only_blanks && !run_fits(i, width - used)) return finish(WrapPoint{i, false});
    for (; i < line.size() && !line[i].blank; ++i) {
      look(i);
      if (placed && used + line[i].width > width) return finish(WrapPoint{i, false});
      place(i);
    }
  }
  look(line.size());
  return finish(std::nullopt);
}

std::vector<std::vector<std::pair<Grapheme, Style>>> layout_rows(std::span<const Line> lines, int width, Wrap wrap) {
  std::vector<std::vector<std::pair<Grapheme, Style>>> rows;
  for (const Line& line : lines) {
    std::vector<Grapheme> graphemes;
    std::vector<Style> styles;
    for (const Span& span : line) {
      for (Grapheme& grapheme : split_graphemes(span.text)) {
        graphemes.push_back(std::move(grapheme));
        styles.push_back(span.style);
      }
    }
    auto styled = [&](std::size_t begin, std::size_t end) {
      std::vector<std::pair<Grapheme, Style>> row;
      for (std::size_t i = begin; i < end; ++i) row.emplace_back(graphemes[i], styles[i]);
      return row;
    };
    // Without wrapping, or with no width, each line is one row and is clipped only when drawn.
    if (wrap == Wrap::none || width <= 0) {
      rows.push_back(styled(0, graphemes.size()));
      continue;
    }
    for (std::optional<WrapPoint> point = WrapPoint{}; point;) {
      const WrappedRow row = wrap_row(graphemes, *point, width, wrap);
      if (row.shown) rows.push_back(styled(row.begin, row.end));
      point = row.next;
    }
  }
  return rows;
}

// Keeps the rows that read no changed byte and re-wraps from the last kept row's `next`. A width
// change drops all rows. Text equal to the previous text, with rows present, changes nothing.
void TextRows::update(std::string_view new_text, int new_width) {
  if (new_width != width) {
    rows.clear();
    width = new_width;
  } else {
    const auto differs = std::mismatch(text.begin(), text.end(), new_text.begin(), new_text.end());
    const auto changed = static_cast<std::size_t>(differs.first - text.begin());
    if (changed == text.size() && changed == new_text.size() && !rows.empty()) return;
    // The rows up to the first that looked at a changed byte stay.
    const auto stale = std::find_if(rows.begin(), rows.end(), [changed](const Row& row) {
      return row.depends_until > changed;
    });
    rows.erase(stale, rows.end());
  }
  text.assign(new_text);
  std::size_t pos = rows.empty() ? 0 : rows.back().next;
  bool line_start = rows.empty() || rows.back().next_line_start;
  while (pos != std::string::npos) {
    // The last line has no '\n'; its end is the text's end, and its rows continue at npos, which
    // ends the loop.
    const std::size_t line_end = std::min(text.find('\n', pos), text.size());
    const std::vector<Grapheme> line = split_graphemes(std::string_view(text).substr(pos, line_end - pos));
    std::vector<std::size_t> offsets{pos};  // where each grapheme begins, then the line's end
    for (const Grapheme& grapheme : line) offsets.push_back(offsets.back() + grapheme.bytes);
    const std::size_t after_line = line_end < text.size() ? line_end + 1 : std::string::npos;
    for (std::optional<WrapPoint> point = WrapPoint{0, line_start}; point;) {
      // Width is at least 1, so a zero or negative width still wraps, one column per row.
      const WrappedRow row = wrap_row(line, *point, std::max(1, width), Wrap::keep_indent);
      // A row depends on the byte after the last grapheme it looked at too: a mark there
      // would join that grapheme.
      const std::size_t looked_until = row.looked > line.size() ? line_end : offsets[row.looked];
      if (row.shown) {
        rows.push_back(Row{offsets[row.begin], offsets[row.end], looked_until + 1,
                           row.next ? offsets[row.next->index] : after_line, !row.next});
      }
      point = row.next;
    }
    pos = after_line;
    line_start = true;
  }
}

namespace {

using StyledRow = std::vector<std::pair<Grapheme, Style>>;

void draw_rows(Buffer& buffer, Rect area, std::span<const StyledRow> rows) {
  // Stops at the area's height. A put that takes no columns ends the row, since no later grapheme
  // of it would be drawn.
  for (std::size_t r = 0; r < rows.size() && static_cast<int>(r) < area.height; ++r) {
    int x = area.x;
    for (const auto& [grapheme, style] : rows[r]) {
      const int taken = buffer.put(x, area.y + static_cast<int>(r), grapheme, style, area.right());
      if (taken == 0) break;
      x += taken;
    }
  }
}

}  // namespace

void draw_paragraph(Buffer& buffer, Rect area, std::span<const Line> lines, Wrap wrap) {
  if (area.width <= 0 || area.height <= 0) return;
  draw_rows(buffer, area, layout_rows(lines, area.width, wrap));
}

// Draws the stored rows unstyled, from index `first` downward for as many rows as the area is
// high.
void draw_text_rows(Buffer& buffer, Rect area, const TextRows& rows, std::size_t first) {
  std::vector<StyledRow> shown;
  const auto height = static_cast<std::size_t>(std::max(0, area.height));
  for (std::size_t r = first; r < rows.rows.size() && shown.size() < height; ++r) {
    const TextRows::Row& row = rows.rows[r];
    StyledRow& styled = shown.emplace_back();
    for (Grapheme& grapheme : split_graphemes(std::string_view(rows.text).substr(row.begin, row.end - row.begin)))
      styled.emplace_back(std::move(grapheme), Style{});
  }
  draw_rows(buffer, area, shown);
}

void draw_paragraph_keeping_last(Buffer& buffer, Rect area, std::span<const Line> lines, Wrap wrap,
                                 std::size_t first) {
  if (area.width <= 0 || area.height <= 0 || lines.empty()) return;
  // All lines but the last are laid out and the first `first` rows skipped, as a scroll. The last
  // line is laid out on its own so it is always drawn.
  std::vector<StyledRow> rows = layout_rows(lines.first(lines.size() - 1), area.width, wrap);
  rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(std::min(first, rows.size())));
  std::vector<StyledRow> last = layout_rows(lines.last(1), area.width, wrap);
  const auto height = static_cast<std::size_t>(area.height);
  // Example: height 5, 6 scrolled rows and 2 last rows: the earlier rows are cut to 3, then the
  // last 2 follow. If the last line alone is taller than the area, only its top rows show.
  if (rows.size() + last.size() > height) rows.resize(height - std::min(height, last.size()));
  rows.insert(rows.end(), std::make_move_iterator(last.begin()), std::make_move_iterator(last.end()));
  draw_rows(buffer, area, rows);
}

Rect draw_block(Buffer& buffer, Rect area, std::string_view title, Style style) {
  if (area.width <= 0 || area.height <= 0) return Rect{area.x, area.y, 0, 0};
  const int right = area.right() - 1;
  const int bottom = area.bottom() - 1;
  auto put = [&](int x, int y, std::string_view symbol) {
    buffer.put(x, y, Grapheme{std::string(symbol), 1, false}, style, area.right());
  };
  for (int x = area.x; x <= right; ++x) {
    put(x, area.y, "─");
    put(x, bottom, "─");
  }
  for (int y = area.y; y <= bottom; ++y) {
    put(area.x, y, "│");
    put(right, y, "│");
  }
  // The corners are drawn after the edges and replace their ends. With width or height 1, the
  // later corners overwrite the earlier ones.
  put(area.x, area.y, "┌");
  put(right, area.y, "┐");
  put(area.x, bottom, "└");
  put(right, bottom, "┘");
  // The title starts on the top border after the corner and is clipped before the right corner.
  if (area.width > 2) buffer.put_text(area.x + 1, area.y, title, style, right);
  return Rect{area.x + 1, area.y + 1, std::max(0, area.width - 2), std::max(0, area.height - 2)};
}

Rect centered_rect(Rect screen, int width, int height) {
  const int w = std::clamp(width, 0, std::max(0, screen.width));
  const int h = std::clamp(height, 0, std::max(0, screen.height));
  // Size is clamped to the screen and the spare space halved, rounding down. Example: screen width
  // 80, width 30 gives x offset 25.
  return Rect{screen.x + (screen.width - w) / 2, screen.y + (screen.height - h) / 2, w, h};
}

}  // namespace orvane::tui
