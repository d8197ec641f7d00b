#include "adapters/inbound/tui/widgets.hpp"

#include <algorithm>
#include <utility>

namespace orvane::tui {

std::vector<Rect> split_vertical(Rect area, std::span<const Constraint> constraints) {
  const int height = std::max(0, area.height);
  std::vector<int> sizes;
  for (const Constraint& constraint : constraints) {
    const int value = std::max(0, constraint.value);
    sizes.push_back(constraint.kind == Constraint::Kind::percentage ? height * value / 100 : value);
  }
  int total = 0;
  for (int size : sizes) total += size;
  if (total <= height) {
    for (std::size_t i = 0; i < constraints.size(); ++i) {
      if (constraints[i].kind != Constraint::Kind::min) continue;
      sizes[i] += height - total;
      break;
    }
  } else {
    int excess = total - height;
    for (Constraint::Kind kind : {Constraint::Kind::percentage, Constraint::Kind::min, Constraint::Kind::length}) {
      for (std::size_t i = constraints.size(); i-- > 0 && excess > 0;) {
        if (constraints[i].kind != kind) continue;
        const int taken = std::min(excess, sizes[i]);
        sizes[i] -= taken;
        excess -= taken;
      }
    }
  }
  std::vector<Rect> rects;
  int y = area.y;
  for (int size : sizes) {
    rects.push_back(Rect{area.x, y, area.width, size});
    y += size;
  }
  return rects;
}

Line plain_line(std::string text, Style style) { return Line{Span{std::move(text), style}}; }

namespace {

using StyledGrapheme = std::pair<Grapheme, Style>;
using Row = std::vector<StyledGrapheme>;

// One line broken into rows at word boundaries: a run of blanks where a row breaks is
// dropped, and a word longer than a row is cut where the row ends.
std::vector<Row> wrap_line(const Row& items, int width, Wrap wrap) {
  std::vector<Row> rows;
  Row row;
  int used = 0;
  // Blanks where a row breaks go with the break.
  auto push_row = [&] {
    while (!row.empty() && row.back().first.blank) row.pop_back();
    rows.push_back(std::move(row));
    row.clear();
    used = 0;
  };
  auto only_blanks = [&] {
    return std::all_of(row.begin(), row.end(), [](const StyledGrapheme& item) { return item.first.blank; });
  };
  for (std::size_t start = 0; start < items.size();) {
    const bool blank = items[start].first.blank;
    std::size_t end = start;
    int run_width = 0;
    while (end < items.size() && items[end].first.blank == blank) run_width += items[end++].first.width;
    if (blank) {
      const bool row_start = row.empty();
      const bool keep = !row_start || (wrap == Wrap::keep_indent && rows.empty());
      if (keep && used + run_width <= width) {
        row.insert(row.end(), items.begin() + static_cast<std::ptrdiff_t>(start),
                   items.begin() + static_cast<std::ptrdiff_t>(end));
        used += run_width;
      } else if (!row_start) {
        push_row();
      } else if (keep) {
        // Indentation wider than the row: as much as fits.
        for (std::size_t i = start; i < end && used + items[i].first.width <= width; ++i) {
          row.push_back(items[i]);
          used += items[i].first.width;
        }
      }
      start = end;
      continue;
    }
    if (used + run_width > width && !only_blanks()) push_row();
    for (std::size_t i = start; i < end; ++i) {
      // A row always takes at least one grapheme, so a row narrower than a wide character
      // still moves on.
      if (used + items[i].first.width > width && !row.empty()) push_row();
      row.push_back(items[i]);
      used += items[i].first.width;
    }
    start = end;
  }
  if (!row.empty() || rows.empty()) push_row();
  return rows;
}

}  // namespace

std::vector<std::vector<std::pair<Grapheme, Style>>> layout_rows(std::span<const Line> lines, int width, Wrap wrap) {
  std::vector<Row> rows;
  for (const Line& line : lines) {
    Row items;
    for (const Span& span : line) {
      for (Grapheme& grapheme : split_graphemes(span.text)) items.emplace_back(std::move(grapheme), span.style);
    }
    if (wrap == Wrap::none || width <= 0) {
      rows.push_back(std::move(items));
      continue;
    }
    for (Row& row : wrap_line(items, width, wrap)) rows.push_back(std::move(row));
  }
  return rows;
}

void draw_paragraph(Buffer& buffer, Rect area, std::span<const Line> lines, Wrap wrap) {
  if (area.width <= 0 || area.height <= 0) return;
  const auto rows = layout_rows(lines, area.width, wrap);
  for (std::size_t r = 0; r < rows.size() && static_cast<int>(r) < area.height; ++r) {
    int x = area.x;
    for (const auto& [grapheme, style] : rows[r]) {
      const int taken = buffer.put(x, area.y + static_cast<int>(r), grapheme, style, area.right());
      if (taken == 0) break;
      x += taken;
    }
  }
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
  put(area.x, area.y, "┌");
  put(right, area.y, "┐");
  put(area.x, bottom, "└");
  put(right, bottom, "┘");
  if (area.width > 2) buffer.put_text(area.x + 1, area.y, title, style, right);
  return Rect{area.x + 1, area.y + 1, std::max(0, area.width - 2), std::max(0, area.height - 2)};
}

Rect centered_rect(Rect screen, int width, int height) {
  const int w = std::clamp(width, 0, std::max(0, screen.width));
  const int h = std::clamp(height, 0, std::max(0, screen.height));
  return Rect{screen.x + (screen.width - w) / 2, screen.y + (screen.height - h) / 2, w, h};
}

}  // namespace orvane::tui
