#pragma once
// What a frame is built from: a vertical layout of rows, bordered blocks with a title,
// paragraphs of styled lines with or without word wrapping, cleared rectangles and centred
// popups.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/inbound/tui/grid.hpp"

namespace orvane::tui {

struct Constraint {
  enum class Kind : std::uint8_t { length, min, percentage };
  Kind kind = Kind::length;
  int value = 0;

  static Constraint length(int rows) { return {Kind::length, rows}; }
  static Constraint min(int rows) { return {Kind::min, rows}; }
  static Constraint percentage(int percent) { return {Kind::percentage, percent}; }
};

// Splits the area from top to bottom. Fixed and minimum rows take their size, a percentage
// that share of the area's height (rounded down); rows left over go to the first minimum row.
// When the sizes do not fit, percentage rows give way first, then minimum rows, then fixed
// rows, each time the lowest first.
std::vector<Rect> split_vertical(Rect area, std::span<const Constraint> constraints);

struct Span {
  std::string text;
  Style style;
};
using Line = std::vector<Span>;

Line plain_line(std::string text, Style style = {});

enum class Wrap : std::uint8_t {
  none,         // a line longer than the area is cut at its right edge
  keep_indent,  // long lines continue at word boundaries; a line's leading blanks stay
  trim,         // as keep_indent, but leading blanks of every row are dropped
};

// The rows the lines take in an area `width` columns wide.
std::vector<std::vector<std::pair<Grapheme, Style>>> layout_rows(std::span<const Line> lines, int width, Wrap wrap);

// Draws the lines from the top-left of the area; rows below it are not shown.
void draw_paragraph(Buffer& buffer, Rect area, std::span<const Line> lines, Wrap wrap);

// A single-line border around the area with the title in its top border; the inside.
Rect draw_block(Buffer& buffer, Rect area, std::string_view title, Style style = {});

// The rectangle of that size (bounded by the screen) in the middle of the screen.
Rect centered_rect(Rect screen, int width, int height);

}  // namespace orvane::tui
