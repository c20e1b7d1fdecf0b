// The screen as real pixels on a terminal that shows sixel images. A sixel image covers the text
// cells under it, so images go only where cells hold pixels: each run of such cells in a cell
// row is sent as the whole screen there (text and graphics composed by the renderer), scaled by
// nearest neighbour to the terminal's cell size in pixels so that the image covers exactly those
// cells. A cell of text without pixels stays the terminal's own, in its own font; a cell that
// holds both is drawn in the image. The screen is looked at in tiles (graphics_tiles.h), so a
// change costs only the tiles it touches. Colours are the eight of the palette, registers 0-7.
// The images stop above the last row of the screen: a sixel image that reaches the bottom row
// leaves the cursor below it, and the terminal would scroll; that row keeps its text (and shows
// its graphics as the block characters of the text display).
#pragma once

#include <string>
#include <vector>

#include "terminal/pixels/graphics_tiles.h"
#include "render/screen_renderer.h"

namespace krsx {

// The terminal's cell size in pixels.
struct CellSize {
  int width = kCellWidth;
  int height = kCellHeight;
  bool operator==(const CellSize&) const = default;
};

// A DCS sixel sequence of pixels scaled to width x height, every pixel painted.
std::string sixel_encode(const Image& pixels, int width, int height);
// Moves the cursor to rect's top-left cell and sends the screen's pixels under rect, scaled to
// cover rect at the given cell size.
std::string sixel_place(const Image& screen, CellRect rect, CellSize cell);

// The rows that sixel images may cover, from the top.
inline constexpr int kSixelRows = kTextRows - 1;
// The part of a tile that its sixel image covers.
CellRect sixel_cells(int tile);

// The sender for one terminal: keeps the screen and the graphics as last sent.
class SixelPlane {
 public:
  struct Update {
    std::string bytes;
    // Cells that lost their pixels: the display must redraw their text itself, since the last
    // image sent there still covers them.
    std::vector<CellRect> released;
  };
  // screen: the renderer's image; graphics: the graphics plane alone (graphics_image()).
  Update update(const Image& screen, const Image& graphics, CellSize cell);
  // Forget what was sent, after the terminal's screen was cleared or redrawn.
  void reset();

 private:
  static std::size_t cell_index(int row, int column);

  Image sent_screen_;
  // The text cells that an image covers, row by row.
  std::vector<bool> covered_ = std::vector<bool>(kTextRows * kTextColumns, false);
  CellSize cell_;
};

}  // namespace krsx
