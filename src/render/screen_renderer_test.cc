#include "render/screen_renderer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "console/sjis.h"

namespace krsx {
namespace {

// Glyphs that show where they were drawn: "A" is its cell's left pixel column, the road sign
// "道" the left and right columns of 16 pixels, the arrow "↓" the left column of 8 pixels.
BitmapFont test_font() {
  std::istringstream hex(
      "0041:80808080808080808080808080808080\n"
      "FF71:FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n"
      "9053:8001800180018001800180018001800180018001800180018001800180018001\n"
      "2193:80808080808080808080808080808080\n");
  return BitmapFont::from_hex(hex);
}

class ScreenRendererTest : public ::testing::Test {
 protected:
  Image render(RenderOptions options = {}) { return renderer_.render(text_, graphics_, options); }
  // The pixels set in colour within a rectangle, as a picture of '#' and '.', one text row a
  // pixel row.
  static std::string picture(const Image& image, int left, int top, int width, int height,
                             Rgb colour) {
    std::string out;
    for (int y = top; y < top + height; ++y) {
      for (int x = left; x < left + width; ++x) out += image.at(x, y) == colour ? '#' : '.';
      out += '\n';
    }
    return out;
  }

  BitmapFont font_ = test_font();
  ScreenRenderer renderer_{font_};
  TextPlane text_;
  GraphicsPlane graphics_;
};

TEST_F(ScreenRendererTest, PaletteUsesTheMachineNumbering) {
  const Rgb expected[8] = {{0, 0, 0},   {0, 0, 255},   {0, 255, 0},   {0, 255, 255},
                           {255, 0, 0}, {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
  for (int colour = 0; colour < 8; ++colour) EXPECT_EQ(palette_colour(colour), expected[colour]);
}

TEST_F(ScreenRendererTest, GraphicsShowThroughBlankCellsAndAroundGlyphPixels) {
  for (int x = 0; x < 16; ++x) graphics_.plot(x, 5, 4);
  graphics_.plot(639, 399, 1);
  text_.set_colour(6);
  text_.put("A");
  Image image = render();
  EXPECT_EQ(image.at(0, 5), palette_colour(6));  // the glyph's pixel wins
  EXPECT_EQ(image.at(1, 5), palette_colour(4));  // unset glyph pixels are transparent
  EXPECT_EQ(image.at(9, 5), palette_colour(4));  // a blank cell is transparent
  EXPECT_EQ(image.at(0, 6), palette_colour(6));
  EXPECT_EQ(image.at(1, 6), palette_colour(0));
  EXPECT_EQ(image.at(639, 399), palette_colour(1));
}

TEST_F(ScreenRendererTest, CellsArePlacedByRowAndColumn) {
  text_.locate(3, 5);
  text_.set_colour(2);
  text_.put("A");
  Image image = render();
  EXPECT_EQ(picture(image, 31, 32, 3, 1, palette_colour(2)), ".#.\n");
  for (int y = 0; y < 16; ++y) EXPECT_EQ(image.at(32, 32 + y), palette_colour(2)) << y;
  EXPECT_EQ(image.at(32, 31), palette_colour(0));
  EXPECT_EQ(image.at(32, 48), palette_colour(0));
}

TEST_F(ScreenRendererTest, TwoByteCharactersSpanTwoCellsAndNarrowGlyphsAreCentred) {
  text_.set_colour(7);
  text_.put(sjis("道↓ｱ"));
  Image image = render();
  Rgb white = palette_colour(7);
  // 道 in columns 1-2 (pixels 0-15), ↓ in columns 3-4 drawn 4 pixels in, ｱ fills column 5.
  EXPECT_EQ(picture(image, 0, 0, 40, 1, white), "#..............#....#...........########\n");
}

TEST_F(ScreenRendererTest, CharactersTheFontLacksAreBoxes) {
  text_.set_colour(3);
  text_.put("B");
  text_.put(sjis("水"));
  text_.put("\x01");
  Image image = render();
  Rgb cyan = palette_colour(3);
  std::string one =
      "........\n"
      ".######.\n";
  for (int i = 0; i < 12; ++i) one += ".#....#.\n";
  one +=
      ".######.\n"
      "........\n";
  EXPECT_EQ(picture(image, 0, 0, 8, 16, cyan), one);
  EXPECT_EQ(picture(image, 24, 0, 8, 16, cyan), one);
  std::string two = "................\n.##############.\n";
  for (int i = 0; i < 12; ++i) two += ".#............#.\n";
  two += ".##############.\n................\n";
  EXPECT_EQ(picture(image, 8, 0, 16, 16, cyan), two);
}

TEST_F(ScreenRendererTest, AHalfOfATwoByteCharacterAloneIsABox) {
  text_.put(sjis("道"));
  text_.locate(1, 1);
  text_.put("\x93");  // a lead byte with nothing after it stays in the cell as a lead
  Image image = render();
  ASSERT_EQ(text_.at(1, 2).kind, CellKind::single);
  EXPECT_EQ(image.at(1, 1), palette_colour(7));
  EXPECT_EQ(image.at(6, 1), palette_colour(7));
  EXPECT_EQ(image.at(9, 1), palette_colour(0));
}

TEST_F(ScreenRendererTest, CursorIsAnUnderlineOnlyWhenAsked) {
  text_.locate(2, 3);
  text_.set_colour(5);
  EXPECT_EQ(render().at(16, 31), palette_colour(0));
  Image image = render({.cursor = true});
  EXPECT_EQ(picture(image, 15, 29, 10, 3, palette_colour(5)),
            "..........\n.########.\n.########.\n");
}

}  // namespace
}  // namespace krsx
