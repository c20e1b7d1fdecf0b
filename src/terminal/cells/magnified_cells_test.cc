#include "terminal/cells/magnified_cells.h"

#include <gtest/gtest.h>

namespace krsx {
namespace {

// A preview piece as the course maker draws it: 25 pixels a row, row after row, with a one-pixel
// red border down column 8 and a green edge down column 0, and one spot of water.
GraphicsPlane bordered_piece(int left, int top, int rows) {
  GraphicsPlane graphics;
  for (int y = top; y < top + rows; ++y)
    for (int x = 0; x < 25; ++x) {
      int colour = x == 0 ? 2 : x == 8 ? 4 : 6;
      if (y == top + 7 && x == 12) colour = 3;
      graphics.plot(left + x, y, colour);
    }
  return graphics;
}

TEST(MagnifiedCellsTest, EveryPixelShowsAsItIs) {
  for (int rows : {50, 60, 7}) {
    GraphicsPlane graphics = bordered_piece(112, 20, rows);
    PixelBox box = magnified_box(graphics.stroke());
    ASSERT_EQ(box, (PixelBox{112, 20, 136, 20 + rows - 1}));
    auto cells = magnified_rows(graphics, box);
    ASSERT_EQ(cells.size(), static_cast<std::size_t>((rows + 1) / 2));
    for (std::size_t r = 0; r < cells.size(); ++r) {
      ASSERT_EQ(cells[r].size(), 25u);
      for (int x = 0; x < 25; ++x) {
        const ShownCell& cell = cells[r][x];
        int upper = graphics.at(112 + x, 20 + 2 * static_cast<int>(r));
        int y_lower = 20 + 2 * static_cast<int>(r) + 1;
        int lower = y_lower < 20 + rows ? graphics.at(112 + x, y_lower) : 0;
        int shown_upper = cell.glyph == " " ? cell.background : cell.foreground;
        EXPECT_EQ(shown_upper, upper) << "row " << r << " column " << x;
        EXPECT_EQ(cell.background, lower) << "row " << r << " column " << x;
      }
    }
  }
}

TEST(MagnifiedCellsTest, TheBoxIsTheLastPieceDrawn) {
  // Pieces 1 and 2 one below the other make one stroke; the view keeps its lowest 60 rows.
  GraphicsPlane graphics = bordered_piece(112, 20, 100);
  EXPECT_EQ(graphics.stroke(), (PixelBox{112, 20, 136, 119}));
  EXPECT_EQ(magnified_box(graphics.stroke()), (PixelBox{112, 60, 136, 119}));
  // A piece drawn in the second column, higher up, is a stroke of its own.
  for (int y = 120; y < 170; ++y)
    for (int x = 0; x < 25; ++x) graphics.plot(142 + x, y, 6);
  EXPECT_EQ(graphics.stroke(), (PixelBox{142, 120, 166, 169}));
  // So is one drawn after a wait, at the same place.
  graphics.start_stroke();
  graphics.plot(142, 120, 4);
  EXPECT_EQ(graphics.stroke(), (PixelBox{142, 120, 142, 120}));
  graphics.clear();
  EXPECT_TRUE(graphics.stroke().empty());
}

TEST(MagnifiedCellsTest, RowBytesSetColoursOnlyWhereTheyChange) {
  std::vector<ShownCell> cells = {{"\u2580", 4, 6, ShownCell::Part::single},
                                  {"\u2580", 4, 6, ShownCell::Part::single},
                                  {" ", 7, 6, ShownCell::Part::single},
                                  {"\u2580", 1, 0, ShownCell::Part::single}};
  EXPECT_EQ(magnified_row_bytes(cells), "\x1b[31;43m\u2580\u2580 \x1b[34;40m\u2580\x1b[0m");
}

}  // namespace
}  // namespace krsx
