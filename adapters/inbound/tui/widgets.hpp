#pragma once
// What a frame is built from: a vertical stack of areas that give way in a set order when
// rows run short, bordered blocks with a title, paragraphs of styled lines with or without
// word wrapping, the wrapped rows of a long text kept from frame to frame, cleared rectangles
// and centred popups.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "adapters/inbound/tui/grid.hpp"

namespace orvane::tui {

// One area of a vertical stack: the rows it asks for, and the fewest rows that show anything
// (a bordered block needs three; with fewer only its border would show).
struct AreaRows {
  int rows = 0;
  int least = 1;
};

// One step of giving way when the rows asked for do not fit: the area shrinks down to `floor`.
struct GiveWay {
  std::size_t area = 0;
  int floor = 0;
};

// The rows of each area within `height`: the rows asked for when they fit; otherwise the areas
// give way step by step in the order given, and an area left with fewer rows than its least
// gets none. Rows left over go to the `fill` area while it has rows.
std::vector<int> fit_rows(std::span<const AreaRows> areas, int height, std::span<const GiveWay> order,
                          std::optional<std::size_t> fill);

// Areas of those heights stacked from the top of `area`, cut at its bottom.
std::vector<Rect> stack_rows(Rect area, std::span<const int> rows);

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

// Where the wrapping of a line goes on: the index of the next grapheme, and whether it is the
// line's first row (the only one that shows leading blanks, with `Wrap::keep_indent`).
struct WrapPoint {
  std::size_t index = 0;
  bool line_start = true;
};

// One row of a line, wrapped from a point on.
struct WrappedRow {
  std::size_t begin = 0;  // the graphemes shown: [begin, end)
  std::size_t end = 0;
  // The row depends on the graphemes before this index and on nothing after: the break was
  // decided there. One past the line's size when the row saw the line's end.
  std::size_t looked = 0;
  std::optional<WrapPoint> next;  // where the next row starts; none when the line is done
  bool shown = true;  // false: only blanks were left, and they go with the break before
};

// Greedy word wrapping of one row: a run of blanks where a row breaks is dropped, and a word
// longer than a row is cut where the row ends; a row always takes at least one grapheme. Each
// row depends only on the graphemes it looked at, so wrapping can go on from any `next` point
// and text added at a line's end changes only the rows that looked there.
WrappedRow wrap_row(std::span<const Grapheme> line, WrapPoint from, int width, Wrap wrap);

// The rows the lines take in an area `width` columns wide.
std::vector<std::vector<std::pair<Grapheme, Style>>> layout_rows(std::span<const Line> lines, int width, Wrap wrap);

// The rows of a text split at its line feeds and wrapped with spaces kept, kept from one frame
// to the next for a text that is edited at its end: only the rows that looked at what changed
// are laid out again, so a frame costs what the changed rows cost, whatever the text's length.
struct TextRows {
  struct Row {
    std::size_t begin = 0;  // the bytes shown: [begin, end)
    std::size_t end = 0;
    std::size_t depends_until = 0;  // the row stays right while the bytes before this stay
    std::size_t next = 0;           // where the next row starts (npos after the text's last row)
    bool next_line_start = false;
  };

  std::string text;  // as laid out
  int width = -1;
  std::vector<Row> rows;

  // Lays out what changed since the last call.
  void update(std::string_view text, int width);
};

// Draws the rows from `first` on from the top-left of the area.
void draw_text_rows(Buffer& buffer, Rect area, const TextRows& rows, std::size_t first);

// Draws the lines from the top-left of the area; rows below it are not shown.
void draw_paragraph(Buffer& buffer, Rect area, std::span<const Line> lines, Wrap wrap);
// As `draw_paragraph`, but when the rows do not all fit, the last line (a popup's hint of how
// to close it) keeps its rows at the bottom and the rows above it are cut; those are shown
// from their row `first` on (a paragraph scrolled down).
void draw_paragraph_keeping_last(Buffer& buffer, Rect area, std::span<const Line> lines, Wrap wrap,
                                 std::size_t first = 0);

// A single-line border around the area with the title in its top border; the inside.
Rect draw_block(Buffer& buffer, Rect area, std::string_view title, Style style = {});

// The rectangle of that size (bounded by the screen) in the middle of the screen.
Rect centered_rect(Rect screen, int width, int height);

}  // namespace orvane::tui
