// KRSXLIB on damaged series files and cut-off runs: what it says, how it ends and which files
// remain. A library file that is not whole must never remain, since the course maker would take
// it for a sound one; what was finished before stays.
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

// Gives damaged series files and broken-off runs to the program at KRSXLIB_PATH, then checks its
// exit status, messages and remaining files. A test stores the bytes of a GeneratedSeries as
// KRSX.LB0 in a fresh TempDir, pipes answers in through run_in, and compares the folder with the
// header and library files that the same series object computes. The answers here are the series
// digit and one empty line, meaning yes, for each of eight courses.
const std::string kConvertAll = answer_lines({"0", "", "", "", "", "", "", "", ""});

GeneratedSeries generated(std::uint32_t seed, std::initializer_list<const char*> options) {
  return GeneratedSeries(seed, damage_of(options));
}

// The names must stand in the sorted order in which file_names is compared: '.' comes before 'L',
// and 'H' before 'M'. The count includes a course whose library is only the older file, so 2 gives
// four names ending in KRSXLIB.M02.
std::vector<std::string> names_with_libraries(int courses) {
  std::vector<std::string> names = {"KRSX.LB0", "KRSXLIB.HED"};
  for (int course = 1; course <= courses; ++course) names.push_back(library::file_name(course));
  return names;
}

TEST(LibraryMakerDamage, DamagedGridStopsTheRunAndKeepsTheOlderLibraryOfItsCourse) {
  // The course is the one with the damaged section. It decides which library name gets the older
  // content and how many earlier libraries must be complete; for md1:1 there are none.
  struct Case {
    const char* damage;
    int course;
    std::string message;
  } cases[] = {
      {"truncate=md3:200", 3, "KRSX.LB0: krsx.md3, row 200: the file ends inside the grid"},
      {"truncate=vd2:510", 2, "KRSX.LB0: krsx.vd2, row 510: the file ends inside the grid"},
      {"truncate=md1:1", 1, "KRSX.LB0: krsx.md1, row 1: the file ends inside the grid"},
      {"overshoot=md2:30", 2, "KRSX.LB0: krsx.md2, row 30: a repeat run passes column 27"},
      {"overshoot=vd4:451", 4, "KRSX.LB0: krsx.vd4, row 451: a repeat run passes column 27"},
  };
  for (const Case& c : cases) {
    GeneratedSeries series = generated(11, {c.damage});
    TempDir dir;
    write_file(dir / "KRSX.LB0", series.file.bytes);
    write_file(dir / library::file_name(c.course), "an older library");
    RunResult result = run_in(dir.path(), KRSXLIB_PATH, kConvertAll);
    EXPECT_EQ(result.status, 1) << c.damage;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.damage << ": " << result.err;
    EXPECT_NE(result.err.find(library::file_name(c.course)), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("終了しました"), std::string::npos) << c.damage;
    // The library being written is not made; the older one of its course stays as it was.
    EXPECT_EQ(file_names(dir.path()), names_with_libraries(c.course)) << c.damage;
    EXPECT_EQ(read_file(dir / library::file_name(c.course)), "an older library") << c.damage;
    EXPECT_EQ(read_file(dir / "KRSXLIB.HED"), series.header_file()) << c.damage;
    for (int course = 1; course < c.course; ++course) {
      EXPECT_TRUE(read_file(dir / library::file_name(course)) == series.library_file(course))
          << c.damage << ", course " << course;
    }
  }
}

TEST(LibraryMakerDamage, CourseWithoutItsMapOrDirectionSectionIsReportedAndSkipped) {
  GeneratedSeries series = generated(12, {"missing=md2", "missing=vd5", "missing=md8"});
  TempDir dir;
  write_file(dir / "KRSX.LB0", series.file.bytes);
  write_file(dir / "KRSXLIB.M05", "an older library of course 5");
  RunResult result = run_in(dir.path(), KRSXLIB_PATH, kConvertAll);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("コース　２ は変換できません: krsx.md2 がありません"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("コース　５ は変換できません: krsx.vd5 がありません"),
            std::string::npos);
  EXPECT_NE(result.out.find("コース　８ は変換できません: krsx.md8 がありません"),
            std::string::npos);
  EXPECT_NE(result.out.find("    終了しました。"), std::string::npos);
  // Courses 2 and 8 leave no file; M05 is listed only because the test put an older one there.
  EXPECT_EQ(file_names(dir.path()),
            (std::vector<std::string>{"KRSX.LB0", "KRSXLIB.HED", "KRSXLIB.M01", "KRSXLIB.M03",
                                      "KRSXLIB.M04", "KRSXLIB.M05", "KRSXLIB.M06", "KRSXLIB.M07"}));
  EXPECT_EQ(read_file(dir / "KRSXLIB.M05"), "an older library of course 5");  // kept
  for (int course : {1, 3, 4, 6, 7}) {
    EXPECT_TRUE(read_file(dir / library::file_name(course)) == series.library_file(course))
        << course;
  }
}

TEST(LibraryMakerDamage, EndOfInputWhileALibraryIsWrittenRemovesIt) {
  GeneratedSeries series = generated(13, {"map-error=md2:51"});
  TempDir dir;
  write_file(dir / "KRSX.LB0", series.file.bytes);
  // The answers cover the series, course 1 and course 2. Row 51 of map 2 then raises the map error
  // question, which finds no input left while the library of course 2 is begun.
  RunResult result = run_in(dir.path(), KRSXLIB_PATH, answer_lines({"0", "", ""}));
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("input ended"), std::string::npos) << result.err;
  EXPECT_EQ(file_names(dir.path()), names_with_libraries(1));
}

// A file-size limit (in blocks of 512 or 1024 bytes, as the shell counts them) makes the writes
// fail part of the way through the header file or the first library file.
TEST(LibraryMakerDamage, WriteFailureRemovesTheFileBeingWritten) {
  GeneratedSeries series = generated(14, {});
  // These bounds make both limits work with either block size. One block is at most 1024 bytes,
  // too few for the header file. Twenty are at least 10240, enough for it, but at most 20480, too
  // few for a library with two sections of 510 rows of 27 bytes, 27540 in all.
  ASSERT_GT(series.header_file().size(), 1024u);
  ASSERT_LT(series.header_file().size(), 10240u);
  struct Case {
    const char* limit;
    std::string failed;
    std::vector<std::string> remaining;
  } cases[] = {
      {"1", "KRSXLIB.HED", {"KRSX.LB0"}},
      {"20", "KRSXLIB.M01", {"KRSX.LB0", "KRSXLIB.HED"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file(dir / "KRSX.LB0", series.file.bytes);
    // With exec the program takes the shell's place, so it keeps the limit and the status is its
    // own. Passing the limit also raises SIGXFSZ, which by default kills a process before it can
    // clean up.
    RunResult result =
        run_in(dir.path(), "/bin/sh", kConvertAll,
               {"-c", std::string("ulimit -f ") + c.limit + " && exec " + KRSXLIB_PATH});
    EXPECT_EQ(result.status, 1) << c.limit << ": " << result.err;
    EXPECT_NE(result.err.find(c.failed), std::string::npos) << result.err;
    EXPECT_EQ(file_names(dir.path()), c.remaining) << c.limit;
    if (c.failed != "KRSXLIB.HED") {
      EXPECT_EQ(read_file(dir / "KRSXLIB.HED"), series.header_file());
    }
  }
}

}  // namespace
}  // namespace krsx::test
