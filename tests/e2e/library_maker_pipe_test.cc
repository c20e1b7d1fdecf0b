// KRSXLIB run as a user runs it from a script: answers on a pipe, in a temporary folder, on
// series files from the generator; every byte of the files it leaves is compared with what the
// library rules give for the generated grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "formats/library.h"
#include "generator/damage.h"
#include "testing/library_expect.h"
#include "testing/process.h"

namespace krsx::test {
namespace {

// Runs the program at KRSXLIB_PATH with piped answers on generated series and compares the files
// it leaves with those computed by the GeneratedSeries. The answers must match the questions one
// for one: the series digit, then one per course, with one more wherever a map error is raised, so
// a changed damage option shifts all later answers. Tests that run once use the fixture's folder,
// while those that loop make a TempDir per round, because leftover files would spoil the exact
// folder listings. The layout helper checks a library piece by piece before the comparison of
// whole files.
std::string convert_all(const std::string& digit) {
  return answer_lines({digit, "", "", "", "", "", "", "", ""});
}

// Needed where the expected names are not already in file_names order: in byte order krsx.lb6 and
// Krsx.Lb6 come after KRSXLIB.HED, but KRSX.lb6 before it.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

class LibraryMakerPipe : public ::testing::Test {
 protected:
  RunResult run(const std::string& input) { return run_in(dir.path(), KRSXLIB_PATH, input); }
  TempDir dir;
};

// The layout facts a reader relies on, checked one by one so that a failure says which.
void expect_library_layout(const std::string& file, const GeneratedSeries& series, int course) {
  // Stops here on a wrong size, since the substr calls below could otherwise throw. ASSERT leaves
  // only this helper; the calling test goes on.
  ASSERT_EQ(file.size(), static_cast<std::size_t>(library::kFileBytes));
  for (int offset : {0, library::kDirectionOffset}) {
    bool map = offset == 0;
    const generator::Grid& grid = series.model.grid(map ? generator::SectionRef::map(course)
                                                        : generator::SectionRef::direction(course));
    for (int piece = 0; piece < library::kPieces; ++piece) {
      // Positions in the library rules count from 1, so each use as a string index subtracts 1.
      std::int64_t at = library::header_line_position(piece, offset);
      std::string line = file.substr(static_cast<std::size_t>(at - 1), 27);
      std::string digits = std::string(7 - std::to_string(at).size(), '0') + std::to_string(at);
      // The 27 bytes are two codes of 3 digits, a blank, 8 characters of the grid header, a
      // hyphen, the piece number, a blank, the line's own position padded to 7 digits, and CR LF.
      EXPECT_EQ(line.substr(6), " " + grid.header.substr(0, 8) + "-" + std::to_string(piece) + " " +
                                    digits + "\r\n");
      std::string entry = library::entry_code(line);
      std::string exit = library::exit_code(line);
      if (!map) {
        EXPECT_EQ(entry + exit, "000000") << piece;
        continue;
      }
      const std::vector<std::string>& rows = grid.rows;
      // The entry code comes from a piece's first row and the exit code from its 50th: piece 1
      // uses rows[50] and rows[99], which are rows 51 and 100. The outer ends of the course have
      // no neighbouring piece and carry 000.
      EXPECT_EQ(entry, piece == 0 ? "000" : library::lane_code(rows[50 * piece])) << piece;
      EXPECT_EQ(exit, piece == 9 ? "000" : library::lane_code(rows[50 * piece + 49])) << piece;
    }
    std::int64_t header_at = library::section_header_position(offset);
    EXPECT_EQ(file.substr(static_cast<std::size_t>(header_at - 1), 32), grid.header);
    for (int row = 1; row <= 510; ++row) {
      // Pieces hold 50 rows, except that the last also takes rows 501 to 510. For row 510, 509 /
      // 50 gives 10, capped to 9, and the row lies 59 * 27 bytes after that piece's first row.
      int piece = std::min((row - 1) / 50, 9);
      std::int64_t at = library::first_row_position(piece, offset) + 27 * (row - 1 - 50 * piece);
      ASSERT_EQ(file.substr(static_cast<std::size_t>(at - 1), 27), grid.rows[row - 1]) << row;
    }
  }
}

TEST_F(LibraryMakerPipe, SoundSeriesBecomesHeaderFileAndEightLibraries) {
  struct Case {
    std::uint32_t seed;
    std::string digit;
    int first_library;
  } cases[] = {{1, "0", 1}, {2, "9", 73}, {1234, "5", 41}};
  for (const Case& c : cases) {
    TempDir here;
    GeneratedSeries series(c.seed);
    write_file(here / ("KRSX.LB" + c.digit), series.file.bytes);
    RunResult result = run_in(here.path(), KRSXLIB_PATH, convert_all(c.digit));
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<std::string> expected_names = {"KRSX.LB" + c.digit, "KRSXLIB.HED"};
    EXPECT_EQ(read_file(here / "KRSXLIB.HED"), series.header_file());
    for (int course = 1; course <= 8; ++course) {
      std::string name = library::file_name(c.first_library + course - 1);
      expected_names.push_back(name);
      std::string file = read_file(here / name);
      expect_library_layout(file, series, course);
      EXPECT_TRUE(file == series.library_file(course)) << name;
    }
    EXPECT_EQ(file_names(here.path()), sorted(expected_names));
    EXPECT_NE(result.out.find("    終了しました。"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
  }
}

TEST_F(LibraryMakerPipe, SeriesThatDecodeToTheSameRowsWhateverTheirLayout) {
  struct Case {
    const char* name;
    std::vector<const char*> options;
  } cases[] = {
      {"literal runs across row ends", {"literal-across"}},
      {"rows ending with a repeat run at exactly 27",
       {"exact27=md1:1", "exact27=md1:50", "exact27=md1:51", "exact27=md1:450", "exact27=md1:451",
        "exact27=vd1:50", "exact27=md8:510", "exact27=vd8:510"}},
      {"sections shuffled after the bgm section", {"shuffle=7"}},
      {"bytes after grids",
       {"trailing=md1:5", "trailing=vd1:40", "trailing=vd3:63", "trailing=md8:64",
        "trailing=vd8:100"}},
      {"wrong data length fields", {"wrong-length=md1", "wrong-length=vd2:0"}},
  };
  for (const Case& c : cases) {
    generator::Damage damage;
    for (const char* option : c.options)
      EXPECT_TRUE(generator::add_damage(damage, option)) << option;
    GeneratedSeries series(3, damage);
    TempDir here;
    write_file(here / "KRSX.LB0", series.file.bytes);
    RunResult result = run_in(here.path(), KRSXLIB_PATH, convert_all("0"));
    ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(read_file(here / "KRSXLIB.HED"), series.header_file()) << c.name;
    for (int course = 1; course <= 8; ++course) {
      EXPECT_TRUE(read_file(here / library::file_name(course)) == series.library_file(course))
          << c.name << ", course " << course;
    }
  }
}

TEST_F(LibraryMakerPipe, MarkerInsideTheBgmDataEndsTheHeaderFileThere) {
  GeneratedSeries series(4, damage_of({"marker=bgm"}));
  write_file(dir / "KRSX.LB0", series.file.bytes);
  RunResult result = run(answer_lines({"0", "", "Q"}));
  ASSERT_EQ(result.status, 0) << result.err;
  std::string head = series.header_file();
  std::size_t bgm_at = head.find("krsx.bgm");
  // Finds the first map section marker after the bgm name, which is where the header file must be
  // cut. If the bgm name itself were absent, the search would start at npos and fail too, so the
  // one ASSERT covers both.
  std::size_t fake = head.find("krsx.md", bgm_at);
  ASSERT_NE(fake, std::string::npos);
  EXPECT_EQ(read_file(dir / "KRSXLIB.HED"), head.substr(0, fake));
  EXPECT_TRUE(read_file(dir / "KRSXLIB.M01") == series.library_file(1));
}

TEST_F(LibraryMakerPipe, MapErrorAnsweredWithQDropsTheLibraryBeingWritten) {
  GeneratedSeries series(5, damage_of({"map-error=md2:100"}));
  write_file(dir / "KRSX.LB0", series.file.bytes);
  write_file(dir / "KRSXLIB.M02", "an older library");
  // The answers are the series, course 1, course 2, then Q to the map error. That Q ends the whole
  // run with status 0 but without the end message, and the last two answers go unused.
  RunResult result = run(answer_lines({"0", "", "", "Q", "", ""}));
  EXPECT_EQ(result.status, 0) << result.err;
  std::string marks;
  for (char cell : series.model.courses[1].map.rows[99]) {
    marks += library::is_obstacle(static_cast<std::uint8_t>(cell)) ? '1' : '0';
  }
  // The reported line number is one less than the row: the damage is in row 100, the message says
  // 99, and the cells are in rows[99].
  EXPECT_NE(result.out.find("MAP ERROR LINE 99 : " + marks), std::string::npos) << result.out;
  // Nothing echoes input from a pipe, so the Q after the prompt has to be written by the program.
  EXPECT_NE(result.out.find("続けますか(YES= ANY/QUIT= Q)? Q"), std::string::npos);
  EXPECT_EQ(result.out.find("終了しました"), std::string::npos);
  // The library being written goes; the older one of its course stays as it was.
  EXPECT_EQ(file_names(dir.path()),
            (std::vector<std::string>{"KRSX.LB0", "KRSXLIB.HED", "KRSXLIB.M01", "KRSXLIB.M02"}));
  EXPECT_TRUE(read_file(dir / "KRSXLIB.M01") == series.library_file(1));
  EXPECT_EQ(read_file(dir / "KRSXLIB.M02"), "an older library");
}

TEST_F(LibraryMakerPipe, MapErrorAnsweredOtherwiseWritesItsCodeAndGoesOn) {
  GeneratedSeries series(6,
                         damage_of({"map-error=md1:50", "map-error=md1:451", "map-error=md3:250"}));
  write_file(dir / "KRSX.LB0", series.file.bytes);
  // In order: series 0, course 1, its errors at rows 50 and 451, course 2, course 3 with "yes",
  // its error at row 250, then courses 4 to 8. The word "quit" is not Q and so means go on.
  RunResult result = run(answer_lines({"0", "", "quit", "", "", "yes", "", "", "", "", "", ""}));
  ASSERT_EQ(result.status, 0) << result.err;
  std::string first = read_file(dir / "KRSXLIB.M01");
  EXPECT_EQ(first.substr(0, 6), "000111");
  // Piece 9 begins at index 12425: nine pieces of 51 lines of 27 bytes make 12393, and the section
  // header adds 32. Its entry code comes from the damaged row 451.
  EXPECT_EQ(first.substr(12425, 6), "111000");
  std::string third = read_file(dir / "KRSXLIB.M03");
  // Row 250 is the last of piece 4 (50 * 4 + 49 is index 249), so its code is the exit code, 3
  // bytes into the header line.
  EXPECT_EQ(third.substr(library::header_line_position(4) - 1 + 3, 3), "111");
  for (int course = 1; course <= 8; ++course) {
    EXPECT_TRUE(read_file(dir / library::file_name(course)) == series.library_file(course))
        << course;
  }
  EXPECT_NE(result.out.find("MAP ERROR LINE 450 : "), std::string::npos);
  EXPECT_NE(result.out.find("MAP ERROR LINE 249 : "), std::string::npos);
  EXPECT_NE(result.out.find("    終了しました。"), std::string::npos);
}

TEST_F(LibraryMakerPipe, SkippedCoursesAndQuitKeepEveryOtherFile) {
  GeneratedSeries series(8);
  write_file(dir / "KRSX.LB1", series.file.bytes);
  write_file(dir / "KRSXLIB.M10", "older library ten");
  write_file(dir / "KRSXLIB.M13", "older library thirteen");
  write_file(dir / "KRSXLIB.HED", "an older header file");
  // Digit 1 starts at M09. The "n" skips course 2 (M10), and "q" at course 5 stops before M13;
  // unlike Q at a map error, this still prints the end message.
  RunResult result = run(answer_lines({"1", "", "n", "", "", "q"}));
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(read_file(dir / "KRSXLIB.HED"), series.header_file());
  EXPECT_TRUE(read_file(dir / "KRSXLIB.M09") == series.library_file(1));
  EXPECT_EQ(read_file(dir / "KRSXLIB.M10"), "older library ten");
  EXPECT_TRUE(read_file(dir / "KRSXLIB.M11") == series.library_file(3));
  EXPECT_TRUE(read_file(dir / "KRSXLIB.M12") == series.library_file(4));
  EXPECT_EQ(read_file(dir / "KRSXLIB.M13"), "older library thirteen");
  EXPECT_EQ(file_names(dir.path()),
            (std::vector<std::string>{"KRSX.LB1", "KRSXLIB.HED", "KRSXLIB.M09", "KRSXLIB.M10",
                                      "KRSXLIB.M11", "KRSXLIB.M12", "KRSXLIB.M13"}));
  EXPECT_NE(result.out.find("    終了しました。"), std::string::npos);
}

TEST_F(LibraryMakerPipe, MissingSeriesFileIsReportedAndTheDialogueStartsOver) {
  write_file(dir / "KRSX.LB2", "");
  // After each missing file one line is used up as the key press ("" and "a key"), then the series
  // is asked for again. An empty KRSX.LB2 counts as missing.
  RunResult result = run(answer_lines({"3", "", "2", "a key", "Q"}));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("       KRSX.LB3　がありません。\n 　　　何かキーを押して下さい"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("       KRSX.LB2　がありません。"), std::string::npos);
  std::size_t banners = 0;
  for (std::size_t at = result.out.find("LIBLARY MAKER"); at != std::string::npos;
       at = result.out.find("LIBLARY MAKER", at + 1)) {
    ++banners;
  }
  EXPECT_EQ(banners, 3u);
  // KRSX.LB2 was put there by the test, so an empty listing requires that the empty file is gone
  // after the run.
  EXPECT_TRUE(file_names(dir.path()).empty());
}

TEST_F(LibraryMakerPipe, SeriesFileIsFoundWhateverTheCaseOfItsName) {
  for (std::string name : {"krsx.lb6", "Krsx.Lb6", "KRSX.lb6"}) {
    TempDir here;
    GeneratedSeries series(9);
    write_file(here / name, series.file.bytes);
    RunResult result = run_in(here.path(), KRSXLIB_PATH, answer_lines({"6", "", "Q"}));
    ASSERT_EQ(result.status, 0) << name << ": " << result.err;
    EXPECT_EQ(file_names(here.path()), sorted({name, "KRSXLIB.HED", "KRSXLIB.M49"}));
    EXPECT_TRUE(read_file(here / "KRSXLIB.M49") == series.library_file(1)) << name;
    EXPECT_EQ(read_file(here / name), series.file.bytes);
  }
}

}  // namespace
}  // namespace krsx::test
