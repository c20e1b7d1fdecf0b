/*
 * Checks the mirror and colour tables code by code, then the row functions against the cell
 * functions. The tables are written out again here as pairs and ranges, so a changed entry shows
 * up as a difference. Mirroring a map row depends on the toggle that the caller passes in, so
 * tests of the chain follow its value through cells and rows, while direction rows must leave it
 * alone.
 */
#include "formats/tiles.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace krsx::tiles {
namespace {

// Code 20 mirrors to itself, so in a row made from this only the cells a test puts in can change.
std::string road_row() { return std::string(25, '\x14') + "\r\n"; }

// The toggle must stay at 0, since a pair has nothing to do with the chain.
TEST(TileMirrorTest, PairsExchangeBothWays) {
  const std::vector<std::pair<int, int>> pairs = {
      {4, 5},     {6, 8},     {9, 11},    {12, 13},   {14, 16},   {17, 19},   {67, 68},
      {69, 70},   {71, 72},   {77, 78},   {79, 80},   {87, 88},   {89, 90},   {100, 102},
      {103, 105}, {113, 115}, {114, 116}, {133, 134}, {141, 143}, {142, 157}, {147, 148},
      {160, 161}, {162, 163}, {170, 171}, {174, 175}, {176, 177}, {178, 179}};
  for (auto [a, b] : pairs) {
    MirrorToggle toggle;
    EXPECT_EQ(tile_mirror(a, toggle), b) << a;
    EXPECT_EQ(tile_mirror(b, toggle), a) << b;
    EXPECT_EQ(toggle.value, 0);
  }
}

// These ranges, the pairs above and the chain codes 137, 138 and 140 together cover all 256 codes,
// so a code moved from one group to another fails a test.
TEST(TileMirrorTest, UnlistedCodesStay) {
  const std::vector<std::pair<int, int>> unchanged = {
      {0, 3},     {7, 7},     {10, 10},   {15, 15},   {18, 18},   {20, 66},   {73, 76},
      {81, 86},   {91, 99},   {101, 101}, {104, 104}, {106, 112}, {117, 132}, {135, 136},
      {139, 139}, {144, 146}, {149, 156}, {158, 159}, {164, 169}, {172, 173}, {180, 255}};
  for (auto [first, last] : unchanged) {
    for (int code = first; code <= last; ++code) {
      MirrorToggle toggle;
      EXPECT_EQ(tile_mirror(code, toggle), code) << code;
      EXPECT_EQ(toggle.value, 0) << code;
    }
  }
}

TEST(TileMirrorTest, MirroringTwiceRestoresEveryCodeOutsideTheChain) {
  for (int code = 0; code < 256; ++code) {
    // The chain cannot be undone this way: with a new toggle 140 becomes 138, and that becomes
    // 137.
    if (code == 137 || code == 138 || code == 140) continue;
    MirrorToggle toggle;
    EXPECT_EQ(tile_mirror(tile_mirror(code, toggle), toggle), code) << code;
  }
}

// Only the middle tile 138 moves the toggle; the two ends both become 138 whatever its value.
TEST(TileMirrorTest, ChainTurnsOnTheToggle) {
  MirrorToggle toggle;
  EXPECT_EQ(tile_mirror(137, toggle), 138);
  EXPECT_EQ(tile_mirror(140, toggle), 138);
  EXPECT_EQ(toggle.value, 0);
  EXPECT_EQ(tile_mirror(138, toggle), 137);
  EXPECT_EQ(toggle.value, 1);
  EXPECT_EQ(tile_mirror(138, toggle), 140);
  EXPECT_EQ(toggle.value, 0);
}

// The row is read from its last cell, so the 138 in column 20 meets the toggle first and becomes
// 137 in column 6. The one in column 4 comes second and becomes 140 in column 22. Reading from the
// front would exchange the two.
TEST(MirrorRowTest, ChainInOneRow) {
  std::string row = road_row();
  row[2] = static_cast<char>(137);  // column 3
  row[3] = static_cast<char>(138);
  row[19] = static_cast<char>(138);  // column 20
  row[20] = static_cast<char>(140);
  MirrorToggle toggle;
  std::string mirrored = mirror_row(row, RowKind::map, toggle);
  ASSERT_EQ(mirrored.size(), 27u);
  std::string expected = road_row();
  expected[4] = static_cast<char>(138);   // column 5
  expected[5] = static_cast<char>(137);   // column 6
  expected[21] = static_cast<char>(140);  // column 22
  expected[22] = static_cast<char>(138);  // column 23
  EXPECT_EQ(mirrored, expected);
  // Two middle tiles turn the toggle twice, back to 0.
  EXPECT_EQ(toggle.value, 0);
}

// With a single 138 per row, the second row differs from the first only because the toggle is
// carried over. Index 10 lands at 24 - 10 = 14.
TEST(MirrorRowTest, ToggleCarriesIntoTheNextRow) {
  std::string row = road_row();
  row[10] = static_cast<char>(138);
  MirrorToggle toggle;
  std::string first = mirror_row(row, RowKind::map, toggle);
  EXPECT_EQ(static_cast<std::uint8_t>(first[14]), 137);
  EXPECT_EQ(toggle.value, 1);
  std::string second = mirror_row(row, RowKind::map, toggle);
  EXPECT_EQ(static_cast<std::uint8_t>(second[14]), 140);
  EXPECT_EQ(toggle.value, 0);
}

TEST(MirrorRowTest, ReversesColumnsAndMirrorsEachCell) {
  std::string row;
  for (int column = 1; column <= 25; ++column) row += static_cast<char>(column);
  row += "xy";  // the row's own last two bytes are not used
  MirrorToggle toggle;
  std::string mirrored = mirror_row(row, RowKind::map, toggle);
  ASSERT_EQ(mirrored.size(), 27u);
  // Cell c of the stored row (which holds c) lands in column 26 - c.
  auto at_column = [&](int column) { return static_cast<int>(mirrored[column - 1]); };
  EXPECT_EQ(at_column(1), 25);
  EXPECT_EQ(at_column(22), 5);  // 4 mirrors to 5
  EXPECT_EQ(at_column(21), 4);  // and 5 to 4
  EXPECT_EQ(at_column(20), 8);  // 6 to 8
  EXPECT_EQ(at_column(19), 7);  // 7 stays
  EXPECT_EQ(at_column(25), 1);
  EXPECT_EQ(mirrored.substr(25), "\r\n");
}

// The row functions are the cell functions taken over a row (from its last cell, the toggle
// carried along), for every code in every column, and for rows of the chain's tiles.
TEST(MirrorRowTest, EveryCodeMirrorsAsItsCellDoes) {
  std::vector<std::string> rows;
  // Eleven rows of 25 codes cover 0 to 255; the last starts at 250 and wraps round to 0 after 255.
  for (int first = 0; first < 256; first += 25) {
    std::string row;
    for (int column = 0; column < 25; ++column) row += static_cast<char>((first + column) % 256);
    rows.push_back(row + "\r\n");
  }
  // The value sets the distance between the placed 138s: 13, 9 or 2 columns. The cells between
  // them run through 137 to 140 and so add further 138s; the number is not a count of them.
  for (int chain_middles : {2, 3, 25}) {
    std::string row;
    for (int column = 0; column < 25; ++column)
      row += static_cast<char>(column % (25 / chain_middles + 1) == 0 ? 138 : 137 + column % 4);
    rows.push_back(row + "\r\n");
  }
  // Each side keeps its own toggle over all the rows, so a turn missed in one row also shows in
  // later ones.
  MirrorToggle row_toggle;
  MirrorToggle cell_toggle;
  for (std::size_t first = 0; first < rows.size(); ++first) {
    const std::string& row = rows[first];
    std::string map_cells;
    std::string direction_cells;
    // The cells are taken from the last to the first, the order in which a map row uses up the
    // toggle.
    for (int column = 24; column >= 0; --column) {
      const auto cell = static_cast<std::uint8_t>(row[static_cast<std::size_t>(column)]);
      map_cells += static_cast<char>(tile_mirror(cell, cell_toggle));
      direction_cells += static_cast<char>(direction_mirror(cell));
    }
    EXPECT_EQ(mirror_row(row, RowKind::map, row_toggle), map_cells + "\r\n") << first;
    // A row without a 138 looks the same whatever the toggle is, so its value is compared too.
    EXPECT_EQ(row_toggle.value, cell_toggle.value) << first;
    // This call gets the map rows' toggle; if it moved it, the comparison in the next round would
    // fail.
    EXPECT_EQ(mirror_row(row, RowKind::direction, row_toggle), direction_cells + "\r\n") << first;
    std::uint8_t colours[25];
    // One byte is written per cell, so the row is cut to 25 cells: its CR LF would run past the
    // end of the array. Colours keep the order of the cells.
    colour_values_to(std::string_view(row).substr(0, 25), colours);
    for (std::size_t column = 0; column < 25; ++column)
      EXPECT_EQ(colours[column] + '0', colour_digit(static_cast<std::uint8_t>(row[column])))
          << first;
  }
}

// The last cell, 4, comes first and stays 4; the 3 before it becomes 5. The digits 0, 8 and 9 only
// change places.
TEST(MirrorRowTest, DirectionRow) {
  MirrorToggle toggle;
  EXPECT_EQ(mirror_row("0123456789012345678901234\r\n", RowKind::direction, toggle),
            "4567098123456709812345670\r\n");
}

// A map row of 25 middle tiles would leave the toggle at 1, as the count is odd; an even count
// could hide the turns.
TEST(MirrorRowTest, DirectionRowLeavesToggleAlone) {
  MirrorToggle toggle;
  mirror_row(std::string(25, static_cast<char>(138)) + "\r\n", RowKind::direction, toggle);
  EXPECT_EQ(toggle.value, 0);
}

// The image of d is 8 - d, so 4 stays as it is. The codes 47 and 58 lie just outside the digits,
// and 13 and 10 are CR and LF.
TEST(DirectionMirrorTest, DigitsOneToSevenBecomeEightLess) {
  const std::vector<std::pair<char, char>> cases = {{'0', '0'}, {'1', '7'}, {'2', '6'}, {'3', '5'},
                                                    {'4', '4'}, {'5', '3'}, {'6', '2'}, {'7', '1'},
                                                    {'8', '8'}, {'9', '9'}};
  for (auto [code, image] : cases) EXPECT_EQ(direction_mirror(code), image) << code;
  for (int code : {0, 13, 10, 47, 58, 255}) EXPECT_EQ(direction_mirror(code), code) << code;
}

// The codes are mostly the first and last of a colour range, where a limit that is off by one
// would show.
TEST(ColourDigitTest, Table) {
  const std::vector<std::pair<int, char>> cases = {
      {0, '6'},   {10, '6'},  {13, '6'},  {39, '6'},  {40, '4'},  {80, '4'},
      {81, '1'},  {84, '1'},  {85, '3'},  {86, '7'},  {87, '1'},  {92, '1'},
      {93, '6'},  {96, '6'},  {97, '2'},  {98, '2'},  {99, '6'},  {100, '6'},
      {167, '6'}, {168, '2'}, {171, '2'}, {172, '6'}, {186, '6'}, {187, '1'},
      {188, '1'}, {189, '6'}, {191, '6'}, {192, '0'}, {255, '0'}};
  for (auto [code, digit] : cases) EXPECT_EQ(colour_digit(code), digit) << code;
}

// Callers turn the digit into a number by subtracting '0', so a character outside 0 to 7 would
// give a colour value out of range.
TEST(ColourDigitTest, EveryCodeHasADigitFromZeroToSeven) {
  for (int code = 0; code < 256; ++code) {
    char digit = colour_digit(code);
    EXPECT_GE(digit, '0') << code;
    EXPECT_LE(digit, '7') << code;
  }
}

}  // namespace
}  // namespace krsx::tiles
