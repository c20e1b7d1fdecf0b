#include "console/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/sjis.h"

namespace krsx {
namespace {

TEST(TextPlane, PrintsAtTheCursorInTheCurrentColour) {
  TextPlane plane;
  plane.locate(3, 2);
  plane.set_colour(6);
  plane.put("COURSE NO 1 ");
  EXPECT_EQ(plane.row_bytes(3).substr(0, 14), " COURSE NO 1  ");
  EXPECT_EQ(plane.at(3, 2).colour, 6);
  EXPECT_EQ(plane.at(3, 1).colour, kInitialColour);
  EXPECT_EQ(plane.cursor_column(), 14);
}

TEST(TextPlane, TwoByteCharactersTakeTwoCells) {
  TextPlane plane;
  plane.put(sjis("ｺｰｽコース"));
  EXPECT_EQ(plane.at(1, 3).kind, CellKind::single);  // half-width katakana: one cell each
  EXPECT_EQ(plane.at(1, 4).kind, CellKind::lead);
  EXPECT_EQ(plane.at(1, 5).kind, CellKind::trail);
  EXPECT_EQ(plane.cursor_column(), 10);
}

TEST(TextPlane, WrapsAtColumn80AndMovesAStraddlingCharacterWhole) {
  TextPlane plane;
  plane.put(std::string(79, 'x'));
  plane.put(sjis("コ"));
  EXPECT_EQ(plane.at(1, 80).byte, ' ');
  EXPECT_EQ(plane.at(2, 1).kind, CellKind::lead);
  plane.locate(5, 79);
  plane.put("abc");
  EXPECT_EQ(plane.at(5, 80).byte, 'b');
  EXPECT_EQ(plane.at(6, 1).byte, 'c');
}

TEST(TextPlane, LineEndsBelowRow24ScrollRows1To24) {
  TextPlane plane;
  plane.locate(1, 1);
  plane.put("top");
  plane.locate(25, 1);
  plane.put("status");
  plane.locate(24, 1);
  plane.put("last");
  plane.new_line();
  EXPECT_EQ(plane.cursor_row(), 24);
  EXPECT_EQ(plane.row_bytes(23).substr(0, 4), "last");
  EXPECT_EQ(plane.row_bytes(24), std::string(80, ' '));
  EXPECT_EQ(plane.row_bytes(1).substr(0, 3), "   ");
  EXPECT_EQ(plane.row_bytes(25).substr(0, 6), "status");
}

TEST(TextPlane, OverwritingHalfACharacterBlanksTheOtherHalf) {
  TextPlane plane;
  plane.put(sjis("コ"));
  plane.locate(1, 2);
  plane.put("x");
  EXPECT_EQ(plane.at(1, 1).byte, ' ');
  EXPECT_EQ(plane.at(1, 1).kind, CellKind::single);
  EXPECT_EQ(plane.at(1, 2).byte, 'x');
}

// Runs of one-byte characters are written a row at a time: they must still wrap at column 80,
// stay on row 25 there, scroll below row 24, and blank the far half of a two-byte character they
// cut at either end.
TEST(TextPlane, OneByteRunsWrapAndCutTwoByteCharacters) {
  struct Case {
    int row, column;
    std::string text;
    int check_row;
    std::string expected_start;  // the first bytes of check_row
    int cursor_row, cursor_column;
  };
  const std::string kana = sjis("コース");  // three two-byte characters on row 1, columns 1 to 6
  const Case cases[] = {
      {1, 2, "xy", 1, " xy " + sjis("ス") + " ", 1, 4},
      {1, 4, "z", 1, sjis("コ") + " z" + sjis("ス"), 1, 5},
      {1, 78, "abcde", 2, "de ", 2, 3},
      {25, 79, "abc", 25, "c ", 25, 2},
      {24, 80, std::string(82, 'w'), 24, "w ", 24, 2},  // scrolls twice
  };
  for (const Case& c : cases) {
    TextPlane plane;
    plane.put(kana);
    plane.locate(c.row, c.column);
    plane.put(c.text);
    EXPECT_EQ(plane.row_bytes(c.check_row).substr(0, c.expected_start.size()), c.expected_start)
        << c.row << "," << c.column;
    EXPECT_EQ(plane.cursor_row(), c.cursor_row) << c.row << "," << c.column;
    EXPECT_EQ(plane.cursor_column(), c.cursor_column) << c.row << "," << c.column;
    for (int column = 1; column < kTextColumns; ++column) {
      bool lead = plane.at(1, column).kind == CellKind::lead;
      EXPECT_EQ(lead, plane.at(1, column + 1).kind == CellKind::trail) << c.row << "," << c.column;
    }
  }
}

TEST(GraphicsPlane, PlotsInsideAndPassesOverOutside) {
  GraphicsPlane plane;
  plane.plot(112, 20, 6);
  plane.plot(-1, 5, 3);
  plane.plot(640, 0, 3);
  EXPECT_EQ(plane.at(112, 20), 6);
  EXPECT_EQ(plane.at(639, 399), 0);
  EXPECT_EQ(plane.at(640, 0), 0);
}

// A display redraws the text rows whose band of pixels changed, so every change must be counted
// in its own band and in no other.
TEST(GraphicsPlane, CountsChangesPerBandOf16Rows) {
  GraphicsPlane plane;
  auto bands = [&] {
    std::array<std::uint64_t, kBands> revisions{};
    for (int band = 0; band < kBands; ++band) revisions[band] = plane.band_revision(band);
    return revisions;
  };
  auto before = bands();
  plane.plot(5, 47, 2);   // band 2
  plane.plot(5, 48, 2);   // band 3
  plane.plot(-1, 50, 2);  // outside: no change
  auto after = bands();
  for (int band = 0; band < kBands; ++band)
    EXPECT_EQ(after[band] != before[band], band == 2 || band == 3) << band;
  plane.clear();
  auto cleared = bands();
  for (int band = 0; band < kBands; ++band) EXPECT_NE(cleared[band], after[band]) << band;
}

// A display redraws only the cells whose pixels changed, so a row of pixels must count in every
// 8-pixel block it touches, at its edges too, and in no other.
TEST(GraphicsPlane, CountsChangesPerBlockBehindEachTextCell) {
  GraphicsPlane plane;
  auto blocks = [&] {
    std::vector<std::uint32_t> revisions;
    for (int band = 0; band < kBands; ++band)
      for (int block = 0; block < kBlocksAcross; ++block)
        revisions.push_back(plane.block_revision(band, block));
    return revisions;
  };
  const std::uint8_t colours[25] = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6,
                                    7, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4};
  struct Plot {
    int x, y, count;
    std::vector<std::pair<int, int>> touched;  // band, block
  };
  const Plot plots[] = {
      {172, 20, 25, {{1, 21}, {1, 22}, {1, 23}, {1, 24}}},  // x 172 to 196
      {176, 35, 8, {{2, 22}}},                              // one block exactly
      {-3, 399, 5, {{24, 0}}},                              // cut at the left edge
      {630, 0, 25, {{0, 78}, {0, 79}}},                     // cut at the right edge
      {10, 400, 5, {}},                                     // below the plane
  };
  for (const Plot& p : plots) {
    const auto before = blocks();
    plane.plot_row(p.x, p.y, colours, p.count);
    const auto after = blocks();
    for (int band = 0; band < kBands; ++band)
      for (int block = 0; block < kBlocksAcross; ++block) {
        const std::size_t at = static_cast<std::size_t>(band * kBlocksAcross + block);
        const bool touched = std::find(p.touched.begin(), p.touched.end(),
                                       std::pair{band, block}) != p.touched.end();
        EXPECT_EQ(after[at] != before[at], touched)
            << p.x << "," << p.y << ": " << band << " " << block;
      }
  }
  const auto before = blocks();
  plane.plot(639, 17, 3);  // band 1, the last block
  EXPECT_NE(blocks()[static_cast<std::size_t>(kBlocksAcross + 79)], before[kBlocksAcross + 79]);
  plane.clear();
  const auto cleared = blocks();
  for (std::size_t at = 0; at < cleared.size(); ++at) EXPECT_NE(cleared[at], before[at]) << at;
}

}  // namespace
}  // namespace krsx
