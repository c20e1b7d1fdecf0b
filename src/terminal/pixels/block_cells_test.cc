#include "terminal/pixels/block_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krsx {
namespace {

// Colours 0 to 7 as digits.
constexpr int R = 4, Y = 6, G = 2, K = 0, C = 3, W = 7, B = 1;

// A cell filled with one colour, with rectangles painted over it.
struct Paint {
  int x, y, width, height, colour;
};

CellPixels cell_of(int fill, const std::vector<Paint>& paints) {
  CellPixels pixels;
  pixels.fill(static_cast<std::uint8_t>(fill));
  for (const Paint& paint : paints)
    for (int y = paint.y; y < paint.y + paint.height; ++y)
      for (int x = paint.x; x < paint.x + paint.width; ++x)
        pixels[y * kBlockCellWidth + x] = static_cast<std::uint8_t>(paint.colour);
  return pixels;
}

struct Case {
  const char* name;
  int fill;
  std::vector<Paint> paints;
  BlockCell expected;
};

// Masks: 1 upper left, 2 upper right, 4 lower left, 8 lower right.
const Case kCases[] = {
    {"all black", K, {}, {0, -1, K}},
    {"all road", Y, {}, {0, -1, Y}},
    // A lane border one pixel wide at each column of the left quarters, and of the right ones.
    {"border at x 0", Y, {{0, 0, 1, 16, R}}, {5, R, Y}},
    {"border at x 1", Y, {{1, 0, 1, 16, R}}, {5, R, Y}},
    {"border at x 2", Y, {{2, 0, 1, 16, R}}, {5, R, Y}},
    {"border at x 3", Y, {{3, 0, 1, 16, R}}, {5, R, Y}},
    {"border at x 4", Y, {{4, 0, 1, 16, R}}, {10, R, Y}},
    {"border at x 7", Y, {{7, 0, 1, 16, R}}, {10, R, Y}},
    // A crossing line one pixel high, in the upper and in the lower half.
    {"line at y 0", Y, {{0, 0, 8, 1, R}}, {3, R, Y}},
    {"line at y 7", Y, {{0, 7, 8, 1, R}}, {3, R, Y}},
    {"line at y 8", Y, {{0, 8, 8, 1, R}}, {12, R, Y}},
    {"line at y 15", Y, {{0, 15, 8, 1, R}}, {12, R, Y}},
    // One pixel is enough for a marking colour, on road and on black.
    {"one obstacle pixel on road", Y, {{6, 12, 1, 1, R}}, {8, R, Y}},
    {"one grass pixel on black", K, {{0, 3, 1, 1, G}}, {1, G, K}},
    // Road against black goes by the count, a tie to road.
    {"one road pixel on black", K, {{0, 0, 1, 1, Y}}, {0, -1, K}},
    {"half road, half black in every quarter", K, {{0, 4, 8, 8, Y}}, {0, -1, Y}},
    {"the bottom of a piece", K, {{0, 0, 8, 6, Y}}, {3, Y, K}},
    // Grass edge beside road, the edge of a preview beside black.
    {"grass edge on road", Y, {{0, 0, 1, 16, G}}, {5, G, Y}},
    {"grass edge on black", K, {{0, 0, 1, 16, G}}, {5, G, K}},
    // Two marking colours of one rank in a quarter: more pixels win, a tie the lower number.
    {"water and snow, more snow", Y, {{0, 0, 1, 8, C}, {1, 0, 2, 8, W}}, {1, W, Y}},
    {"water and snow, even", Y, {{0, 0, 1, 8, C}, {1, 0, 1, 8, W}}, {1, C, Y}},
    {"obstacle outranks oil", Y, {{0, 0, 3, 8, B}, {3, 0, 1, 1, R}}, {1, R, Y}},
    {"obstacle outranks grass", G, {{0, 0, 1, 16, R}}, {5, R, G}},
    // Three colours: the highest rank stays, with the most common of the others.
    {"obstacle, grass and road", Y, {{0, 0, 1, 8, R}, {0, 8, 1, 8, G}}, {1, R, Y}},
    {"the bottom of a bordered piece", K, {{0, 0, 8, 6, Y}, {0, 0, 1, 6, R}}, {1, R, K}},
    // A marking colour over most of the cell is the background.
    {"three quarters water", C, {{4, 8, 4, 8, Y}}, {8, Y, C}},
};

TEST(BlockCellTest, KeepsOnePixelFeaturesAndPicksTwoColours) {
  for (const Case& c : kCases) {
    BlockCell cell = block_cell(cell_of(c.fill, c.paints));
    EXPECT_EQ(cell.mask, c.expected.mask) << c.name;
    EXPECT_EQ(cell.foreground, c.expected.foreground) << c.name;
    EXPECT_EQ(cell.background, c.expected.background) << c.name;
  }
}

TEST(BlockCellTest, RanksMarkingColoursOverRoadOverBlack) {
  EXPECT_GT(colour_rank(R), colour_rank(B));
  for (int marking : {B, C, W}) EXPECT_GT(colour_rank(marking), colour_rank(G));
  EXPECT_GT(colour_rank(G), colour_rank(Y));
  EXPECT_GT(colour_rank(Y), colour_rank(K));
}

}  // namespace
}  // namespace krsx
