// The magnified view of a piece: the pixels of a box of the graphics plane, one terminal cell for
// each pixel column and each two pixel rows, drawn with the upper half block in the colour of the
// upper pixel over the background of the lower one, so that every pixel shows as it is (one
// pixel is one tile of a preview). Beside the quadrant blocks of the small preview, which can
// only keep the colours' proportions, this shows lane borders, obstacles, water and grass
// exactly. Pure: the terminal display places the rows and sends them.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"
#include "terminal/cells/screen_cells.h"

namespace krsx {

// The largest box the view shows: a preview piece is 25 pixels wide and 50 or 60 high.
inline constexpr int kMagnifiedWidth = 32;
inline constexpr int kMagnifiedHeight = 60;

// The part of a stroke the view shows: at most kMagnifiedWidth columns from its left and the
// lowest kMagnifiedHeight rows, where the drawing ended.
PixelBox magnified_box(const PixelBox& stroke);

// The cells of the box, row by row: ceil(height / 2) rows of width cells. A pixel row below the
// box counts as black.
std::vector<std::vector<ShownCell>> magnified_rows(const GraphicsPlane& graphics,
                                                   const PixelBox& box);

// One row of cells as bytes for the terminal: colours set where they change, then reset.
std::string magnified_row_bytes(const std::vector<ShownCell>& cells);

}  // namespace krsx
