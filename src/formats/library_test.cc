/*
 * Checks the library layout and the lane codes against literal values, so that a changed constant
 * shows up here and not only in damaged files. The layout tests compare the position functions
 * with written-out tables and with each other, then add up row sizes to show that the pieces join.
 * The code tests go from single cells to whole rows and on to pairs of codes, with damaged and
 * cut-off input among them.
 */
#include "formats/library.h"
#include "testing/case_names.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace krsx::library {
namespace {

// Numbers of one and two digits take different cuts: 5 is padded to "005" and loses one character,
// 12 to "0012" and loses two.
TEST(LibraryNamesTest, FileNameKeepsTwoDigits) {
  EXPECT_EQ(file_name(1), "KRSXLIB.M01");
  EXPECT_EQ(file_name(5), "KRSXLIB.M05");
  EXPECT_EQ(file_name(12), "KRSXLIB.M12");
  EXPECT_EQ(file_name(80), "KRSXLIB.M80");
}

// Each series digit takes a block of eight numbers: digit 0 ends at 8, and digit 9 runs from 8 x 9
// + 1 = 73 to 80.
TEST(LibraryNamesTest, LibraryNumberOfSeriesDigitAndCourse) {
  EXPECT_EQ(library_number(0, 1), 1);
  EXPECT_EQ(library_number(0, 8), 8);
  EXPECT_EQ(library_number(1, 4), 12);
  EXPECT_EQ(library_number(9, 1), 73);
  EXPECT_EQ(library_number(9, 8), 80);
}

// The first step is 1409 bytes, a header line of 27, a section header of 32 and 1350 bytes of
// rows; the later steps are 1377, having no section header.
constexpr std::int64_t kMapLines[kPieces] = {1,    1410, 2787, 4164,  5541,
                                             6918, 8295, 9672, 11049, 12426};
// Each entry is the map library's value plus 14072, as in 12426 + 14072 = 26498.
constexpr std::int64_t kDirectionLines[kPieces] = {14073, 15482, 16859, 18236, 19613,
                                                   20990, 22367, 23744, 25121, 26498};

TEST(LibraryPositionsTest, HeaderLinePositions) {
  for (int piece = 0; piece < kPieces; ++piece) {
    EXPECT_EQ(header_line_position(piece), kMapLines[piece]) << "piece " << piece;
    EXPECT_EQ(header_line_position(piece, kDirectionOffset), kDirectionLines[piece])
        << "piece " << piece;
  }
}

TEST(LibraryPositionsTest, RowsFollowTheirHeaderLine) {
  // The start piece's rows come after its header line and the section header.
  EXPECT_EQ(first_row_position(0), 60);
  // 1 + 27 + 32 = 60, where 32 is the length of the section header.
  EXPECT_EQ(first_row_position(0), header_line_position(0) + kHeaderLineBytes + 32);
  for (int piece = 1; piece < kPieces; ++piece) {
    EXPECT_EQ(first_row_position(piece), 60 + 1377 * piece);
    EXPECT_EQ(first_row_position(piece), header_line_position(piece) + kHeaderLineBytes);
    EXPECT_EQ(first_row_position(piece, kDirectionOffset), 60 + 1377 * piece + 14072);
  }
}

// Adding the row bytes to a piece's first row must give the next header line: for piece 0, 60 + 27
// x 50 = 1410.
TEST(LibraryPositionsTest, PiecesFillTheLibraryWithoutGaps) {
  for (int piece = 0; piece < kLastPiece; ++piece) {
    std::int64_t end = first_row_position(piece) + 27 * rows_in_piece(piece);
    EXPECT_EQ(end, header_line_position(piece + 1)) << "piece " << piece;
  }
  // The last piece ends exactly where the direction library begins.
  EXPECT_EQ(header_line_position(kLastPiece), 12426);
  // The sum is the position just past the last row, hence the 1 taken off: 12453 + 1620 - 1 =
  // 14072.
  EXPECT_EQ(first_row_position(kLastPiece) + 27 * rows_in_piece(kLastPiece) - 1, kLibraryBytes);
  EXPECT_EQ(kLibraryBytes * 2, kFileBytes);
}

TEST(LibraryPositionsTest, RowsPerPiece) {
  for (int piece = 0; piece < kLastPiece; ++piece) EXPECT_EQ(rows_in_piece(piece), 50);
  EXPECT_EQ(rows_in_piece(kLastPiece), 60);
}

// The section header follows the 27 bytes of the start piece's header line, so it begins at 1 + 27
// = 28, and at 14100 with the direction offset added.
TEST(LibraryPositionsTest, SectionHeaderPositions) {
  EXPECT_EQ(section_header_position(), 28);
  EXPECT_EQ(section_header_position(kDirectionOffset), 14100);
}

TEST(HeaderLineTest, ComposedLine) {
  EXPECT_EQ(header_line("krsx.md1", 1, 1410), "000000 krsx.md1-1 0001410\r\n");
  EXPECT_EQ(header_line("krsx.md1", 0, 1), "000000 krsx.md1-0 0000001\r\n");
  EXPECT_EQ(header_line("krsx.vd1", 0, 14073), "000000 krsx.vd1-0 0014073\r\n");
  EXPECT_EQ(header_line("krsx.vd8", 9, 26498), "000000 krsx.vd8-9 0026498\r\n");
}

TEST(HeaderLineTest, EveryPieceLineIs27BytesAndNamesItsOwnPosition) {
  for (int piece = 0; piece < kPieces; ++piece) {
    for (int offset : {0, kDirectionOffset}) {
      std::int64_t position = header_line_position(piece, offset);
      std::string line = header_line("krsx.md3", piece, position);
      // This has to be an ASSERT, because the substr calls below would throw on a line that is too
      // short.
      ASSERT_EQ(line.size(), static_cast<std::size_t>(kHeaderLineBytes));
      // Six code characters, a blank, the eight of the name, a dash, the piece digit and a blank
      // take the indexes 0 to 17, so the position starts at 18 and the line end at 25.
      EXPECT_EQ(std::stoll(line.substr(18, 7)), position);
      EXPECT_EQ(line[16], '0' + piece);
      EXPECT_EQ(line.substr(25), "\r\n");
    }
  }
}

TEST(HeaderLineTest, CodesReadBack) {
  std::string line = "101110 krsx.md1-1 0001410\r\n";
  EXPECT_EQ(entry_code(line), "101");
  EXPECT_EQ(exit_code(line), "110");
  // A line fresh from header_line has zeros for codes, which read as every lane open.
  EXPECT_EQ(entry_code(header_line("krsx.md1", 4, 5541)), "000");
  EXPECT_EQ(exit_code(header_line("krsx.md1", 4, 5541)), "000");
}

TEST(HeaderLineTest, ShortLineGivesShortCodes) {
  EXPECT_EQ(entry_code("10"), "10");
  EXPECT_EQ(exit_code("10"), "");
  // With four characters only the first lane of the exit code is left.
  EXPECT_EQ(exit_code("1010"), "0");
}

TEST(ObstacleTest, BoundsAreInclusive) {
  EXPECT_FALSE(is_obstacle(39));
  EXPECT_TRUE(is_obstacle(40));
  EXPECT_TRUE(is_obstacle(80));
  EXPECT_FALSE(is_obstacle(81));
  EXPECT_FALSE(is_obstacle(0));
  EXPECT_FALSE(is_obstacle(255));
}

// A 27-byte row of road with the given 1-based columns holding an obstacle.
std::string row_with(std::initializer_list<int> obstacle_columns, char obstacle = 45) {
  // The filler byte is 20, well below the obstacle range, so only the listed columns can close or
  // bound a lane. They must lie between 1 and 25, as the line end is added afterwards.
  std::string row(25, '\x14');
  for (int column : obstacle_columns) row[column - 1] = obstacle;
  return row + "\r\n";
}

struct LaneCase {
  const char* name;
  std::string row;
  const char* code;
};

class LaneCodeTest : public ::testing::TestWithParam<LaneCase> {};

TEST_P(LaneCodeTest, Code) { EXPECT_EQ(lane_code(GetParam().row), GetParam().code); }

// Columns 9 and 17 serve two lanes each, so with those two alone the middle lane is open while the
// outer lanes lack their other end, giving "101". An obstacle at 5 closes the first lane only, and
// those at 1 and 25 lie outside all lanes.
INSTANTIATE_TEST_SUITE_P(
    Rows, LaneCodeTest,
    ::testing::Values(LaneCase{"AllLanesOpen", row_with({2, 9, 17, 24}), "000"},
                      LaneCase{"NoObstacle", row_with({}), "111"},
                      LaneCase{"OnlyOuterColumns", row_with({1, 25}), "111"},
                      LaneCase{"MiddleLaneOnly", row_with({9, 17}), "101"},
                      LaneCase{"ObstacleInsideFirstLane", row_with({2, 5, 9, 17, 24}), "100"},
                      LaneCase{"LowestObstacleCode", row_with({2, 9, 17, 24}, 40), "000"},
                      LaneCase{"HighestObstacleCode", row_with({2, 9, 17, 24}, 80), "000"},
                      LaneCase{"JustBelowObstacles", row_with({2, 9, 17, 24}, 39), "111"},
                      LaneCase{"JustAboveObstacles", row_with({2, 9, 17, 24}, 81), "111"},
                      LaneCase{"ExtraObstacleOutsideLanes", row_with({1, 2, 9, 17, 24, 25}), "000"},
                      // Cut after column 20: the third lane reaches past the end.
                      LaneCase{"ShortRow", row_with({2, 9, 17}).substr(0, 20), "001"},
                      LaneCase{"RowEndingInsideFirstLane", row_with({2}).substr(0, 8), "111"},
                      LaneCase{"EmptyRow", "", "111"}),
    test::CaseName());

struct ConnectCase {
  const char* previous_exit;
  const char* entry;
  const char* combined;
  bool connects;
};

class CodeConnectionTest : public ::testing::TestWithParam<ConnectCase> {};

// Both functions get the same pair, so a case also shows that codes connect exactly when the
// combined code still holds a "0".
TEST_P(CodeConnectionTest, CombineAndConnect) {
  const ConnectCase& c = GetParam();
  EXPECT_EQ(combine_codes(c.previous_exit, c.entry), c.combined);
  EXPECT_EQ(codes_connect(c.previous_exit, c.entry), c.connects);
}

INSTANTIATE_TEST_SUITE_P(Codes, CodeConnectionTest,
                         ::testing::Values(ConnectCase{"011", "100", "111", false},
                                           ConnectCase{"011", "001", "011", true},
                                           ConnectCase{"010", "010", "010", true},
                                           ConnectCase{"000", "000", "000", true},
                                           ConnectCase{"101", "010", "111", false},
                                           ConnectCase{"110", "011", "111", false},
                                           ConnectCase{"111", "000", "111", false}),
                         test::named_by([](const ConnectCase& c) {
                           return std::string(c.previous_exit) + " to " + c.entry;
                         }));

// "011" leaves only lane 1 open and "100" only lanes 2 and 3. Reversed, the second becomes "001",
// which opens lane 1.
TEST(CodeConnectionTest, ReversedEntryCodeFitsWhereStoredDoesNot) {
  EXPECT_FALSE(codes_connect("011", "100"));
  EXPECT_EQ(reverse_code("100"), "001");
  EXPECT_TRUE(codes_connect("011", reverse_code("100")));
}

TEST(CodeConnectionTest, DamagedCodesNeverConnect) {
  // A lane missing from a code or marked with anything but "0" is closed.
  EXPECT_EQ(combine_codes("0", "000"), "011");
  EXPECT_FALSE(codes_connect("", "000"));
  // Blanks close lanes 1 and 2 here; only lane 3 has "0" in both codes.
  EXPECT_EQ(combine_codes("  0", " 00"), "110");
  EXPECT_FALSE(codes_connect("x1?", "000"));
}

TEST(ReverseCodeTest, ReadsLanesBackwards) {
  EXPECT_EQ(reverse_code("011"), "110");
  EXPECT_EQ(reverse_code("100"), "001");
  EXPECT_EQ(reverse_code("010"), "010");
  // Reversing twice must give back the stored code.
  EXPECT_EQ(reverse_code(reverse_code("001")), "001");
}

}  // namespace
}  // namespace krsx::library
