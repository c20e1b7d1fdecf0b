/*
 * Crops a stroke of the graphics plane, pairs its pixel rows into half-block cells, and encodes a
 * row of cells as escape sequences. The three functions are meant to run in that order and share
 * no state. Each encoded row sets its own colours and ends with a reset, so rows can be sent
 * independently.
 */
#include "terminal/cells/magnified_cells.h"

#include <algorithm>

namespace krsx {
namespace {

constexpr const char* kUpperHalf = "\u2580";

}  // namespace

PixelBox magnified_box(const PixelBox& stroke) {
  if (stroke.empty()) return stroke;
  PixelBox box = stroke;
  box.right = std::min(box.right, box.left + kMagnifiedWidth - 1);
  // Box edges are inclusive, hence the + 1: a stroke from y 20 to 119 gets 119 - 60 + 1 = 60 as
  // its top.
  box.top = std::max(box.top, box.bottom - kMagnifiedHeight + 1);
  return box;
}

std::vector<std::vector<ShownCell>> magnified_rows(const GraphicsPlane& graphics,
                                                   const PixelBox& box) {
  std::vector<std::vector<ShownCell>> rows;
  for (int y = box.top; y <= box.bottom; y += 2) {
    std::vector<ShownCell>& cells = rows.emplace_back();
    for (int x = box.left; x <= box.right; ++x) {
      int upper = graphics.at(x, y);
      int lower = y + 1 <= box.bottom ? graphics.at(x, y + 1) : 0;
      if (upper == lower)
        cells.push_back(ShownCell{" ", kInitialColour, lower, ShownCell::Part::single});
      else
        cells.push_back(ShownCell{kUpperHalf, upper, lower, ShownCell::Part::single});
    }
  }
  return rows;
}

std::string magnified_row_bytes(const std::vector<ShownCell>& cells) {
  std::string out;
  int foreground = -1, background = -1;
  for (const ShownCell& cell : cells) {
    std::string codes;
    // A blank shows no foreground, so its colour is neither sent nor remembered.
    if (cell.glyph != " " && cell.foreground != foreground) {
      codes += "3" + std::to_string(kAnsiColour[cell.foreground & 7]);
      foreground = cell.foreground;
    }
    if (cell.background != background) {
      if (!codes.empty()) codes += ';';
      codes += "4" + std::to_string(kAnsiColour[cell.background & 7]);
      background = cell.background;
    }
    if (!codes.empty()) out += "\x1b[" + codes + "m";
    out += cell.glyph.view();
  }
  return out + "\x1b[0m";
}

}  // namespace krsx
