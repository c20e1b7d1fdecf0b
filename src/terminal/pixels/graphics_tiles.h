// The screen cut into tiles of whole text cells, for the terminal pixel protocols: a tile is
// sent again only when one of its pixels changed, so a new preview piece costs the few tiles it
// touches rather than the whole screen. Tiles are 8 columns by 5 rows (64x80 pixels), 10 by 5 of
// them on the 640x400 screen.
#pragma once

#include <vector>

#include "console/screen.h"
#include "image/image.h"

namespace krsx {

// Text cells, 1-based, as on the text plane.
struct CellRect {
  int row = 1;
  int column = 1;
  int rows = kTextRows;
  int columns = kTextColumns;
  bool operator==(const CellRect&) const = default;
};

constexpr int kTileColumns = 8;
constexpr int kTileRows = 5;
constexpr int kTilesAcross = kTextColumns / kTileColumns;
constexpr int kTilesDown = kTextRows / kTileRows;

// Tile 0 is at the top left, numbered row by row.
CellRect tile_cells(int tile);
// The 8x16 pixels of each cell of rect, cut from a 640x400 image.
Image crop_cells(const Image& screen, CellRect rect);
// The graphics plane as an image in the eight colours.
Image graphics_image(const GraphicsPlane& graphics);
// Tiles in which the two 640x400 images differ, in tile order; every tile when before is empty.
std::vector<int> changed_tiles(const Image& before, const Image& after);
bool all_black(const Image& image);
// The cells of rect that hold pixels of graphics (a 640x400 image) other than black, as runs of
// neighbouring cells, one cell row high, row by row from the left.
std::vector<CellRect> cells_with_pixels(const Image& graphics, CellRect rect);

}  // namespace krsx
