// The graphics plane as real pixels on a terminal that speaks the kitty graphics protocol. Images
// go only where cells hold pixels: each run of such cells in a cell row is one image, sent as PNG
// and placed over exactly those cells, so the terminal scales it to its own cell size and it
// stays aligned with the text. The images lie at z-index 0, over the cells they cover; the
// terminal display gives them only cells without text, so the text is drawn as usual beside
// them. (Below the text, at a negative z-index, kitty 0.26 stopped clearing the glyphs of
// rewritten cells anywhere on the screen: old text stayed under the new until a full redraw.)
// The plane is looked at in tiles (graphics_tiles.h): only the tiles that changed are sent again.
// Replies are suppressed (q=2) and the cursor stays where it was (C=1), so nothing comes back on
// the keyboard and the text is not moved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "terminal/pixels/graphics_tiles.h"

namespace krsx {

// The base of the image ids used here; the image of a run of cells starting at row r and column
// c (1-based) is kKittyFirstImageId + (r - 1) * 80 + c - 1.
inline constexpr std::uint32_t kKittyFirstImageId = 0x4B5200;
std::uint32_t kitty_image_id(CellRect run);

// Moves the cursor to rect's top-left cell and sends pixels (rect's size in 8x16 cells) as image
// id, placed over the rect's columns and rows, replacing an earlier image of that id.
std::string kitty_place(const Image& pixels, CellRect rect, std::uint32_t image_id);
// Removes an image and its placement.
std::string kitty_delete(std::uint32_t image_id);

// The sender for one terminal: keeps the plane as last sent, and sends only changed tiles. Cells
// without pixels get no image (an image that was there is deleted), since the terminal's
// background is black already.
class KittyPlane {
 public:
  // Bytes that bring the terminal up to date with graphics (a 640x400 image); empty when nothing
  // changed. The cursor position afterwards is the one of the last tile sent.
  std::string update(const Image& graphics);
  // Deletes every image sent, for the end of the run or a full redraw.
  std::string clear();

 private:
  Image sent_;
  // The images placed in each tile.
  std::vector<std::vector<std::uint32_t>> placed_ =
      std::vector<std::vector<std::uint32_t>>(kTilesAcross * kTilesDown);
};

// Standard base64 with padding.
std::string base64(std::string_view bytes);

}  // namespace krsx
