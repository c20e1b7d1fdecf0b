/*
 * Plays the bytes from the kitty sender into a small model terminal and compares the picture it
 * ends up with to the graphics plane itself. The model keeps images by id, so replacing and
 * deleting work on state carried from one feed to the next. Deviations from the expected protocol
 * are collected as text, not asserted on the spot, and the tests look at that list afterwards.
 * Since a plane sends only differences, a test must keep feeding the same terminal from the same
 * plane.
 */
#include "terminal/pixels/kitty_graphics.h"

#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include "testing/graphics_decode.h"
#include "render/screen_renderer.h"
#include "image/png_file.h"

namespace krsx {
namespace {

// A terminal that understands cursor moves and the kitty graphics commands that KittyPlane
// sends; it keeps each placed image's pixels on a canvas of 8x16-pixel cells.
struct KittyTerminal {
  struct Placement {
    int row, column, rows, columns;
    Image pixels;
  };
  // Ordered by image id, which grows by row and then column, so a walk over it visits runs in
  // reading order.
  std::map<std::uint32_t, Placement> placements;
  std::vector<std::string> problems;
  int row = 1, column = 1;

  // Takes whole sequences only: the cursor survives between calls, but a half-received image does
  // not, so all chunks of an image must come in one call.
  void feed(std::string_view bytes) {
    std::string payload;
    std::map<std::string, std::string> keys;
    while (!bytes.empty()) {
      if (bytes.substr(0, 2) == "\x1b[") {
        auto end = bytes.find('H');
        auto semicolon = bytes.find(';');
        row = std::stoi(std::string(bytes.substr(2, semicolon - 2)));
        // For "\x1b[2;15H" the semicolon is at 3 and the H at 6, so two characters from 4 give
        // column 15.
        column = std::stoi(std::string(bytes.substr(semicolon + 1, end - semicolon - 1)));
        bytes.remove_prefix(end + 1);
      } else if (bytes.substr(0, 3) == "\x1b_G") {
        auto end = bytes.find("\x1b\\");
        std::string_view command = bytes.substr(3, end - 3);
        bytes.remove_prefix(end + 2);
        auto semicolon = command.find(';');
        auto these = test::graphics_decode::kitty_keys(command.substr(0, semicolon));
        // Counted before the lookups below, because operator[] inserts a missing key and would
        // inflate the number.
        const std::size_t given = these.size();
        if (these["q"] != "2") problems.push_back("a command without q=2");
        if (these["a"] == "d") {
          placements.erase(static_cast<std::uint32_t>(std::stoul(these["i"])));
          continue;
        }
        // Without a semicolon there is no payload; npos + 1 would wrap to 0 and take the keys for
        // data.
        std::string_view chunk =
            semicolon == std::string_view::npos ? "" : command.substr(semicolon + 1);
        if (chunk.size() > 4096) problems.push_back("a chunk above 4096 bytes");
        // Both are empty only between images. The first chunk's keys describe the whole image, so
        // they are kept until the last chunk has come.
        if (payload.empty() && keys.empty())
          keys = these;
        else if (given != 2)
          problems.push_back("keys beyond m and q in a later chunk");
        payload += chunk;
        if (these["m"] == "1") continue;
        if (keys["a"] != "T" || keys["f"] != "100" || keys["z"] != "0" || keys["C"] != "1")
          problems.push_back("unexpected keys");
        auto image = decode_png(test::graphics_decode::unbase64(payload));
        if (!image) {
          problems.push_back("payload is no PNG");
        } else {
          // The image lands where the cursor stands now, and an earlier one with the same id is
          // replaced.
          placements[static_cast<std::uint32_t>(std::stoul(keys["i"]))] =
              Placement{row, column, std::stoi(keys["r"]), std::stoi(keys["c"]), *image};
        }
        payload.clear();
        keys.clear();
      } else {
        problems.push_back("a byte outside any sequence");
        bytes.remove_prefix(1);
      }
    }
  }

  // The canvas as the placed images show it over black.
  Image canvas() const {
    Image out(kPixelWidth, kPixelHeight);
    for (const auto& [id, placed] : placements) {
      // The model does not scale: an image whose pixels do not fit its cells exactly is left out,
      // so its area stays blank and the comparison with the plane shows it.
      if (placed.pixels.width() != placed.columns * kCellWidth ||
          placed.pixels.height() != placed.rows * kCellHeight) {
        continue;
      }
      for (int y = 0; y < placed.pixels.height(); ++y)
        for (int x = 0; x < placed.pixels.width(); ++x)
          out.set((placed.column - 1) * kCellWidth + x, (placed.row - 1) * kCellHeight + y,
                  placed.pixels.at(x, y));
    }
    return out;
  }
};

// A preview strip as the course maker draws one: 25 pixels wide, 50 rows, from (112, 20).
void draw_strip(GraphicsPlane& graphics, int left, int top) {
  // The colour runs from 1 to 7 and is never 0, so every pixel of the strip counts as lit.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 25; ++x) graphics.plot(left + x, top + y, 1 + (x / 3 + y / 7) % 7);
}

TEST(Base64Test, EncodesWithPadding) {
  // The lengths cover both kinds of padding and none. The last input needs its explicit length,
  // since it holds a zero byte that would otherwise end the string.
  struct Case {
    std::string in, out;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {std::string("\xff\x00\x10", 3), "/wAQ"}};
  for (const auto& c : cases) EXPECT_EQ(base64(c.in), c.out) << c.in;
}

TEST(KittyPlaneTest, TerminalShowsThePlaneAtTheRightCells) {
  GraphicsPlane graphics;
  draw_strip(graphics, 112, 20);
  draw_strip(graphics, 142, 120);
  graphics.plot(639, 399, 7);
  KittyPlane plane;
  KittyTerminal terminal;
  terminal.feed(plane.update(graphics_image(graphics)));
  // front() is evaluated only when the check fails, so it is not called on an empty list.
  EXPECT_TRUE(terminal.problems.empty()) << terminal.problems.front();
  EXPECT_TRUE(terminal.canvas() == graphics_image(graphics));
  // Only cells with pixels are covered, a run of them in a cell row of a tile at a time: the
  // first strip (x 112-136, y 20-69) is cells 15 to 18 of rows 2 to 5, cut at the tile edge
  // after column 16; the corner pixel is the one cell (25, 80).
  std::vector<std::pair<int, int>> origins;
  int cells = 0;
  for (const auto& [id, placed] : terminal.placements) {
    EXPECT_EQ(placed.rows, 1);
    EXPECT_EQ(id, kitty_image_id(CellRect{placed.row, placed.column, 1, placed.columns}));
    cells += placed.columns;
    // Rows up to 5 pick out the first strip, as the second starts at row 8.
    if (placed.row <= 5) origins.emplace_back(placed.row, placed.column);
  }
  EXPECT_EQ(origins, (std::vector<std::pair<int, int>>{
                         {2, 15}, {2, 17}, {3, 15}, {3, 17}, {4, 15}, {4, 17}, {5, 15}, {5, 17}}));
  // 16 cells of the first strip, 4 x 4 of the second (x 142-166: columns 18 to 21, rows 8 to
  // 11), and the corner.
  EXPECT_EQ(cells, 16 + 16 + 1);
  const auto& corner = terminal.placements.at(kitty_image_id(CellRect{25, 80, 1, 1}));
  EXPECT_EQ(corner.row, 25);
  EXPECT_EQ(corner.column, 80);
  EXPECT_EQ(corner.columns, 1);
}

TEST(KittyPlaneTest, OnlyChangedTilesAreSentAgainAndCellsThatLoseTheirPixelsAreCleared) {
  GraphicsPlane graphics;
  draw_strip(graphics, 112, 20);
  KittyPlane plane;
  KittyTerminal terminal;
  terminal.feed(plane.update(graphics_image(graphics)));
  EXPECT_EQ(plane.update(graphics_image(graphics)), "");

  const std::size_t strip_images = terminal.placements.size();
  graphics.plot(300, 300, 4);  // the cell (19, 38), in tile 34
  const std::uint32_t spot = kitty_image_id(CellRect{19, 38, 1, 1});
  std::string second = plane.update(graphics_image(graphics));
  // The closing comma keeps the id from matching the start of a longer number.
  EXPECT_EQ(second.find("i=" + std::to_string(kitty_image_id(CellRect{2, 15, 1, 2})) + ","),
            std::string::npos);  // the strip's tiles did not change
  terminal.feed(second);
  EXPECT_EQ(terminal.placements.size(), strip_images + 1);
  EXPECT_EQ(terminal.placements.count(spot), 1u);
  EXPECT_TRUE(terminal.canvas() == graphics_image(graphics));

  // Colour 0 unlights the cell's only pixel, so its image has to be deleted, not sent again as
  // black.
  graphics.plot(300, 300, 0);
  terminal.feed(plane.update(graphics_image(graphics)));
  EXPECT_EQ(terminal.placements.count(spot), 0u);
  EXPECT_TRUE(terminal.canvas() == graphics_image(graphics));

  terminal.feed(plane.clear());
  EXPECT_TRUE(terminal.placements.empty());
  EXPECT_TRUE(terminal.problems.empty());
}

TEST(KittyPlaneTest, LargeImagesAreSentInChunks) {
  // Four tiles by two are the 32 columns and 10 rows of the rect below, 256x160 pixels.
  Image noisy(kTileColumns * kCellWidth * 4, kTileRows * kCellHeight * 2);
  unsigned state = 12345;  // noise that PNG cannot squeeze into one chunk
  for (int y = 0; y < noisy.height(); ++y) {
    for (int x = 0; x < noisy.width(); ++x) {
      state = state * 1103515245u + 12345u;
      // The upper bits are used because the low bits of such a generator repeat after a few steps.
      noisy.set(x, y, palette_colour(static_cast<int>(state >> 16) % 8));
    }
  }
  KittyTerminal terminal;
  std::string bytes = kitty_place(noisy, CellRect{3, 9, 10, 32}, 7);
  EXPECT_GT(bytes.size(), 3 * 4096u);
  terminal.feed(bytes);
  EXPECT_TRUE(terminal.problems.empty()) << terminal.problems.front();
  // Stops the test here if the image is missing, since at() below would throw.
  ASSERT_EQ(terminal.placements.count(7), 1u);
  EXPECT_TRUE(terminal.placements.at(7).pixels == noisy);
  EXPECT_EQ(terminal.placements.at(7).row, 3);
  EXPECT_EQ(terminal.placements.at(7).column, 9);
}

}  // namespace
}  // namespace krsx
