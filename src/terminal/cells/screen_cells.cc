#include "terminal/cells/screen_cells.h"

#include <cstring>

#include "terminal/cells/glyphs.h"
#include "render/screen_renderer.h"
#include "terminal/pixels/block_cells.h"
#include "base/index.h"

namespace krsx {
namespace {

using Part = ShownCell::Part;

// Quadrant blocks by the quarters drawn in the foreground: bit 0 upper left, 1 upper right,
// 2 lower left, 3 lower right.
constexpr CellGlyph kQuadrants[16] = {" ",      "\u2598", "\u259D", "\u2580", "\u2596", "\u258C",
                                      "\u259E", "\u259B", "\u2597", "\u259A", "\u2590", "\u259C",
                                      "\u2584", "\u2599", "\u259F", "\u2588"};

}  // namespace

ShownCell render_pixels(const GraphicsPlane& graphics, int row, int column) {
  int x0 = (column - 1) * kCellWidth;
  int y0 = (row - 1) * kCellHeight;
  CellPixels pixels;
  if (row >= 1 && row <= kTextRows && column >= 1 && column <= kTextColumns) {
    // A row of the cell at a time, straight from the plane: this is most of a frame's work. A
    // row of the cell is one word; most cells are of one colour (black, the inside of a road),
    // and those are known from the copy alone.
    static_assert(kBlockCellWidth == sizeof(std::uint64_t));
    // The plane's rows lie one after another, or a plane never plotted gives one black row for
    // all: the step from one row to the next is found once.
    const std::uint8_t* top = graphics.row(y0) + x0;
    const std::ptrdiff_t step = graphics.row(y0 + 1) - graphics.row(y0);
    std::uint64_t first = 0, differ = 0;
    std::memcpy(&first, top, sizeof first);
#pragma GCC unroll 16
    for (int y = 0; y < kBlockCellHeight; ++y) {
      std::uint64_t word;
      std::memcpy(&word, top + y * step, sizeof word);
      std::memcpy(&pixels[as_index(y * kBlockCellWidth)], &word, sizeof word);
      differ |= word ^ first;
    }
    const std::uint64_t one_colour = (first & 0xFF) * 0x0101010101010101ull;
    if (differ == 0 && first == one_colour)
      return ShownCell{" ", kInitialColour, static_cast<int>(first & 7), Part::single};
  } else {
    for (int y = 0; y < kBlockCellHeight; ++y)
      for (int x = 0; x < kBlockCellWidth; ++x)
        pixels[as_index(y * kBlockCellWidth + x)] =
            static_cast<std::uint8_t>(graphics.at(x0 + x, y0 + y));
  }
  BlockCell block = block_cell(pixels, row, column);
  if (block.mask == 0) return ShownCell{" ", kInitialColour, block.background, Part::single};
  return ShownCell{kQuadrants[block.mask], block.foreground, block.background, Part::single};
}

void render_row(const TextPlane& text, const GraphicsPlane* graphics, int row, ShownLine& line,
                const KeptColumns* kept) {
  const auto& cells = text.row_cells(row);
  for (int column = 1; column <= kTextColumns; ++column) {
    const Cell& cell = at_place(cells, column);
    ShownCell& shown = at_place(line, column);
    if (shows_pixels(cell)) {
      if (kept && at_place(*kept, column)) continue;
      shown = graphics ? render_pixels(*graphics, row, column)
                       : ShownCell{" ", kInitialColour, 0, Part::single};
      continue;
    }
    shown = ShownCell{"?", cell.colour & 7, 0, Part::single};
    if (cell.kind == CellKind::single) {
      shown.glyph = cell_glyph_utf8(std::string(1, static_cast<char>(cell.byte)));
    } else if (cell.kind == CellKind::lead && column < kTextColumns &&
               at_place(cells, column + 1).kind == CellKind::trail) {
      std::string bytes{static_cast<char>(cell.byte),
                        static_cast<char>(at_place(cells, column + 1).byte)};
      shown.glyph = cell_glyph_utf8(bytes);
      shown.part = Part::lead;
      at_place(line, column + 1) = ShownCell{"", shown.foreground, 0, Part::trail};
      ++column;
    }
    // A half of a character without its other half shows as "?".
  }
}

ShownScreen render_screen(const TextPlane& text, const GraphicsPlane& graphics) {
  ShownScreen screen;
  for (int row = 1; row <= kTextRows; ++row)
    render_row(text, &graphics, row, at_place(screen, row));
  return screen;
}

}  // namespace krsx
