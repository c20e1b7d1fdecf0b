/*
 * Cuts the screen into tiles and finds which of them changed and which of their cells hold
 * anything to draw. Cell positions count from 1 and pixel positions from 0, so each conversion
 * subtracts one before multiplying by the cell size. The functions keep no state: the caller holds
 * the image sent before and passes it in again.
 */
#include "terminal/pixels/graphics_tiles.h"

#include "render/screen_renderer.h"

namespace krsx {

CellRect tile_cells(int tile) {
  // Tile 13 is in the second row of tiles, fourth from the left: 13 / 10 = 1 gives row 6, and 13 %
  // 10 = 3 gives column 25.
  return CellRect{(tile / kTilesAcross) * kTileRows + 1, (tile % kTilesAcross) * kTileColumns + 1,
                  kTileRows, kTileColumns};
}

Image crop_cells(const Image& screen, CellRect rect) {
  int left = (rect.column - 1) * kCellWidth, top = (rect.row - 1) * kCellHeight;
  Image out(rect.columns * kCellWidth, rect.rows * kCellHeight);
  for (int y = 0; y < out.height(); ++y)
    for (int x = 0; x < out.width(); ++x) out.set(x, y, screen.at(left + x, top + y));
  return out;
}

Image graphics_image(const GraphicsPlane& graphics) {
  Image image(kPixelWidth, kPixelHeight);
  for (int y = 0; y < kPixelHeight; ++y)
    for (int x = 0; x < kPixelWidth; ++x) image.set(x, y, palette_colour(graphics.at(x, y)));
  return image;
}

std::vector<int> changed_tiles(const Image& before, const Image& after) {
  std::vector<int> tiles;
  // Images of different sizes can't be compared pixel by pixel, so every tile counts as changed.
  bool all = before.width() != after.width() || before.height() != after.height();
  for (int tile = 0; tile < kTilesAcross * kTilesDown; ++tile) {
    if (all) {
      tiles.push_back(tile);
      continue;
    }
    CellRect cells = tile_cells(tile);
    int left = (cells.column - 1) * kCellWidth, top = (cells.row - 1) * kCellHeight;
    bool changed = false;
    for (int y = top; y < top + kTileRows * kCellHeight && !changed; ++y)
      for (int x = left; x < left + kTileColumns * kCellWidth && !changed; ++x)
        changed = !(before.at(x, y) == after.at(x, y));
    if (changed) tiles.push_back(tile);
  }
  return tiles;
}

namespace {

bool cell_has_pixels(const Image& graphics, int row, int column) {
  int left = (column - 1) * kCellWidth, top = (row - 1) * kCellHeight;
  for (int y = top; y < top + kCellHeight; ++y)
    for (int x = left; x < left + kCellWidth; ++x)
      if (!(graphics.at(x, y) == Rgb{})) return true;
  return false;
}

}  // namespace

std::vector<CellRect> cells_with_pixels(const Image& graphics, CellRect rect) {
  std::vector<CellRect> runs;
  for (int row = rect.row; row < rect.row + rect.rows; ++row) {
    for (int column = rect.column; column < rect.column + rect.columns; ++column) {
      if (!cell_has_pixels(graphics, row, column)) continue;
      // A run grows only within its row and only when this cell touches its end: pixels in columns
      // 3, 4 and 6 give a run of two cells and a run of one.
      if (!runs.empty() && runs.back().row == row &&
          runs.back().column + runs.back().columns == column)
        ++runs.back().columns;
      else
        runs.push_back(CellRect{row, column, 1, 1});
    }
  }
  return runs;
}

bool all_black(const Image& image) {
  // An image without bytes counts as black.
  for (auto byte : image.bytes())
    if (byte != 0) return false;
  return true;
}

}  // namespace krsx
