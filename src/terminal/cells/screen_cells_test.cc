/*
 * Checks the path from planes to cells in three steps: the glyph storage, the block chosen for one
 * cell's pixels, and a whole screen mixing text and pixels. Each case draws on fresh planes, and
 * expected glyphs are compared as UTF-8 bytes.
 */
#include "terminal/cells/screen_cells.h"

#include <gtest/gtest.h>

#include "console/sjis.h"

namespace krsx {
namespace {

using Part = ShownCell::Part;

void fill(GraphicsPlane& graphics, int x0, int y0, int width, int height, int colour) {
  for (int y = y0; y < y0 + height; ++y)
    for (int x = x0; x < x0 + width; ++x) graphics.plot(x, y, colour);
}

TEST(CellGlyphTest, KeepsTheBytesAndComparesByThemAlone) {
  // Glyphs of one size that differ in one byte, a blank and nothing, and one too long to hold.
  EXPECT_EQ(CellGlyph("\u2580").view(), "\u2580");
  EXPECT_NE(CellGlyph("\u2580"), CellGlyph("\u2584"));
  EXPECT_NE(CellGlyph(" "), CellGlyph(""));
  EXPECT_NE(CellGlyph("a"), CellGlyph("ab"));
  EXPECT_EQ(CellGlyph(std::string("\u30b3")), CellGlyph("\u30b3"));
  EXPECT_TRUE(CellGlyph().empty());
  // Three characters of three bytes make nine, over the room of seven, so the whole glyph is
  // replaced rather than cut inside a character.
  EXPECT_EQ(CellGlyph("\u30b3\u30b3\u30b3").view(), "?");
}

TEST(RenderPixelsTest, ChoosesTheQuadrantBlockAndItsColours) {
  struct Case {
    const char* name;
    int x, y, width, height, colour;  // one filled rectangle inside the cell at (1,1)
    std::string glyph;
    int foreground, background;
  };
  // Cells of a single colour come out as a blank over that colour, with the initial colour 7 as
  // foreground, so "full" expects background 5 and no solid block.
  const Case cases[] = {
      {"empty", 0, 0, 0, 0, 0, " ", 7, 0},
      {"full", 0, 0, 8, 16, 5, " ", 7, 5},
      {"upper half", 0, 0, 8, 8, 2, "\u2580", 2, 0},
      {"lower half", 0, 8, 8, 8, 2, "\u2584", 2, 0},
      {"right half", 4, 0, 4, 16, 1, "\u2590", 1, 0},
      {"one quarter", 0, 0, 4, 8, 4, "\u2598", 4, 0},
      {"the lower right quarter", 4, 8, 4, 8, 4, "\u2597", 4, 0},
      {"upper half of road", 0, 0, 8, 8, 6, "\u2580", 6, 0},
  };
  for (const auto& c : cases) {
    GraphicsPlane graphics;
    fill(graphics, c.x, c.y, c.width, c.height, c.colour);
    ShownCell cell = render_pixels(graphics, 1, 1);
    EXPECT_EQ(cell.glyph, c.glyph) << c.name;
    EXPECT_EQ(cell.foreground, c.foreground) << c.name;
    EXPECT_EQ(cell.background, c.background) << c.name;
  }
}

TEST(RenderPixelsTest, AThirdColourGivesWayInTwoColourCells) {
  GraphicsPlane graphics;
  fill(graphics, 0, 0, 8, 8, 6);  // two quarters yellow
  fill(graphics, 0, 8, 4, 8, 1);  // one blue, one black
  ShownCell cell = render_pixels(graphics, 1, 1);
  // The road stays, and the lower quarters share one of their colours.
  EXPECT_EQ(cell.glyph, "\u2580");
  EXPECT_EQ(cell.foreground, 6);
  // Blue and black each fill one lower quarter, so neither outweighs the other and the test
  // accepts both.
  EXPECT_TRUE(cell.background == 1 || cell.background == 0) << cell.background;
}

TEST(RenderScreenTest, TextCoversPixelsAndTwoByteCharactersTakeTwoCells) {
  TextPlane text;
  GraphicsPlane graphics;
  // 80 by 16 pixels lie behind the first ten cells of row 1: index 3 shows colour 4 through its
  // blank, while index 10 is past the edge and black.
  fill(graphics, 0, 0, 80, 16, 4);
  text.set_colour(3);
  text.put(sjis("aコ "));
  ShownScreen screen = render_screen(text, graphics);
  EXPECT_EQ(screen[0][0], (ShownCell{"a", 3, 0, Part::single}));
  EXPECT_EQ(screen[0][1], (ShownCell{"コ", 3, 0, Part::lead}));
  EXPECT_EQ(screen[0][2], (ShownCell{"", 3, 0, Part::trail}));
  EXPECT_EQ(screen[0][3], (ShownCell{" ", 7, 4, Part::single}));  // a blank shows the pixels
  EXPECT_EQ(screen[0][10], (ShownCell{" ", 7, 0, Part::single}));
}

}  // namespace
}  // namespace krsx
