#pragma once
// The cell grid a frame is drawn into: one cell per terminal column and row, each holding one
// character (with its combining marks) and a style. A wide character takes two cells, the
// second left empty. Comparing two grids gives the cells a terminal must be sent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::tui {

// Palette colours of the frame (foreground only; the background is never set).
inline constexpr std::uint8_t cyan = 6;
inline constexpr std::uint8_t dark_grey = 8;
inline constexpr std::uint8_t light_red = 9;
inline constexpr std::uint8_t light_blue = 12;

struct Style {
  std::optional<std::uint8_t> foreground;  // palette colour; none: the terminal's default
  bool bold = false;

  bool operator==(const Style&) const = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const Rect&) const = default;
  int right() const { return x + width; }
  int bottom() const { return y + height; }
};

struct Cell {
  std::string symbol = " ";  // empty: the second half of the wide character before it
  Style style;

  bool operator==(const Cell&) const = default;
};

// One character as drawn: a base character and the zero-width characters after it.
struct Grapheme {
  std::string text;
  int width = 1;  // 1 or 2
  bool blank = false;  // white space
  std::size_t bytes = 0;  // the bytes of the text it was split from
};

// The graphemes of a text. Controls are drawn as blanks, so no control byte ever reaches the
// terminal; zero-width characters join the character before them (or a blank at the start).
std::vector<Grapheme> split_graphemes(std::string_view text);

// Columns the text takes on a terminal.
int display_width(std::string_view text);

class Buffer {
 public:
  explicit Buffer(Rect area);

  const Rect& area() const { return area_; }
  const Cell& at(int x, int y) const;

  // Puts one grapheme at (x, y); a wide one that would stick out of `limit_right` (or the
  // buffer) is not drawn. Half-overwritten wide characters become blanks. Returns the columns
  // taken (0 when nothing was drawn).
  int put(int x, int y, const Grapheme& grapheme, Style style, int limit_right);
  // Writes the text from (x, y) up to the column `limit_right`; returns the columns used.
  int put_text(int x, int y, std::string_view text, Style style, int limit_right);
  // Sets the style of every cell of the rectangle, keeping the characters.
  void set_style(Rect rect, Style style);
  // Blanks the rectangle (default style).
  void clear(Rect rect);

  // A row as text (the characters only), for tests and diagnostics.
  std::string row_text(int y) const;

 private:
  Cell& cell(int x, int y);
  bool contains(int x, int y) const;

  Rect area_;
  std::vector<Cell> cells_;
};

struct CellChange {
  int x = 0;
  int y = 0;
  const Cell* cell = nullptr;
};

// The cells of `next` that differ from `previous`, row by row; every cell when the two
// grids differ in size. The empty second halves of wide characters are not listed.
std::vector<CellChange> changed_cells(const Buffer& previous, const Buffer& next);

}  // namespace orvane::tui
