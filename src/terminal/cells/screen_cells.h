// The terminal cells that show the two planes, as a pure function of them: each text cell as
// its UTF-8 glyph in its colour, a two-byte character as a lead cell and a trail cell, and each
// blank text cell as the quadrant block character that approximates its 8x16 pixels
// (block_cells.h). The terminal display draws these cells; benchmarks and tests call them alone.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/screen.h"

namespace krsx {

// What one terminal cell shows. A two-byte character is a lead cell holding the glyph and a trail
// cell with an empty glyph.
struct ShownCell {
  enum class Part : std::uint8_t { single, lead, trail };
  std::string glyph;  // UTF-8; empty: unknown (never matches) or a trail
  int foreground = -1;
  int background = -1;
  Part part = Part::single;
  bool operator==(const ShownCell&) const = default;
};

using ShownLine = std::array<ShownCell, kTextColumns>;

// The machine's colour numbers in the ANSI palette, whose red and blue are the other way round.
inline constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
using ShownScreen = std::array<ShownLine, kTextRows>;

// The terminal cells for the two planes.
ShownScreen render_screen(const TextPlane& text, const GraphicsPlane& graphics);
// The same for one row, 1 to 25; without graphics the blank cells stay blank. The blank cells
// whose column is set in `kept` keep what line holds: they were rendered from the same pixels
// before (a blank cell's block is a function of its pixels and its place alone).
using KeptColumns = std::array<bool, kTextColumns>;
void render_row(const TextPlane& text, const GraphicsPlane* graphics, int row, ShownLine& line,
                const KeptColumns* kept = nullptr);
// The block character and colours for the pixels behind one text cell.
ShownCell render_pixels(const GraphicsPlane& graphics, int row, int column);
// Whether a text cell lets the pixels behind it show (a blank).
inline bool shows_pixels(const Cell& cell) {
  return cell.kind == CellKind::single && cell.byte == ' ';
}

}  // namespace krsx
