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

// Masks: 1 upper left, 2 upper right, 4 lower left, 8 lower right. Each quarter here is one
// colour, so it takes that colour wherever the cell stands.
const Case kWholeQuarters[] = {
    {"all black", K, {}, {0, -1, K}},
    {"all road", Y, {}, {0, -1, Y}},
    {"upper half road", K, {{0, 0, 8, 8, Y}}, {3, Y, K}},
    {"right half grass on road, even: the lower number behind", Y, {{4, 0, 4, 16, G}}, {5, Y, G}},
    {"one quarter obstacle", Y, {{4, 8, 4, 8, R}}, {8, R, Y}},
    {"three quarters water", C, {{4, 8, 4, 8, Y}}, {8, Y, C}},
    {"diagonal, even: the lower number behind", W, {{0, 0, 4, 8, B}, {4, 8, 4, 8, B}}, {6, W, B}},
};

TEST(BlockCellTest, QuartersOfOneColourKeepIt) {
  for (const Case& c : kWholeQuarters)
    for (auto [row, column] : {std::pair{1, 1}, {7, 30}, {25, 80}}) {
      BlockCell cell = block_cell(cell_of(c.fill, c.paints), row, column);
      EXPECT_EQ(cell, c.expected) << c.name << " at " << row << "," << column;
    }
}

// Quarters that hold as much of both colours take them in their order: of two alike, the earlier
// keeps the colour of more quarters.
TEST(BlockCellTest, QuartersAlikeGoInTheirOrder) {
  const Case cases[] = {
      {"road along the top of both upper quarters", K, {{0, 0, 8, 4, Y}}, {2, Y, K}},
      {"road along the top of both lower quarters", K, {{0, 8, 8, 4, Y}}, {8, Y, K}},
      {"road down the left of both left quarters", K, {{0, 0, 2, 16, Y}}, {4, Y, K}},
  };
  for (const Case& c : cases)
    for (auto [row, column] : {std::pair{1, 1}, {7, 30}, {25, 80}})
      EXPECT_EQ(block_cell(cell_of(c.fill, c.paints), row, column), c.expected)
          << c.name << " at " << row << "," << column;
}

// The colours' shares of the pixels and of the quarters, in percent, when every cell of a field
// of 12 rows by 40 columns holds the same pixels: what a long stretch of one kind of road shows.
struct Field {
  double pixels[8] = {};
  double quarters[8] = {};
};

Field field_of(const CellPixels& pixels) {
  Field field;
  for (std::uint8_t colour : pixels) field.pixels[colour] += 100.0 / pixels.size();
  constexpr int kRows = 12, kColumns = 40;
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column) {
      BlockCell cell = block_cell(pixels, row, column);
      for (int q = 0; q < 4; ++q) {
        int colour = (cell.mask & (1 << q)) ? cell.foreground : cell.background;
        field.quarters[colour] += 100.0 / (4 * kRows * kColumns);
      }
      // No cell shows a colour that none of its pixels has.
      for (int colour : {cell.foreground, cell.background})
        if (colour >= 0) {
          EXPECT_GT(field.pixels[colour], 0) << "colour " << colour;
        }
    }
  return field;
}

const Case kFeatures[] = {
    // A lane border one pixel wide at each column of the left quarters, and of the right ones.
    {"border at x 0", Y, {{0, 0, 1, 16, R}}, {}},
    {"border at x 3", Y, {{3, 0, 1, 16, R}}, {}},
    {"border at x 4", Y, {{4, 0, 1, 16, R}}, {}},
    {"border at x 7", Y, {{7, 0, 1, 16, R}}, {}},
    // A crossing line one pixel high, in the upper and in the lower half.
    {"line at y 0", Y, {{0, 0, 8, 1, R}}, {}},
    {"line at y 15", Y, {{0, 15, 8, 1, R}}, {}},
    // Single pixels, on road and on black.
    {"one obstacle pixel on road", Y, {{6, 12, 1, 1, R}}, {}},
    {"one grass pixel on black", K, {{0, 3, 1, 1, G}}, {}},
    // The edge of a preview, the bottom of a piece.
    {"grass edge on black", K, {{0, 0, 1, 16, G}}, {}},
    {"the bottom of a piece", K, {{0, 0, 8, 6, Y}}, {}},
    // Three and four colours in a cell, more than a cell can show at once.
    {"obstacle, grass and road", Y, {{0, 0, 1, 8, R}, {0, 8, 1, 8, G}}, {}},
    {"the bottom of a bordered piece", K, {{0, 0, 8, 6, Y}, {0, 0, 1, 6, R}}, {}},
    {"four: water, snow, oil and road", Y, {{0, 0, 2, 8, C}, {4, 0, 2, 8, W}, {0, 8, 3, 8, B}}, {}},
};

TEST(BlockCellTest, QuartersKeepTheColoursShareOfThePixels) {
  for (const Case& c : kFeatures) {
    // A cell shows two colours: where it holds four, the two it drops cost a few points more.
    const double kPoints = std::string(c.name).find("four") != std::string::npos ? 5.0 : 3.0;
    Field field = field_of(cell_of(c.fill, c.paints));
    for (int colour = 0; colour < 8; ++colour)
      EXPECT_NEAR(field.quarters[colour], field.pixels[colour], kPoints)
          << c.name << ", colour " << colour;
  }
}

TEST(BlockCellTest, ThresholdsSpreadAlongEveryRowAndColumn) {
  // Ten cells in a line, along either axis, side by side or every other one, fall into at least
  // seven of the ten tenths of 0 to 1: a feature that runs down a column of cells, or along a
  // row, cannot meet only low thresholds.
  for (auto threshold : {share_threshold, keep_threshold})
    for (int stride : {1, 2})
      for (int line = 1; line < 50; line += 7) {
        bool across[10] = {}, down[10] = {};
        for (int step = 0; step < 10; ++step) {
          across[static_cast<int>(threshold(line, 1 + step * stride) * 10)] = true;
          down[static_cast<int>(threshold(1 + step * stride, line) * 10)] = true;
        }
        int covered_across = 0, covered_down = 0;
        for (int tenth = 0; tenth < 10; ++tenth) {
          covered_across += across[tenth];
          covered_down += down[tenth];
        }
        EXPECT_GE(covered_across, 7) << "row " << line << ", stride " << stride;
        EXPECT_GE(covered_down, 7) << "column " << line << ", stride " << stride;
      }
}

}  // namespace
}  // namespace krsx
