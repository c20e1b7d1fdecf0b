/*
 * Tries the library check on sound files and on files with one thing wrong. The sound case is
 * built from a generated series, so its decoded grids serve as the expected rows and codes. The
 * damage cases form a table: each overwrites a few bytes of a sound file and expects a number of
 * problems, the place of the first and words of its message. The remaining tests cover direction
 * codes, a cut file, a closed lane and the recognition of a library by its first bytes.
 */
#include "tool/library_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/library.h"
#include "testing/tool_fixtures.h"
#include "testing/case_names.h"

namespace krsx::tool {
namespace {

using ::testing::HasSubstr;

std::string all_problems(const LibraryCheck& check) {
  std::string text;
  for (const Finding& problem : check.findings.problems)
    text += problem.place + ": " + problem.what + "\n";
  return text;
}

// Turns the layout's position, which counts from 1, into an offset. Pass 14072 as section_offset
// for a line of the direction library.
std::size_t line_offset(int piece, int section_offset = 0) {
  return static_cast<std::size_t>(library::header_line_position(piece, section_offset) - 1);
}

TEST(LibraryCheck, SoundLibraryFileHasTheCodesOfItsRows) {
  generator::Series series = generator::make_series(5);
  std::string file = build_library_set(series).libraries[2];  // course 3
  ASSERT_TRUE(looks_like_library(file));
  LibraryCheck check = check_library(file);
  EXPECT_TRUE(check.findings.problems.empty()) << all_problems(check);
  EXPECT_EQ(check.size, 28144u);
  const LibraryPart& map = check.parts[0];
  EXPECT_EQ(map.section_header_name, "krsx.md3");
  EXPECT_EQ(check.parts[1].section_header_name, "krsx.vd3");
  EXPECT_EQ(map.rows, series.courses[2].map.rows);
  EXPECT_EQ(check.parts[1].rows, series.courses[2].direction.rows);
  for (const PieceLine& line : map.pieces) {
    SCOPED_TRACE(line.piece);
    EXPECT_TRUE(line.present);
    EXPECT_EQ(line.offset, line_offset(line.piece));
    EXPECT_EQ(line.section_name, "krsx.md3");
    // Piece 0 is left out because its entry code is fixed at "000" and not taken from a row; the
    // same holds for the exit code of piece 9.
    if (line.piece > 0) {
      EXPECT_EQ(line.entry_code, library::lane_code(series.courses[2].map.rows[50u * line.piece]));
    }
    // Rows count from 0 here: piece 2 begins at rows[100] and ends at rows[149].
    if (line.piece < 9) {
      EXPECT_EQ(line.exit_code,
                library::lane_code(series.courses[2].map.rows[50u * line.piece + 49]));
    }
  }
  EXPECT_EQ(map.pieces[0].entry_code, "000");
  EXPECT_EQ(map.pieces[9].exit_code, "000");
  EXPECT_EQ(check.parts[1].pieces[0].position_field, "0014073");
}

// A change to a sound library file, where its problem must be reported, and words of it.
struct Change {
  const char* name;
  // Where bytes replaces as many bytes of the file, so that the size and all later offsets stay as
  // they were.
  std::size_t at;
  std::string bytes;
  // Can lie before at, since a problem is placed at the start of its field: the exit code changed
  // at 4 is reported at 3.
  std::size_t place;
  const char* message;
  // The exact number expected, so a case also fails when its damage sets off further problems.
  std::size_t problems = 1;
};

class LibraryDamage : public ::testing::TestWithParam<Change> {};

TEST_P(LibraryDamage, IsReportedAtItsOffset) {
  const Change& change = GetParam();
  std::string file = test::sound_library_file();
  file.replace(change.at, change.bytes.size(), change.bytes);
  LibraryCheck check = check_library(file);
  ASSERT_EQ(check.findings.problems.size(), change.problems) << all_problems(check);
  // Only the first problem is looked at, so cases with several depend on the order of the checks.
  EXPECT_EQ(check.findings.problems.front().place, offset_place(change.place));
  EXPECT_THAT(check.findings.problems.front().what, HasSubstr(change.message));
}

// Flips a code character: the first lane of the entry code of piece 3 or the exit of piece 5.
std::string flipped(std::size_t at) {
  // Starts from what the file holds, so that the change is a real one whatever code the row gives.
  std::string file = test::sound_library_file();
  return std::string(1, file[at] == '0' ? '1' : '0');
}

// The offsets follow from the layout. Row 11 of piece 0 starts at 59 + 27 * 10 = 329, so its CR LF
// is at 354 and the changed LF at 355. The line of piece 4 starts at offset 5540 and so holds
// position 0005541. The direction_name case gives two problems: read_line() rejects the md prefix,
// and check_names() then finds that the line differs from the section header.
INSTANTIATE_TEST_SUITE_P(
    Changes, LibraryDamage,
    ::testing::Values(Change{"entry", line_offset(3), flipped(line_offset(3)), line_offset(3),
                             "gives the entry code"},
                      Change{"exit", line_offset(5) + 4, flipped(line_offset(5) + 4),
                             line_offset(5) + 3, "gives the exit code"},
                      Change{"start_entry", line_offset(0) + 1, "1", line_offset(0),
                             "a start piece's entry code is always \"000\""},
                      Change{"last_exit", line_offset(9) + 5, "1", line_offset(9) + 3,
                             "a last piece's exit code is always \"000\""},
                      Change{"position", line_offset(4) + 24, "9", line_offset(4) + 18,
                             "where its position \"0005541\""},
                      Change{"piece_number", line_offset(6) + 16, "7", line_offset(6) + 16,
                             "where the piece number \"6\""},
                      Change{"row_end", 59 + 27 * 10 + 26, "X", 59 + 27 * 10 + 25,
                             "row 11 (piece 0) of the map library"},
                      Change{"direction_row_end", 14072 + 59 + 25, "\n\r", 14072 + 59 + 25,
                             "row 1 (piece 0) of the direction"},
                      Change{"direction_name", line_offset(2, 14072) + 7, "krsx.md1",
                             line_offset(2, 14072) + 7, "where a section name krsx.vd1..8 belongs",
                             2}),
    test::CaseName());

TEST(LibraryCheck, DirectionCodesAreNotCompared) {
  std::string file = test::sound_library_file();
  // Replaces both codes, entry "101" and exit "011", in the direction line of piece 4.
  file.replace(line_offset(4, 14072), 6, "101011");
  EXPECT_TRUE(check_library(file).findings.problems.empty());
}

TEST(LibraryCheck, ShortFileIsReportedAtItsEndAndReadAsFarAsItGoes) {
  std::string file = test::sound_library_file().substr(0, 20000);
  LibraryCheck check = check_library(file);
  // One problem only: the missing lines and rows add none of their own. 28144 - 20000 leaves 8144
  // bytes short.
  ASSERT_EQ(check.findings.problems.size(), 1u) << all_problems(check);
  EXPECT_EQ(check.findings.problems.front().place, offset_place(20000));
  EXPECT_THAT(check.findings.problems.front().what, HasSubstr("8144 bytes short"));
  EXPECT_TRUE(check.parts[1].pieces[4].present);   // at 19612
  EXPECT_FALSE(check.parts[1].pieces[5].present);  // at 20989
}

TEST(LibraryCheck, ExitCodeWithoutOpenLaneMeansThePieceIsNeverUsed) {
  // A map error let through: the row and the code agree, and still the piece is lost.
  generator::Damage damage;
  // Course row 100 is the last of piece 1 (rows 51 to 100), so its lane code becomes that piece's
  // exit code.
  EXPECT_TRUE(generator::add_damage(damage, "map-error=md1:100"));
  std::string file = build_library_set(generator::make_series(1, damage)).libraries.front();
  LibraryCheck check = check_library(file);
  ASSERT_EQ(check.findings.problems.size(), 1u) << all_problems(check);
  EXPECT_EQ(check.findings.problems.front().place, offset_place(line_offset(1) + 3));
  EXPECT_THAT(check.findings.problems.front().what, HasSubstr("never uses this piece"));
}

TEST(LibraryCheck, OnlyFilesThatBeginWithAMapHeaderLineLookLikeLibraries) {
  EXPECT_TRUE(looks_like_library("000101 krsx.md1-0 0000001\r\n"));
  EXPECT_TRUE(
      looks_like_library("0x0101 krsx.md1-0 0000001\r\n"));  // a damaged code is still a library
  // Shorter than the 14 bytes needed, so it is turned down before any byte is looked at.
  EXPECT_FALSE(looks_like_library("krsx.lgo"));
  // A direction line has the same shape, but its section name begins with krsx.vd.
  EXPECT_FALSE(looks_like_library("000000 krsx.vd1-0 0014073\r\n"));
}

}  // namespace
}  // namespace krsx::tool
