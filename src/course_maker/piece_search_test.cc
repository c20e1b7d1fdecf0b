/*
 * Checks how the search offers library pieces for each course position, how it decides whether a
 * piece meets the one before, and what the user sees meanwhile. Some tests set the probe's state
 * by hand and call one step; the others queue answers in a Rig, put library files on its disk,
 * call run() and then compare offers, screen rows, files and keyboard snapshots. Answers are used
 * up in order, so a script is also the path through the program. Where a script runs out at a
 * prompt, run() ends with status 1, and several tests stop a run that way.
 */
#include <gtest/gtest.h>

#include "console/sjis.h"
#include "testing/course_maker_rig.h"
#include "formats/tiles.h"

namespace krsx {
namespace {

using test::concat;
using test::repeated;
using test::Rig;

constexpr CourseMaker::Stage kFirstPiece = CourseMaker::Stage::first_piece;
constexpr CourseMaker::Stage kSearch = CourseMaker::Stage::search;

// The three state fields that name a candidate: flag 0 is the piece as stored, 1 its mirror image.
struct Step {
  int library;
  int piece;
  int flag;
  bool operator==(const Step&) const = default;
};

// Found by GoogleTest through the namespace, so that a failed comparison prints {3, 1, 0} and not
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Step& s) {
  return out << "{" << s.library << ", " << s.piece << ", " << s.flag << "}";
}

// The states that the sequential step goes through from a position's start, with the last piece
// forced at position 10 as the search does.
std::vector<Step> steps(float count, CourseMaker::Stage stage, int position, Step start, int n) {
  Rig rig({});
  test::CourseMakerProbe& m = rig.probe;
  m.state.library_count = count;
  m.state.stage = stage;
  m.state.library_number = start.library;
  m.state.piece_number = start.piece;
  m.state.reverse_flag = start.flag;
  std::vector<Step> seen;
  for (int i = 0; i < n; ++i) {
    m.sequential_step();
    // Overwritten before the state is recorded, so the next step also starts from piece 9. That is
    // why position 10 changes library at each step: {3, 0, 1} steps to piece 1 and becomes {3, 9,
    // 0}, and from there the step leaves library 3 and gives {4, 9, 1}.
    if (position == 10) m.state.piece_number = 9;
    seen.push_back({m.state.library_number, m.state.piece_number, m.state.reverse_flag});
  }
  return seen;
}

// A step turns flag 0 into 1 and keeps the piece; from flag 1 it moves on to the next piece as
// stored. So a start with flag 1 means "this one is done": {0, 0, 1} leads to library 1, and {3,
// 0, 1} to piece 1 of library 3.
TEST(SequentialStep, OffersCandidatesInTheOrderOfEachPosition) {
  struct Case {
    const char* what;
    float count;
    CourseMaker::Stage stage;
    int position;
    // The state before the first step; it is not itself among the expected candidates.
    Step start;
    std::vector<Step> expected;
  };
  // With a count of 7.5, library 7 is still offered but 8 lies above the count, so {7, 0, 1} is
  // followed by library 1. In positions 2 to 9 the step after {3, 8, 1} goes to {4, 1, 0}: pieces
  // 0 and 9 are left out, as they belong to the first and last positions.
  const Case cases[] = {
      {"position 1 from the search's start",
       8,
       kFirstPiece,
       1,
       {0, 0, 1},
       {{1, 0, 0}, {1, 0, 1}, {2, 0, 0}, {2, 0, 1}, {3, 0, 0}}},
      {"position 1 wraps after library N",
       8,
       kFirstPiece,
       1,
       {8, 0, 0},
       {{8, 0, 1}, {1, 0, 0}, {1, 0, 1}}},
      {"position 1 with a count of 7.5 wraps after library 7",
       7.5f,
       kFirstPiece,
       1,
       {7, 0, 0},
       {{7, 0, 1}, {1, 0, 0}}},
      {"positions 2 to 9 from an acceptance in library 3",
       8,
       kSearch,
       4,
       {3, 0, 1},
       {{3, 1, 0}, {3, 1, 1}, {3, 2, 0}, {3, 2, 1}, {3, 3, 0}}},
      {"positions 2 to 9 move on to the next library after piece 8",
       8,
       kSearch,
       5,
       {3, 8, 0},
       {{3, 8, 1}, {4, 1, 0}, {4, 1, 1}}},
      {"positions 2 to 9 wrap after library N", 8, kSearch, 5, {8, 8, 1}, {{1, 1, 0}, {1, 1, 1}}},
      {"position 10 offers the last piece of each library in turn",
       8,
       kSearch,
       10,
       {3, 0, 1},
       {{3, 9, 0}, {4, 9, 1}, {5, 9, 0}, {6, 9, 1}, {7, 9, 0}, {8, 9, 1}, {1, 9, 0}}},
  };
  for (const Case& c : cases) {
    // The length of the expected list also sets how many steps are taken.
    EXPECT_EQ(steps(c.count, c.stage, c.position, c.start, c.expected.size()), c.expected)
        << c.what;
  }
}

// A 0 in a code is an open lane and a 1 a closed one; two pieces meet where both codes have a 0 at
// the same place. In the first row "011" opens lane 1 only, "100" opens lanes 2 and 3, and its
// mirror image "001" opens lanes 1 and 2, so just the mirror image meets. The exit is then
// mirrored too: "001" is used as "100".
TEST(ConnectionTest, TriesAsStoredFirstOnlyWhenTheFlagIsZero) {
  struct Case {
    const char* previous;
    const char* entry;
    const char* exit;
    int flag;
    bool fits;
    int flag_after;
    const char* exit_used;
  };
  const Case cases[] = {
      {"011", "100", "001", 0, true, 1, "100"},  // only the mirror image meets lane 1
      {"010", "010", "110", 0, true, 0, "110"},  // fits as stored
      {"011", "011", "000", 1, false, 1, ""},    // would fit as stored, but is tried reversed only
      {"110", "011", "001", 1, true, 1, "100"},
      {"010", "101", "000", 0, false, 1, ""},  // lane 2 only, both ways
      {"111", "000", "000", 0, false, 1, ""},
  };
  for (const Case& c : cases) {
    Rig rig({});
    test::CourseMakerProbe& m = rig.probe;
    m.state.previous_exit_code = c.previous;
    m.state.entry_code = c.entry;
    m.state.exit_code = c.exit;
    m.state.reverse_flag = c.flag;
    m.state.library_number = 12;
    m.state.piece_number = 3;
    m.state.course_position = 4;
    const std::string what =
        std::string(c.previous) + " " + c.entry + " flag " + std::to_string(c.flag);
    EXPECT_EQ(m.connection_test(), c.fits) << what;
    // A refusal leaves the flag at 1 even when it began at 0, since both ways round have been
    // tried by then. The next sequential step therefore goes on to another piece and does not
    // offer the mirror image again.
    EXPECT_EQ(m.state.reverse_flag, c.flag_after) << what;
    // A refused candidate has no exit to pass on, so the exit_used of those rows is not compared.
    if (c.fits) {
      EXPECT_EQ(m.state.exit_code_used, c.exit_used) << what;
      // The code is (library * 10 + piece) * 2 + flag: library 12, piece 3 gives 123 * 2 = 246 as
      // stored and 247 reversed.
      EXPECT_EQ(m.state.course_plan[4].piece_code, 246 + c.flag_after) << what;
    }
  }
}

TEST(PieceCodes, AreReadFromEachPiecesHeaderLine) {
  Rig rig({});
  test::LibraryShape shape{.tag = 1};
  for (int piece = 0; piece < 10; ++piece) {
    // Odd and even pieces get different entry codes, so a read that lands on the neighbouring
    // piece's header is noticed. Piece 0 has "100110", which is entry "100" and exit "110"; piece
    // 9 has "011100".
    shape.codes[piece] = std::string(piece % 2 ? "01" : "10") + std::to_string(piece % 2) + "1" +
                         (piece == 9 ? "00" : "10");
  }
  rig.put("KRSXLIB.M01", test::library_file(shape));
  // read_piece_codes reads from file 1 and expects the library to be open there already.
  rig.files.open("KRSXLIB.M01", 1);
  for (int piece = 0; piece < 10; ++piece) {
    rig.probe.state.piece_number = piece;
    rig.probe.read_piece_codes();
    EXPECT_EQ(rig.probe.state.entry_code + rig.probe.state.exit_code, shape.codes[piece]) << piece;
  }
}

TEST(PieceSearch, SkippingAtPositionOneComesRoundWithARepeatNotice) {
  // "8" and "Y" settle the library count. Sixteen skips follow, the last by the down arrow that
  // the menu names beside N, and the final Y accepts the 17th offer.
  Rig rig(concat({{"8", "Y"}, repeated("N", 15), {"\x1f", "Y"}}));
  rig.put_series_files(8);
  EXPECT_EQ(rig.run().status, 1);  // the input ends at position 2
  std::vector<std::string> expected;
  // Eight libraries, each offered both ways round, make 16 offers before library 1 returns.
  for (int library = 1; library <= 8; ++library) {
    const std::string label = "M_LIB M0" + std::to_string(library) + "-0";
    expected.push_back(label);
    expected.push_back(label + " REVERSE");
  }
  expected.push_back("M_LIB M01-0");
  expected.push_back("M_LIB M01-1");
  EXPECT_EQ(rig.offers(), expected);
  const auto& snapshots = rig.keyboard.snapshots;
  const std::string repeat_notice = " " + sjis("ﾘﾋﾟｰﾄ") + " ";
  // Stops here if the run was shorter, since the lines below index up to 19. The first two
  // snapshots belong to the opening questions, so offer n is snapshot n + 1: the 17th is at 18,
  // and the first offer of position 2 at 19.
  ASSERT_GE(snapshots.size(), 20u);
  EXPECT_EQ(snapshots[18].notice.substr(0, 7), repeat_notice);  // the 17th offer
  EXPECT_EQ(snapshots[17].notice, std::string(80, ' '));
  EXPECT_EQ(snapshots[19].notice, std::string(80, ' '));  // cleared by the acceptance
  // The section header is written once, at the place of the first offer.
  EXPECT_EQ(rig.file("KRSX.MAK").substr(100, 8), "krsx.md1");
}

TEST(PieceSearch, JumpGoesToTheFirstCandidateOfTheLibraryAtEveryKindOfPosition) {
  // A number at the menu jumps to that library and leaves the position open, so a Y must follow to
  // accept. After "5" and its Y, the five repeated answers fill positions 5 to 9.
  Rig rig(concat({{"8", "Y", "3", "Y", "Y", "Y", "5", "Y"},
                  repeated("Y", 5),
                  {"6", "Y", "99", "2.5", "-1", "N", "Y"}}));
  rig.put_series_files(8);
  EXPECT_EQ(rig.run().status, 1);
  const std::vector<std::string> expected = {
      "M_LIB M01-0",  // position 1
      "M_LIB M03-0",  // jumped
      "M_LIB M03-1",  // position 2
      "M_LIB M03-1",  // position 3
      "M_LIB M03-1",  // position 4
      "M_LIB M05-1",  // jumped at position 4
      "M_LIB M05-1", "M_LIB M05-1", "M_LIB M05-1", "M_LIB M05-1", "M_LIB M05-1",  // 5 to 9
      "M_LIB M05-9",                                                              // position 10
      "M_LIB M06-9",  // jumped at position 10
      "M_LIB M01-0",  // course 2
      "M_LIB M01-0",  // 99 is above N: the same candidate again
      "M_LIB M01-0",  // 2.5 is no library number
      "M_LIB M01-0",  // nor is -1
      "M_LIB M02-0",  // each refusal set the flag, so NEXT moves on to library 2
      "M_LIB M02-1",
  };
  EXPECT_EQ(rig.offers(), expected);
  // Course 2 got no further than position 2, so row 10 of the plan still holds the piece accepted
  // in course 1. Its code, 69 * 2 = 138, is even: the piece was taken as stored.
  EXPECT_EQ(rig.probe.state.course_plan[10].library_number, 6);
  EXPECT_EQ(rig.probe.state.series_history[10], (6 * 10 + 9) * 2);
}

TEST(PieceSearch, MissingAndDamagedLibrariesAreReportedAndPassedOver) {
  // A count of 9 with eight files present makes library 9 missing. Libraries 1 and 3 to 8 give 7 *
  // 2 = 14 offers, all skipped, and the 15th, library 1 again, is accepted.
  Rig rig(concat({{"9", "Y"}, repeated("N", 14), {"Y"}}));
  rig.put_series_files(8);
  rig.put("KRSXLIB.M02", "short");
  EXPECT_EQ(rig.run().status, 1);
  const auto offers = rig.offers();
  ASSERT_EQ(offers.size(), 16u);
  EXPECT_EQ(offers[2], "M_LIB M03-0");   // library 2 was passed over
  EXPECT_EQ(offers[14], "M_LIB M01-0");  // and library 9, before coming round
  // Library 9 is missing; it wrote over the report of library 2 on the same row.
  EXPECT_EQ(rig.row(24).substr(0, 26), sjis("KRSXLIB.M09がありません。 "));
  // A damaged library is reported but its bytes are left as they were.
  EXPECT_EQ(rig.file("KRSXLIB.M02"), "short");
  // Row 24 holds just the latest report, so the one for library 2 has to be looked for in the
  // snapshots taken while the run waited.
  bool damaged_seen = false;
  for (const auto& snapshot : rig.keyboard.snapshots) {
    if (snapshot.bottom.substr(0, 26) == sjis("KRSXLIB.M02が壊れてます。 ")) damaged_seen = true;
  }
  EXPECT_TRUE(damaged_seen);
  // Looking for a missing library must not leave a new file behind, or a later run would find a
  // damaged library there.
  EXPECT_FALSE(rig.has("KRSXLIB.M09"));
}

TEST(PieceSearch, QuitAsksForConfirmationAndThenDeletesTheSeries) {
  // The third answer accepts position 1. "Q" then "N" goes back to the menu, and "q" then "y"
  // really quits, which also shows that small letters are taken.
  Rig rig({"8", "Y", "Y", "Q", "N", "q", "y"});
  rig.put_series_files(8);
  EXPECT_EQ(rig.run().status, 0);
  EXPECT_FALSE(rig.has("KRSX.MAK"));
  EXPECT_FALSE(rig.files.unfinished().has_value());
  // Quitting removes the series being made, not the libraries and header that it was made from.
  EXPECT_TRUE(rig.has("KRSXLIB.M01"));
  EXPECT_TRUE(rig.has("KRSXLIB.HED"));
  // A change of mind shows the menu again for the same candidate.
  EXPECT_EQ(rig.offers(), (std::vector<std::string>{"M_LIB M01-0", "M_LIB M01-1", "M_LIB M01-1"}));
  const test::Snapshot& confirm = rig.keyboard.snapshots.back();
  EXPECT_EQ(confirm.prompt_row, 18);
  // Lengths are in Shift_JIS bytes: three half-width characters and four full-width ones make 3 +
  // 4 * 2 = 11.
  EXPECT_EQ(confirm.notice.substr(0, 11), sjis("ｺｰｽを破棄し"));
  EXPECT_EQ(rig.row(17).substr(0, 11), sjis(" 終了します"));
  EXPECT_EQ(rig.colour(17, 2), 4);
  EXPECT_EQ(rig.row(18).substr(0, 13), " OK (Y/N)? y ");
}

TEST(PieceSearch, MenuAndPromptStandAtTheirRowsInTheirColours) {
  // The script ends at the first menu, so the screen is examined as it stands while waiting for
  // that choice.
  Rig rig({"8", "Y"});
  rig.put_series_files(8);
  rig.run();
  const char* menu[] = {"OK   = Y", "NEXT = N or", "JUMP = LIB NO", "AUTO = A", "QUIT = Q"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rig.row(8 + i).substr(0, std::string(menu[i]).size()), menu[i]);
    EXPECT_EQ(rig.colour(8 + i, 1), 7);
  }
  // Compared apart from the loop because the arrow is a two-byte character: 11 bytes of text and 2
  // for the arrow.
  EXPECT_EQ(rig.row(9).substr(0, 13), sjis("NEXT = N or↓"));
  EXPECT_EQ(rig.row(14).substr(0, 9), "SELECT ? ");
  EXPECT_EQ(rig.colour(14, 1), 3);
  EXPECT_EQ(rig.row(5).substr(0, 13), " M_LIB M01-0 ");
  EXPECT_EQ(rig.colour(5, 2), 2);
}

struct DeadEnd {
  const char* what;
  // The last answer of each script is taken after the search has given up; the consumed() check
  // below fails if the run ends without reading it.
  std::vector<std::string> answers;
  bool with_libraries;
};

TEST(PieceSearch, APositionWhereNothingCanFitEndsTheRunAndRemovesTheSeries) {
  // Pieces 1 to 8 open lane 2 only, and the start piece leaves lane 2 closed.
  test::PieceCodes stuck = test::open_codes();
  // Entry "000" is open everywhere, while exit "010" closes lane 2. The other pieces enter by
  // "101", which reads the same mirrored, so turning them round does not help either.
  stuck[0] = "000010";
  for (int piece = 1; piece <= 8; ++piece) stuck[piece] = "101000";
  const DeadEnd cases[] = {
      {"no library file at all", {"8", "Y", ""}, false},
      {"nothing meets the start piece", {"8", "Y", "Y", ""}, true},
  };
  for (const DeadEnd& c : cases) {
    Rig rig(c.answers);
    rig.put("KRSXLIB.HED", test::header_file(100));
    if (c.with_libraries) {
      for (int library = 1; library <= 8; ++library) {
        rig.put(library::file_name(library), test::library_file({.tag = library, .codes = stuck}));
      }
    }
    const ProgramEnd end = rig.run();
    EXPECT_EQ(end.status, 1) << c.what;
    EXPECT_NE(end.reason.find("no library piece fits"), std::string::npos) << c.what;
    EXPECT_EQ(rig.keyboard.consumed(), c.answers.size()) << c.what;
    EXPECT_FALSE(rig.has("KRSX.MAK")) << c.what;
    EXPECT_FALSE(rig.files.unfinished().has_value()) << c.what;
    EXPECT_EQ(rig.row(24).substr(0, 26), sjis("つながるﾋﾟｰｽがありません。")) << c.what;
    EXPECT_EQ(rig.colour(24, 1), 4) << c.what;
    // With no libraries at the start this also shows that the search created none; with them, that
    // removing the series spared them.
    EXPECT_EQ(rig.has("KRSXLIB.M01"), c.with_libraries) << c.what;
  }
}

TEST(PieceSearch, AutoModeEndsTooWhenNoLastPieceCanFit) {
  test::PieceCodes codes = test::open_codes();
  // Pieces 1 to 8 enter with all lanes open and leave with lane 2 closed, so they follow one
  // another freely. The last piece opens lane 2 alone, and the run gets stuck at position 10 and
  // no sooner.
  for (int piece = 1; piece <= 8; ++piece) codes[piece] = "000010";
  codes[9] = "101000";
  Rig rig({"8", "Y", "Y", "A", ""}, {"12:00:01"}, {0.11f, 0.23f, 0.37f, 0.41f, 0.53f, 0.67f});
  rig.put("KRSXLIB.HED", test::header_file(100));
  for (int library = 1; library <= 8; ++library) {
    rig.put(library::file_name(library), test::library_file({.tag = library, .codes = codes}));
  }
  const ProgramEnd end = rig.run();
  EXPECT_EQ(end.status, 1);
  // Nine positions are settled; the tenth is the one that could not be filled.
  EXPECT_EQ(rig.probe.state.course_position, 9);
  EXPECT_EQ(rig.keyboard.consumed(), 5u);
  EXPECT_FALSE(rig.has("KRSX.MAK"));
  EXPECT_EQ(rig.row(24).substr(0, 26), sjis("つながるﾋﾟｰｽがありません。"));
}

TEST(PieceSearch, AutoModeDropsTheCandidateOnScreenAndAsksNoMore) {
  // "A" answers the offer at position 2. The Y after it is not read until course 2 begins, where
  // it accepts the start piece.
  Rig rig({"8", "Y", "Y", "A", "Y"}, {"12:00:01"}, {0.11f, 0.23f, 0.37f, 0.41f, 0.53f, 0.67f});
  rig.put_series_files(8);
  EXPECT_EQ(rig.run().status, 1);  // the input ends in course 2
  // Two offers before "A" and two in course 2: the pieces drawn for the rest of course 1 are not
  // put to the user, and automatic choice ends with the course.
  EXPECT_EQ(rig.offers(),
            (std::vector<std::string>{"M_LIB M01-0", "M_LIB M01-1", "M_LIB M01-0", "M_LIB M01-1"}));
  EXPECT_EQ(rig.probe.state.course_number, 2);
  // Library 1 piece 1 was dropped at position 2; the first draws (12 and 24) gave library 5
  // piece 4, as stored at 12:00:01.
  EXPECT_EQ(rig.probe.state.series_history[2], (5 * 10 + 4) * 2);
}

// Candidates from the library just tested read the file already open; once the run has waited
// for the user (which clears the mark) the library is opened and measured again, so a file
// changed meanwhile is reported as before.
TEST(PieceSearch, NextCandidateFromTheSameLibraryKeepsItOpenUntilAWait) {
  Rig rig({});
  rig.put_series_files(3);
  test::CourseMakerProbe& m = rig.probe;
  m.state.library_number = 2;
  ASSERT_TRUE(m.open_candidate_library());
  rig.put("KRSXLIB.M02", "short");  // written over in place: an open file sees it too
  m.state.piece_number = 3;
  EXPECT_TRUE(m.open_candidate_library()) << "kept open, not measured again";
  EXPECT_EQ(m.state.label, "M_LIB M02-3");
  m.state.candidate_library_open = false;  // as the wait at the menu leaves it
  EXPECT_FALSE(m.open_candidate_library());
  EXPECT_EQ(rig.row(24).substr(0, 26), sjis("KRSXLIB.M02が壊れてます。 "));
  m.state.library_number = 3;
  EXPECT_TRUE(m.open_candidate_library());
  // Library 3 is changed while it is the open one. Going to library 1 and back forces a new
  // measurement, which must find the change.
  rig.put("KRSXLIB.M03", "");
  m.state.library_number = 1;
  EXPECT_TRUE(m.open_candidate_library()) << "another library is opened afresh";
  m.state.library_number = 3;
  EXPECT_FALSE(m.open_candidate_library()) << "and the one before it too";
  // The failed open leaves no file of this name behind.
  EXPECT_FALSE(rig.has("KRSXLIB.M03"));
}

int colour_of(const std::string& library, int piece, int row, int column) {
  // first_row_position counts from 1, a string from 0. Rows lie 27 bytes apart although 25 cells
  // are drawn, so row 2, column 3 is 2 * 27 + 3 = 57 bytes after the first cell.
  const char cell = library[library::first_row_position(piece) - 1 + 27 * row + column];
  return tiles::colour_digit(static_cast<std::uint8_t>(cell)) - '0';
}

TEST(PieceSearch, SixthPieceStartsTheSecondPreviewColumnOnceForAllItsCandidates) {
  // Positions 1 to 5 take the first offer; position 6 skips two before it accepts piece 2.
  Rig rig(concat({{"8", "Y"}, repeated("Y", 5), {"N", "N", "Y"}}));
  rig.put_series_files(8);
  EXPECT_EQ(rig.run().status, 1);  // the input ends at position 7
  EXPECT_EQ(rig.offers().back(), "M_LIB M01-1");
  // Six accepted pieces and the one now on offer; the two skipped candidates do not count.
  EXPECT_EQ(rig.probe.state.pieces_shown, 7);
  EXPECT_EQ(rig.probe.state.preview_line, 20 + 5 * 50 - 150 + 2 * 50);
  const std::string library = rig.file("KRSXLIB.M01");
  const GraphicsPlane& plane = rig.console.graphics();
  for (int row = 0; row < 50; ++row) {
    for (int column = 0; column < 25; ++column) {
      ASSERT_EQ(plane.at(112 + column, 20 + 4 * 50 + row), colour_of(library, 1, row, column));
      ASSERT_EQ(plane.at(142 + column, 120 + row), colour_of(library, 2, row, column)) << row;
      ASSERT_EQ(plane.at(142 + column, 170 + row), colour_of(library, 1, row, column)) << row;
    }
  }
  // The points just above and below the second column, and just below the first, are blank:
  // skipped candidates were drawn over in place and did not push the preview along.
  EXPECT_EQ(plane.at(142, 119), 0);
  EXPECT_EQ(plane.at(142, 220), 0);
  EXPECT_EQ(plane.at(112, 270), 0);
}

}  // namespace
}  // namespace krsx
