#include "terminal/pixels/sixel_graphics.h"

#include <gtest/gtest.h>

#include <string_view>

#include "testing/graphics_decode.h"
#include "render/screen_renderer.h"
#include "console/sjis.h"

namespace krsx {
namespace {

// A terminal of 80x25 cells of cell.width x cell.height pixels that paints the sixel images it
// is sent at the cursor cell. Colour registers are read from the sequence itself.
struct SixelTerminal {
  explicit SixelTerminal(CellSize cell)
      : cell(cell), canvas(kTextColumns * cell.width, kTextRows * cell.height) {}
  CellSize cell;
  Image canvas;
  int row = 1, column = 1;
  std::vector<std::string> problems;
  int images = 0;

  void feed(std::string_view bytes) {
    while (!bytes.empty()) {
      if (bytes.substr(0, 2) == "\x1b[") {
        bytes.remove_prefix(2);
        row = test::graphics_decode::take_number(bytes);
        bytes.remove_prefix(1);  // ';'
        column = test::graphics_decode::take_number(bytes);
        bytes.remove_prefix(1);  // 'H'
      } else if (bytes.substr(0, 2) == "\x1bP") {
        auto end = bytes.find("\x1b\\");
        paint(bytes.substr(2, end - 2));
        bytes.remove_prefix(end + 2);
        ++images;
      } else {
        problems.push_back("a byte outside any sequence");
        bytes.remove_prefix(1);
      }
    }
  }

  void paint(std::string_view s) {
    if (s.substr(0, 6) != "0;1;0q") problems.push_back("unexpected DCS parameters");
    s.remove_prefix(6);
    test::graphics_decode::paint_sixel_data(s, (column - 1) * cell.width, (row - 1) * cell.height,
                                            canvas, problems, {.stray_bytes = true});
  }
};

class SixelPlaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 25; ++x) graphics_.plot(112 + x, 20 + y, 1 + (x / 3 + y / 7) % 7);
    text_.locate(3, 15);
    text_.set_colour(6);
    text_.put(sjis("道"));  // over the strip: the sixel must carry the text too
    text_.locate(14, 1);
    text_.put("SELECT ? ");  // in a tile without graphics: left to the terminal's text
  }
  BitmapFont font_;
  TextPlane text_;
  GraphicsPlane graphics_;
};

TEST_F(SixelPlaneTest, CellsWithPixelsShowTheComposedScreenScaledToTheCells) {
  ScreenRenderer renderer(font_);
  Image screen = renderer.render(text_, graphics_);
  for (CellSize cell : {CellSize{8, 16}, CellSize{10, 20}, CellSize{7, 15}}) {
    SixelPlane plane;
    SixelTerminal terminal(cell);
    auto update = plane.update(screen, graphics_image(graphics_), cell);
    terminal.feed(update.bytes);
    EXPECT_TRUE(terminal.problems.empty()) << terminal.problems.front();
    // The strip's cells, rows 2 to 5 and columns 15 to 18, one image for each cell row of each
    // tile (columns 15 and 16 in tile 1, 17 and 18 in tile 2).
    EXPECT_EQ(terminal.images, 8) << cell.width;
    int wrong = 0;
    for (int y = 0; y < terminal.canvas.height(); ++y) {
      for (int x = 0; x < terminal.canvas.width(); ++x) {
        int cell_column = x / cell.width, cell_row = y / cell.height;
        bool with_pixels = cell_row >= 1 && cell_row <= 4 && cell_column >= 14 && cell_column <= 17;
        // Nearest neighbour within each image, as the encoder scales each one on its own; the
        // text cells around the strip (the menu, the prompt) are left to the terminal.
        int image_left = cell_column < 16 ? 14 : 16, image_x = x - image_left * cell.width;
        int source_x = image_left * kCellWidth + image_x * kCellWidth / cell.width;
        int source_y =
            cell_row * kCellHeight + (y - cell_row * cell.height) * kCellHeight / cell.height;
        Rgb want = with_pixels ? screen.at(source_x, source_y) : Rgb{};
        wrong += !(terminal.canvas.at(x, y) == want);
      }
    }
    EXPECT_EQ(wrong, 0) << cell.width << "x" << cell.height;
  }
}

TEST_F(SixelPlaneTest,
       TextChangesUnderGraphicsResendTheirCellsAndCellsThatLoseTheirPixelsAreReleased) {
  ScreenRenderer renderer(font_);
  SixelPlane plane;
  CellSize cell{8, 16};
  auto first = plane.update(renderer.render(text_, graphics_), graphics_image(graphics_), cell);
  EXPECT_FALSE(first.bytes.empty());
  EXPECT_TRUE(plane.update(renderer.render(text_, graphics_), graphics_image(graphics_), cell)
                  .bytes.empty());

  text_.locate(14, 1);
  text_.put("SELECT ? Y");  // no graphics there: nothing to send
  EXPECT_TRUE(plane.update(renderer.render(text_, graphics_), graphics_image(graphics_), cell)
                  .bytes.empty());

  text_.locate(3, 15);
  text_.put("AB");
  auto again = plane.update(renderer.render(text_, graphics_), graphics_image(graphics_), cell);
  SixelTerminal terminal(cell);
  terminal.feed(again.bytes);
  EXPECT_EQ(terminal.images, 4);  // the strip's cells of tile 1, a cell row at a time

  graphics_.clear();
  auto cleared = plane.update(renderer.render(text_, graphics_), graphics_image(graphics_), cell);
  EXPECT_TRUE(cleared.bytes.empty());
  EXPECT_EQ(cleared.released, (std::vector<CellRect>{{2, 15, 1, 2},
                                                     {3, 15, 1, 2},
                                                     {4, 15, 1, 2},
                                                     {5, 15, 1, 2},
                                                     {2, 17, 1, 2},
                                                     {3, 17, 1, 2},
                                                     {4, 17, 1, 2},
                                                     {5, 17, 1, 2}}));
}

TEST(SixelEncodeTest, RunsAreCompressedAndEveryPixelIsPainted) {
  Image red(40, 7, palette_colour(4));
  red.set(39, 6, palette_colour(2));
  std::string bytes = sixel_encode(red, 40, 7);
  EXPECT_NE(bytes.find("#4!40~"), std::string::npos) << bytes;
  SixelTerminal terminal(CellSize{40, 7});
  terminal.feed(bytes);
  EXPECT_TRUE(terminal.problems.empty()) << terminal.problems.front();
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(terminal.canvas.at(x, y), red.at(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace krsx
