#include "formats/piece_rule.h"

#include <gtest/gtest.h>

#include "formats/library.h"

namespace krsx::piece_rule {
namespace {

TEST(PieceRule, EachPositionTakesItsKindOfPiece) {
  struct Case {
    int position;
    int first, last;
  } cases[] = {{1, 0, 0}, {2, 1, 8}, {9, 1, 8}, {10, 9, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(first_piece_at(c.position), c.first);
    EXPECT_EQ(last_piece_at(c.position), c.last);
    for (int piece = -1; piece <= 10; ++piece) {
      EXPECT_EQ(fits_position(piece, c.position), piece >= c.first && piece <= c.last) << piece;
    }
  }
  EXPECT_FALSE(fits_position(0, 0));
  EXPECT_FALSE(fits_position(9, 11));
}

TEST(PieceRule, APieceFollowsWhenALaneIsOpenOnBothSidesAndItLeavesByOne) {
  struct Case {
    const char* previous_exit;
    const char* entry;
    const char* exit;
    bool reversed;
    bool follows;
  } cases[] = {
      {"000", "000", "011", false, true},   // the start of the series meets every lane
      {"011", "011", "011", false, true},   // lane 1 on both sides
      {"011", "110", "110", false, false},  // lane 1 against lane 3
      {"011", "110", "110", true, true},    // mirrored, lane 3 becomes lane 1
      {"101", "010", "010", false, false},  // lane 2 against lanes 1 and 3, either way round
      {"101", "010", "010", true, false},
      {"011", "011", "111", false, false},  // it connects but leaves by no lane
      {"111", "000", "000", false, false},  // nothing follows a piece that leaves by no lane
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.previous_exit) + " " + c.entry + c.exit + (c.reversed ? "R" : ""));
    EXPECT_EQ(may_follow(c.previous_exit, used_codes(c.entry, c.exit, c.reversed)), c.follows);
  }
}

TEST(PieceRule, CodesAreReadFromTheMapLibrarysHeaderLinesAndReversedForAMirroredPiece) {
  std::string file(library::kFileBytes, ' ');
  file.replace(static_cast<std::size_t>(library::header_line_position(3) - 1), 6, "001011");
  // The direction library's header line of the same piece is not read.
  file.replace(
      static_cast<std::size_t>(library::header_line_position(3, library::kDirectionOffset) - 1), 6,
      "111111");
  EXPECT_EQ(used_codes(file, 3, false), (Codes{"001", "011"}));
  EXPECT_EQ(used_codes(file, 3, true), (Codes{"100", "110"}));
}

}  // namespace
}  // namespace krsx::piece_rule
