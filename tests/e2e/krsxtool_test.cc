// krsxtool run as a user runs it: in a temporary folder, on series files from the generator and
// library sets written by the demo or put together here, checking the status and every problem
// line with its file and place.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "base/version.h"
#include "formats/library.h"
#include "formats/series.h"
#include "generator/damage.h"
#include "generator/series_file.h"
#include "generator/series_model.h"
#include "testing/process.h"

#ifdef KRSXTOOL_PATH

namespace krsx {
namespace {

using test::lines_of;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// Runs the built krsxtool as a child process and compares its exit status, standard output and
// standard error with the expected text: status 0 when nothing is wrong, 1 when a file has a
// problem or the demo refuses to write, 2 for a usage error. Inputs are demo output, generated
// series with one chosen damage, or library files built byte by byte, and expected offsets are
// computed from the same layout data that produced the bytes. The steps of a test build on files
// left in its folder, so their order matters; googletest makes a new fixture for each test, so
// nothing carries over between tests.
class KrsxtoolTest : public ::testing::Test {
 protected:
  // Runs with dir_ as the working directory, so file names in args can be relative and appear the
  // same way in the messages. The empty string is the text given on standard input.
  test::RunResult tool(const std::vector<std::string>& args) {
    return test::run_in(dir_.path(), KRSXTOOL_PATH, "", args);
  }

  // A series file made by the generator with one damage (none for ""), written as name.
  generator::SeriesFile write_series(const std::string& name, const std::string& option,
                                     std::uint32_t seed = 1) {
    // Stays as constructed when option is empty, which gives an undamaged series. An option the
    // generator rejects is recorded as a failure but does not stop the test.
    generator::Damage damage;
    if (!option.empty()) {
      EXPECT_TRUE(generator::add_damage(damage, option)) << option;
    }
    // The model and the encoding must get the same damage. The result is returned as well as
    // written, because place_in needs its bytes and section positions to work out where the
    // problem should be reported.
    generator::SeriesFile file = generator::encode(generator::make_series(seed, damage), damage);
    test::write_file(dir_ / name, file.bytes);
    return file;
  }

  // Made anew with the fixture for each test. Tests that loop over cases which must not see each
  // other's files make a further folder per case instead.
  test::TempDir dir_;
};

TEST_F(KrsxtoolTest, DemoSetIsSoundForInfoAndPieces) {
  test::RunResult demo = tool({"demo", "--libraries", "."});
  ASSERT_EQ(demo.status, 0) << demo.out << demo.err;
  std::vector<std::string> names = test::file_names(dir_.path());
  // 2 series files, 1 header file and 16 library files: 2 + 1 + 16 = 19.
  EXPECT_EQ(names.size(), 19u);
  EXPECT_THAT(names, Contains("KRSX.LB0"));
  EXPECT_THAT(names, Contains("KRSX.LB1"));
  EXPECT_THAT(names, Contains("KRSXLIB.HED"));
  EXPECT_THAT(names, Contains("KRSXLIB.M16"));

  test::RunResult info =
      tool({"info", "KRSX.LB0", "KRSX.LB1", "KRSXLIB.HED", "KRSXLIB.M01", "KRSXLIB.M16"});
  EXPECT_EQ(info.status, 0) << info.out;
  std::vector<std::string> lines = lines_of(info.out);
  for (const char* name : {"KRSX.LB0", "KRSX.LB1", "KRSXLIB.HED", "KRSXLIB.M01", "KRSXLIB.M16"}) {
    EXPECT_THAT(lines, Contains(std::string(name) + ": sound"));
  }
  // The sizes of the series and header files are taken from disk because they depend on the
  // generated content. A library file has a fixed size, so its 28144 is written out below.
  EXPECT_THAT(lines, Contains("KRSX.LB0: series file, " +
                              std::to_string(std::filesystem::file_size(dir_ / "KRSX.LB0")) +
                              " bytes, 18 sections"));
  EXPECT_THAT(lines, Contains("KRSXLIB.M01: library file, 28144 bytes"));
  EXPECT_THAT(lines, Contains("KRSXLIB.HED: header file, " +
                              std::to_string(std::filesystem::file_size(dir_ / "KRSXLIB.HED")) +
                              " bytes, 2 sections"));
  // Problem lines are repeated on standard error, so a sound set must leave it empty.
  EXPECT_TRUE(info.err.empty());

  // Without a DIR argument pieces works on the current folder, which here is the one the demo has
  // just filled.
  test::RunResult pieces = tool({"pieces"});
  EXPECT_EQ(pieces.status, 0) << pieces.out;
  EXPECT_THAT(pieces.out, HasSubstr("library files KRSXLIB.M01 to KRSXLIB.M16\n"));
  EXPECT_THAT(pieces.out, HasSubstr("pieces nothing can follow: none\n"));
  EXPECT_THAT(pieces.out, HasSubstr("start pieces that lead to a complete course: 16 of 16\n"));
  EXPECT_THAT(pieces.out, HasSubstr("\nsound\n"));
}

TEST_F(KrsxtoolTest, DemoSeriesAreTheGeneratorsSeries) {
  // The folder "out" does not exist yet, so this also shows that the demo creates it. The first
  // series uses the given seed and the second the next one: 5 for KRSX.LB0 and 6 for KRSX.LB1.
  ASSERT_EQ(tool({"demo", "--seed", "5", "out"}).status, 0);
  EXPECT_EQ(test::read_file(dir_ / "out" / "KRSX.LB0"),
            generator::to_bytes(generator::make_series(5)));
  EXPECT_EQ(test::read_file(dir_ / "out" / "KRSX.LB1"),
            generator::to_bytes(generator::make_series(6)));
  // Without --libraries the two series are all that is written.
  EXPECT_EQ(test::file_names(dir_ / "out").size(), 2u);
}

// The demo writes into a folder that may hold the user's work: a file of its names that holds
// anything else is never replaced, and then nothing at all is written.
TEST_F(KrsxtoolTest, DemoNeverReplacesAFileItDidNotMake) {
  // Covers a clash with either series and with a library or header file, so a refusal must come
  // before the first write and not merely before the file that clashes.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool folder;  // a folder of the name instead of a file
  } cases[] = {
      {"KRSX.LB0", {"demo", "."}, false},
      {"KRSX.LB1", {"demo", "."}, true},
      {"KRSXLIB.M05", {"demo", "--libraries", "."}, false},
      {"KRSXLIB.HED", {"demo", "--libraries", "."}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, since a file left by an earlier case would be a second clash and
    // change the message.
    test::TempDir folder;
    if (c.folder) {
      std::filesystem::create_directory(folder / c.name);
    } else {
      test::write_file(folder / c.name, "the user's own\n");
    }
    // Not a name the demo uses, so it must neither cause a refusal nor be mentioned. The exact
    // comparison of the output below would show it if it were.
    test::write_file(folder / "KRSX.MAK", "a series the user made\n");
    test::RunResult demo = test::run_in(folder.path(), KRSXTOOL_PATH, "", c.args);
    EXPECT_EQ(demo.status, 1);
    EXPECT_EQ(demo.out,
              std::string(c.name) +
                  ": already there and not the demo's: it is kept, and nothing is written\n"
                  "move those files away or give another DIR\n");
    // Built from what was there before the run, so a file the demo wrote in spite of its refusal
    // shows up as an extra name.
    std::vector<std::string> expected = {"KRSX.MAK"};
    // A folder is left out of the expected names because file_names lists files; it is checked on
    // its own below.
    if (!c.folder) expected.push_back(c.name);
    // The place of the clashing name varies: KRSX.LB0 sorts before KRSX.MAK, but KRSXLIB.M05 after
    // it, because '.' is less than 'L'.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::file_names(folder.path()), expected);
    if (c.folder) {
      EXPECT_TRUE(std::filesystem::is_directory(folder / c.name));
    } else {
      EXPECT_EQ(test::read_file(folder / c.name), "the user's own\n");
    }
  }
}

// The programs find a file whatever the case of its name, so a user's krsx.lb0 is the KRSX.LB0
// the demo would write: it is kept, and nothing is written.
TEST_F(KrsxtoolTest, DemoSeesTheUsersFileWhateverTheCaseOfItsName) {
  const struct {
    const char* name;
    const char* demo_name;
    std::vector<std::string> args;
  } cases[] = {
      {"krsx.lb0", "KRSX.LB0", {"demo", "."}},
      {"Krsx.Lb1", "KRSX.LB1", {"demo", "."}},
      {"KrsxLib.M05", "KRSXLIB.M05", {"demo", "--libraries", "."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir folder;
    test::write_file(folder / c.name, "the user's own\n");
    test::RunResult demo = test::run_in(folder.path(), KRSXTOOL_PATH, "", c.args);
    EXPECT_EQ(demo.status, 1);
    // The message gives the name as the user wrote it and then the name the demo would have used,
    // so the user can see why the two clash.
    EXPECT_EQ(demo.out, std::string(c.name) + ": already there as " + c.demo_name +
                            " whatever the case of its name, and not the demo's: it is kept, "
                            "and nothing is written\n"
                            "move those files away or give another DIR\n");
    // Exactly one name in the user's own spelling: where the file system tells case apart, a
    // KRSX.LB0 written beside krsx.lb0 would be a second entry.
    EXPECT_EQ(test::file_names(folder.path()), std::vector<std::string>{c.name});
    EXPECT_EQ(test::read_file(folder / c.name), "the user's own\n");
  }
}

TEST_F(KrsxtoolTest, DemoRunAgainKeepsItsOwnFilesAndTheUsersOthers) {
  ASSERT_EQ(tool({"demo", "--libraries", "."}).status, 0);
  test::write_file(dir_ / "KRSX.MAK", "a series the user made\n");
  // With one demo file gone, the second run has to write that file and keep the rest, so both
  // outcomes are seen in one run.
  std::filesystem::remove(dir_ / "KRSXLIB.M03");
  test::RunResult again = tool({"demo", "--libraries", "."});
  EXPECT_EQ(again.status, 0) << again.out;
  // Contains compares whole lines, so the missing ", already there" matters: it tells a file
  // written now from one that was kept.
  EXPECT_THAT(lines_of(again.out), Contains("KRSXLIB.M03: 28144 bytes"));
  EXPECT_THAT(lines_of(again.out), Contains("KRSXLIB.M01: 28144 bytes, already there"));
  EXPECT_EQ(test::read_file(dir_ / "KRSX.MAK"), "a series the user made\n");
  // The 19 files of the demo, with KRSXLIB.M03 back again, and the user's KRSX.MAK.
  EXPECT_EQ(test::file_names(dir_.path()).size(), 20u);
}

// A damage of the generator and the problem line it must give: the place computed from the
// generator's layout, and words of the message.
struct SeriesDamage {
  // Written as kind=section:number, such as truncate=md2:100. place_in chooses by the part before
  // the '='.
  std::string option;
  // A part of the expected line, without the file name and place, which the test puts in front.
  std::string message;
};

// Gives the place as it is printed between the file name and the message. Except for truncate it
// looks in the first course whatever section the option names, and the marker and overshoot
// branches are tied to rows 120 and 30, so a new option with another course or row needs changes
// here too.
std::string place_in(const generator::SeriesFile& file, const std::string& option) {
  using generator::SectionRef;
  const generator::SectionPlace* md1 = file.find(SectionRef::map(1));
  // A cut file is reported at the point where the bytes run out, so the offset equals the size of
  // the damaged file.
  if (option.starts_with("truncate")) return "offset " + std::to_string(file.bytes.size());
  if (option.starts_with("wrong-length"))
    return "offset " + std::to_string(md1->offset + series::kLengthFieldOffset);
  // Map errors are placed by course and row instead of by offset. The row is the text after the
  // colon: "map-error=md1:451" gives "course 1, row 451".
  if (option.starts_with("map-error"))
    return "course 1, row " + option.substr(option.find(':') + 1);
  if (option.starts_with("marker")) {
    // The search must start inside the grid: from the beginning of the file it would stop at a
    // real section header, since "krsx.md1" itself begins with the marker. The index is the row
    // number less 2, 120 - 2 = 118, and likewise 30 - 2 = 28 for the overshoot.
    std::size_t at = file.bytes.find("krsx.md", md1->row_ends[118]);
    return "offset " + std::to_string(at);
  }
  if (option.starts_with("overshoot")) {
    // The count byte 3 of the run of CR that passes column 27, right after the row's 25 cells.
    std::size_t at = file.bytes.find("\x03\r", md1->row_ends[28]);
    return "offset " + std::to_string(at);
  }
  // Empty means a kind this function does not know. The damage test asserts that the place is not
  // empty, so a new kind without a branch fails plainly there.
  return {};
}

TEST_F(KrsxtoolTest, EachSeriesDamageIsReportedWithItsFileAndPlace) {
  const std::vector<SeriesDamage> damages = {
      {"truncate=md2:100", "the file ends inside row 100 of \"krsx.md2\""},
      {"overshoot=md1:30", "passes the end of row 30 of \"krsx.md1\""},
      {"wrong-length=md1", "the data length field of \"krsx.md1\" reads"},
      {"map-error=md1:451", "map error: this piece boundary row has no open lane"},
      // The number the library maker shows for the row, so that the two can be matched.
      {"map-error=md1:250", "the library maker shows \"MAP ERROR LINE 249\""},
      {"map-error=md1:51", "the library maker shows \"MAP ERROR LINE 50\""},
  };
  for (const SeriesDamage& damage : damages) {
    SCOPED_TRACE(damage.option);
    // Each damage overwrites the same file, so only the latest one is on disk when info runs.
    generator::SeriesFile file = write_series("KRSX.LB3", damage.option);
    test::RunResult info = tool({"info", "KRSX.LB3"});
    EXPECT_EQ(info.status, 1);
    std::vector<std::string> lines = lines_of(info.out);
    std::string place = place_in(file, damage.option);
    ASSERT_FALSE(place.empty());
    // Place and message must be on one line: two separate checks would also pass if the right
    // place came with the wrong message.
    EXPECT_THAT(lines,
                Contains(AllOf(StartsWith("KRSX.LB3: " + place + ": "), HasSubstr(damage.message))))
        << info.out;
    // The last line is the summary with the number of problems. The bare word "problem" matches
    // both the singular and the plural.
    EXPECT_THAT(lines.back(), AllOf(StartsWith("KRSX.LB3: "), HasSubstr("problem")));
  }
}

// The bgm section's length field passes through the library maker unchanged, so a wrong one is
// reported on the series and again on the header file made from it.
TEST_F(KrsxtoolTest, AWrongBgmLengthFieldIsReportedOnTheSeriesAndOnItsHeaderFile) {
  generator::SeriesFile file = write_series("KRSX.LB0", "wrong-length=bgm:14959");
  // The section name opens the section header, so the field lies at a fixed distance from where
  // the name is found. The same offset is expected in both files, because the header file begins
  // with the same bytes as the series.
  const std::size_t field = file.bytes.find("krsx.bgm") + series::kLengthFieldOffset;
  // Runs the library maker, not krsxtool, with its answers on standard input. It reads KRSX.LB0
  // from the folder, so the series has to be written first.
  test::RunResult converted = test::run_in(dir_.path(), KRSXLIB_PATH, "0\nQ\n", {});
  // Asserted, because without the header file the second round of the loop below would fail for an
  // unrelated reason.
  ASSERT_TRUE(std::filesystem::exists(dir_ / "KRSXLIB.HED")) << converted.out << converted.err;
  for (const char* name : {"KRSX.LB0", "KRSXLIB.HED"}) {
    SCOPED_TRACE(name);
    test::RunResult info = tool({"info", name});
    EXPECT_EQ(info.status, 1);
    EXPECT_THAT(lines_of(info.out),
                Contains(std::string(name) + ": offset " + std::to_string(field) +
                         ": the data length field of \"krsx.bgm\" reads 14959, but 1323 "
                         "bytes follow its header"))
        << info.out;
    EXPECT_THAT(info.out, Not(HasSubstr(": sound")));
  }
}

// What the library maker really does with a marker inside grid data: it converts the course
// without a word, and the library file is sound; info says so in a note.
TEST_F(KrsxtoolTest, AMarkerInsideAGridIsNotedAsHarmlessToTheLibraryMaker) {
  generator::SeriesFile file = write_series("KRSX.LB0", "marker=md1:120");
  test::RunResult info = tool({"info", "KRSX.LB0"});
  // A note is not a problem, so the status stays 0 although a line is printed for the marker.
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_THAT(lines_of(info.out),
              Contains(AllOf(StartsWith("KRSX.LB0: " + place_in(file, "marker=md1:120") + ": "),
                             HasSubstr("section marker \"krsx.md\" inside the grid data of "
                                       "\"krsx.md1\" (row 120): the library maker decodes the grid "
                                       "through it and converts the course as usual"))))
      << info.out;
  // One answer of 0 followed by eight empty ones, given to the library maker as its standard
  // input.
  test::RunResult converted = test::run_in(
      dir_.path(), KRSXLIB_PATH, test::answer_lines({"0", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(converted.status, 0);
  // The Japanese words mean "cannot". With the search for ERROR below, this checks that the maker
  // printed no failure, since the status alone would not show a message.
  EXPECT_EQ(converted.out.find("できません"), std::string::npos) << converted.out;
  EXPECT_EQ(converted.out.find("ERROR"), std::string::npos) << converted.out;
  test::RunResult library = tool({"info", "KRSXLIB.M01"});
  EXPECT_EQ(library.status, 0) << library.out;
  EXPECT_THAT(library.out, HasSubstr("KRSXLIB.M01: sound"));
}

TEST_F(KrsxtoolTest, VersionIsPrinted) {
  test::RunResult version = tool({"--version"});
  EXPECT_EQ(version.status, 0);
  // Compared as a whole, so extra text or a missing line end fails too. The number comes from
  // kVersion and needs no change here at a new version.
  EXPECT_EQ(version.out, std::string("krsxtool ") + kVersion + "\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(KrsxtoolTest, SoundAndDamagedFilesTogetherGiveStatus1AndJsonNamesEach) {
  write_series("KRSX.LB0", "");
  // Puts 5 in the length field of krsx.vd3, the value looked for below as "length_field" and in
  // the message.
  write_series("KRSX.LB1", "wrong-length=vd3:5");
  test::RunResult info = tool({"info", "--json", "KRSX.LB0", "KRSX.LB1"});
  // One damaged file is enough for status 1, and the sound one before it is still listed in the
  // output.
  EXPECT_EQ(info.status, 1);
  // Compares the opening of the output byte for byte, so the order of the keys and the indentation
  // are fixed as well as the values.
  EXPECT_THAT(info.out, StartsWith("{\n  \"files\": [\n    {\n      \"file\": \"KRSX.LB0\",\n"
                                   "      \"kind\": \"series\",\n"));
  EXPECT_THAT(info.out, HasSubstr("\"file\": \"KRSX.LB1\",\n      \"kind\": \"series\","));
  EXPECT_THAT(info.out, HasSubstr("\"name\": \"krsx.vd3\""));
  EXPECT_THAT(info.out, HasSubstr("\"length_field\": 5,"));
  EXPECT_THAT(info.out,
              HasSubstr("\"message\": \"the data length field of \\\"krsx.vd3\\\" reads 5, but"));
  EXPECT_THAT(info.out, HasSubstr("\n  ],\n  \"sound\": false\n}\n"));
  // Problems also go to standard error, one a line, for scripts that only want those.
  std::vector<std::string> errors = lines_of(info.err);
  // One line for the one problem: the sound file must add nothing here. Asserted because errors[0]
  // is read next.
  ASSERT_EQ(errors.size(), 1u) << info.err;
  EXPECT_THAT(errors[0], StartsWith("KRSX.LB1: offset "));
}

// The rows of a map library piece boundary with exactly the open lanes of code: obstacle tiles
// (50) at the ends of open lanes, and one inside any closed lane whose ends are obstacles.
std::string row_with_lanes(const std::string& code) {
  std::string row(25, '\x01');
  // First and last column of each lane, counted from 1, hence the - 1 at each use. Neighbouring
  // lanes share a column: 9 ends lane 1 and begins lane 2, and 17 ends lane 2 and begins lane 3.
  const int ends[3][2] = {{2, 9}, {9, 17}, {17, 24}};
  for (int lane = 0; lane < 3; ++lane) {
    if (code[static_cast<std::size_t>(lane)] == '0') {
      row[static_cast<std::size_t>(ends[lane][0] - 1)] = 50;
      row[static_cast<std::size_t>(ends[lane][1] - 1)] = 50;
    }
  }
  // Needs the finished first loop, because a closed lane can get both its ends from its
  // neighbours. With "010" lanes 1 and 3 set columns 9 and 17, so lane 2 would look open; the
  // obstacle at column (9 + 17) / 2 = 13 keeps it closed. The outer lanes cannot get there, as
  // columns 2 and 24 are not shared.
  for (int lane = 0; lane < 3; ++lane) {
    if (code[static_cast<std::size_t>(lane)] == '1' &&
        row[static_cast<std::size_t>(ends[lane][0] - 1)] == 50 &&
        row[static_cast<std::size_t>(ends[lane][1] - 1)] == 50) {
      row[static_cast<std::size_t>((ends[lane][0] + ends[lane][1]) / 2 - 1)] = 50;
    }
  }
  // 25 cells and the two bytes of the line end. The direction rows have the same length, and
  // library_file relies on it when it steps from row to row.
  return row + "\r\n";
}

// A library file whose map pieces enter and leave with the given codes; laid out with the
// positions of the formats module.
std::string library_file(int course,
                         const std::vector<std::pair<std::string, std::string>>& codes) {
  // Full size from the start, so what is not written below stays zero. codes must hold ten pairs,
  // one for each piece, as they are read without a check of the count.
  std::string bytes(library::kFileBytes, '\0');
  // Two parts with the same layout: the map at offset 0 and the directions at kDirectionOffset.
  // Only the map carries lane codes and obstacle rows.
  for (int offset : {0, library::kDirectionOffset}) {
    bool map = offset == 0;
    std::string name =
        series::section_name(map ? series::GridKind::map : series::GridKind::direction, course);
    // Positions in the formats module count from 1, offsets in the string from 0. As many bytes
    // are replaced as are written, so later positions do not move.
    auto put = [&](std::int64_t position, const std::string& text) {
      bytes.replace(static_cast<std::size_t>(position - 1), text.size(), text);
    };
    put(library::section_header_position(offset), name + std::string(24, '\0'));
    for (int piece = 0; piece < 10; ++piece) {
      const auto& [entry, exit] = codes[static_cast<std::size_t>(piece)];
      std::string line =
          library::header_line(name, piece, library::header_line_position(piece, offset));
      // The line begins with three characters of entry code and three of exit code. For "011" and
      // "110" that is "011110".
      if (map) line.replace(0, 6, entry + exit);
      put(library::header_line_position(piece, offset), line);
      int rows = library::rows_in_piece(piece);
      for (int i = 0; i < rows; ++i) {
        // The first row gets the lanes of the entry code and the last row those of the exit code,
        // so that header line and rows agree. Rows between them have no obstacles.
        std::string row = map ? row_with_lanes(i == 0          ? entry
                                               : i == rows - 1 ? exit
                                                               : "111")
                              : std::string(25, '4') + "\r\n";
        // The two ends of the course are fully open whatever codes says, so a caller must give
        // "000" as the first entry and the last exit, as codes_of does.
        if (map && piece == 0 && i == 0) row = row_with_lanes("000");
        if (map && piece == 9 && i == rows - 1) row = row_with_lanes("000");
        put(library::first_row_position(piece, offset) + series::kRowBytes * i, row);
      }
    }
  }
  return bytes;
}

std::vector<std::pair<std::string, std::string>> codes_of(const std::string& start_exit,
                                                          const std::string& middle_entry,
                                                          const std::string& middle_exit,
                                                          const std::string& last_entry) {
  // Makes the ten pairs library_file needs: the start piece, eight equal middle pieces and the
  // last piece. The outer ends are "000" to match the rows that library_file fixes there.
  std::vector<std::pair<std::string, std::string>> codes = {{"000", start_exit}};
  for (int piece = 1; piece <= 8; ++piece) codes.push_back({middle_entry, middle_exit});
  codes.push_back({last_entry, "000"});
  return codes;
}

TEST_F(KrsxtoolTest, PiecesNamesTheStartPieceThatLeadsToADeadEnd) {
  // M01 runs on lane 1 from start to end; M02's start piece leaves on lane 2 only, and every
  // middle piece enters on lane 1 or lane 3, either way round.
  test::write_file(dir_ / "KRSXLIB.HED", std::string("krsx.lgo") + std::string(40, '\0'));
  test::write_file(dir_ / "KRSXLIB.M01", library_file(1, codes_of("011", "011", "011", "011")));
  // The start piece leaves with "101", lane 2 only, while nothing in either file is entered by
  // lane 2. "110" is "011" turned round, so the other pieces of the two files do fit each other.
  test::write_file(dir_ / "KRSXLIB.M02", library_file(2, codes_of("101", "110", "110", "110")));

  // The files themselves are sound: their codes are those of their rows.
  test::RunResult info = tool({"info", "KRSXLIB.M01", "KRSXLIB.M02"});
  EXPECT_EQ(info.status, 0) << info.out;

  test::RunResult pieces = tool({"pieces", "."});
  EXPECT_EQ(pieces.status, 1) << pieces.out;
  std::vector<std::string> lines = lines_of(pieces.out);
  EXPECT_THAT(
      lines,
      Contains("KRSXLIB.M02: piece 0: dead end: no course can be completed from the start piece "
               "M02-0 (as stored: at course position 2 no candidate connects; reversed: at course "
               "position 2 no candidate connects)"));
  EXPECT_THAT(
      lines,
      Contains(
          "KRSXLIB.M02: piece 0: nothing can follow M02-0 used as stored: the course maker gets "
          "stuck after it"));
  EXPECT_THAT(lines, Contains("start pieces that lead to a complete course: 1 of 2"));
  // 16 is the eight middle pieces of each of the two library files. The "2 last" in the next line
  // are their two last pieces, which a middle piece can also lead to.
  EXPECT_THAT(lines, Contains("  M01-0  000    011   16                   16"));
  EXPECT_THAT(lines, Contains("  M02-3  110    110   16 + 2 last          16 + 2 last"));
  for (const std::string& line : lines)
    EXPECT_THAT(line, ::testing::Not(HasSubstr("KRSXLIB.M01: piece")));

  test::RunResult json = tool({"pieces", "--json"});
  EXPECT_EQ(json.status, 1);
  // The files are unchanged, so the JSON must tell the same story: start piece of library 2, stuck
  // at course position 2.
  EXPECT_THAT(json.out, HasSubstr("\"dead_end_starts\": [\n    2\n  ],"));
  EXPECT_THAT(json.out,
              HasSubstr("\"library\": 2,\n      \"completes\": false,\n      \"stored\": {\n"
                        "        \"completes\": false,\n        \"stuck_at\": 2\n"));
}

TEST_F(KrsxtoolTest, ShortLibraryFileAndCodesThatDisagreeWithTheirRows) {
  ASSERT_EQ(tool({"demo", "--libraries", "."}).status, 0);
  std::string m03 = test::read_file(dir_ / "KRSXLIB.M03");
  test::write_file(dir_ / "KRSXLIB.M03", m03.substr(0, 20000));
  std::string m02 = test::read_file(dir_ / "KRSXLIB.M02");
  // The library position counts from 1, so 1 is taken off. The result serves both for the edit and
  // as the offset expected in the message.
  std::size_t line4 = static_cast<std::size_t>(library::header_line_position(4) - 1);
  // Picks a code that is sure to differ from the stored one: "000" becomes "010", anything else
  // becomes "000". The length stays 3, so nothing behind it moves.
  m02.replace(line4, 3, m02.substr(line4, 3) == "000" ? "010" : "000");
  test::write_file(dir_ / "KRSXLIB.M02", m02);

  test::RunResult info = tool({"info", "KRSXLIB.M02", "KRSXLIB.M03"});
  EXPECT_EQ(info.status, 1);
  std::vector<std::string> lines = lines_of(info.out);
  EXPECT_THAT(lines,
              Contains(AllOf(StartsWith("KRSXLIB.M02: offset " + std::to_string(line4) +
                                        ": the header line of piece 4 gives the entry code \""),
                             HasSubstr("first row (course row 201) has the lane code"))))
      << info.out;
  // The offset is the length of the cut file, and 28144 - 20000 = 8144 bytes are lacking.
  EXPECT_THAT(
      lines,
      Contains("KRSXLIB.M03: offset 20000: the file ends here, 8144 bytes short of the 28144 bytes "
               "of a library file"));
  EXPECT_THAT(lines, Contains("KRSXLIB.M02: 1 problem"));

  test::RunResult pieces = tool({"pieces"});
  EXPECT_EQ(pieces.status, 1);
  // A short file is named as short, not as missing, and the range still runs to M16.
  EXPECT_THAT(pieces.out, HasSubstr("library files KRSXLIB.M01 to KRSXLIB.M16; short: M03\n"));
  EXPECT_THAT(lines_of(pieces.out),
              Contains(StartsWith("KRSXLIB.M03: offset 20000: the file ends here")));
  EXPECT_THAT(pieces.out, ::testing::Not(HasSubstr("KRSXLIB.M03\n")));  // left out of the table
}

TEST_F(KrsxtoolTest, PiecesReportsHeaderLinesWhoseCodesAreNotLaneCodes) {
  ASSERT_EQ(tool({"demo", "--libraries", "."}).status, 0);
  std::string m09 = test::read_file(dir_ / "KRSXLIB.M09");
  std::size_t line7 = static_cast<std::size_t>(library::header_line_position(7) - 1);
  // Six characters make up both codes: entry "0 1" and exit "x01". Each holds one character that
  // is neither 0 nor 1.
  m09.replace(line7, 6, "0 1x01");
  test::write_file(dir_ / "KRSXLIB.M09", m09);
  test::RunResult pieces = tool({"pieces"});
  EXPECT_EQ(pieces.status, 1);
  EXPECT_THAT(lines_of(pieces.out), Contains("KRSXLIB.M09: offset " + std::to_string(line7) +
                                             ": the header line of piece 7 begins with \"0 1x01\", "
                                             "not with two codes of 0 and 1: a lane "
                                             "marked with anything but 0 counts as closed"));
  // The table shows the codes as they stand in the file, not as they are interpreted.
  EXPECT_THAT(pieces.out, HasSubstr("  M09-7  0 1    x01   "));
}

// A header file cut short or of another kind is copied by the course maker into every series it
// makes: pieces checks it as info does.
TEST_F(KrsxtoolTest, PiecesChecksTheHeaderFileAsInfoDoes) {
  ASSERT_EQ(tool({"demo", "--libraries", "."}).status, 0);
  // Kept in memory so that each case can be built from good bytes and the sound header put back
  // afterwards.
  const std::string header = test::read_file(dir_ / "KRSXLIB.HED");
  const std::string series = test::read_file(dir_ / "KRSX.LB0");
  // The second case relies on the header file being the beginning of the series: it adds the next
  // 2000 bytes of the series, which end in the middle of a course.
  const struct {
    const char* what;
    std::string bytes;
    const char* problem;
  } cases[] = {
      {"cut short", header.substr(0, 700), "the data length field of \"krsx.bgm\" reads"},
      {"with a course behind it", header + series.substr(header.size(), 2000),
       "the file ends inside row"},
      {"a whole series", series, "more than the 131134 bytes a header file can hold"},
      {"not a series at all", std::string(900, 'x'), "KRSXLIB.HED: offset 0: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::write_file(dir_ / "KRSXLIB.HED", c.bytes);
    test::RunResult pieces = tool({"pieces"});
    EXPECT_EQ(pieces.status, 1) << pieces.out;
    EXPECT_THAT(pieces.out, HasSubstr(c.problem)) << pieces.out;
    EXPECT_THAT(pieces.out, HasSubstr("KRSXLIB.HED: ")) << pieces.out;
  }
  // With the good header back the same folder is sound again, so the failures above came from the
  // header alone.
  test::write_file(dir_ / "KRSXLIB.HED", header);
  EXPECT_EQ(tool({"pieces"}).status, 0);
  // Of two names that differ only in case the one in upper case is read, and the other noted.
  test::write_file(dir_ / "krsxlib.hed", "another header");
  test::RunResult twins = tool({"pieces"});
  // The second file is only noted, and its text is no valid header, so status 0 also shows that it
  // was not the one read.
  EXPECT_EQ(twins.status, 0) << twins.out;
  EXPECT_THAT(lines_of(twins.out),
              Contains("KRSXLIB.HED: offset 0: note: KRSXLIB.HED was read; krsxlib.hed is there "
                       "too, differing only in case, and was left alone"));
}

// A name in UTF-8 goes into JSON as it is; other bytes each as the character of their value.
TEST_F(KrsxtoolTest, JsonCarriesUtf8NamesAsTheyAre) {
  write_series("caf\xc3\xa9.mak", "");
  write_series("caf\xe9.mak", "");
  test::RunResult info = tool({"info", "--json", "caf\xc3\xa9.mak", "caf\xe9.mak"});
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_THAT(info.out, HasSubstr("\"file\": \"caf\xc3\xa9.mak\""));
  EXPECT_THAT(info.out, HasSubstr("\"file\": \"caf\\u00e9.mak\""));
}

TEST_F(KrsxtoolTest, PiecesListsMissingNumbersAndHonoursTheCount) {
  ASSERT_EQ(tool({"demo", "--libraries", "."}).status, 0);
  std::filesystem::remove(dir_ / "KRSXLIB.M05");
  test::write_file(dir_ / "KRSXLIB.M06", "");  // empty counts as missing
  // The count ends the range at M10, so M11 to M16 are ignored although they are there.
  test::RunResult pieces = tool({"pieces", "--count", "10"});
  // Missing library files are noted and passed over, so the status stays 0. With M05 and M06 out,
  // 10 - 2 = 8 start pieces remain.
  EXPECT_EQ(pieces.status, 0) << pieces.out;
  EXPECT_THAT(pieces.out,
              HasSubstr("library files KRSXLIB.M01 to KRSXLIB.M10; missing: M05, M06\n"));
  EXPECT_THAT(pieces.out,
              HasSubstr("KRSXLIB.M05: offset 0: note: missing: the course maker passes over it\n"));
  EXPECT_THAT(pieces.out, HasSubstr("start pieces that lead to a complete course: 8 of 8\n"));

  // Unlike a library file, the header cannot be done without, so its absence is a problem and
  // gives status 1.
  std::filesystem::remove(dir_ / "KRSXLIB.HED");
  test::RunResult without_header = tool({"pieces"});
  EXPECT_EQ(without_header.status, 1);
  EXPECT_THAT(without_header.out,
              HasSubstr("KRSXLIB.HED: offset 0: missing: the course maker stops at its start\n"));
}

TEST_F(KrsxtoolTest, RenderWritesAPngOfTheSeriesAndOfALibraryFile) {
  ASSERT_EQ(tool({"demo", "--libraries", "."}).status, 0);
  test::RunResult series = tool({"render", "KRSX.LB0", "-o", "series.png", "--scale", "1"});
  EXPECT_EQ(series.status, 0) << series.out << series.err;
  EXPECT_EQ(series.out, "series.png: 250 x 524 pixels, series file KRSX.LB0\n");
  // The eight bytes with which a PNG file begins. The picture itself is not compared.
  EXPECT_EQ(test::read_file(dir_ / "series.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
  test::RunResult piece = tool({"render", "KRSXLIB.M07", "-o", "pieces.png"});
  EXPECT_EQ(piece.status, 0);
  EXPECT_EQ(piece.out, "pieces.png: 624 x 174 pixels, library file KRSXLIB.M07\n");

  // A damaged series is still drawn: the problem is printed, the picture is written and the status
  // is 1. Without --scale it is 500 x 1048, twice the 250 x 524 of scale 1 above.
  write_series("KRSX.LB5", "overshoot=md4:300");
  test::RunResult damaged = tool({"render", "KRSX.LB5", "-o", "damaged.png"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_THAT(damaged.out, HasSubstr("passes the end of row 300 of \"krsx.md4\""));
  EXPECT_THAT(damaged.out,
              HasSubstr("damaged.png: 500 x 1048 pixels, series file KRSX.LB5 (with problems)\n"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "damaged.png"));
}

TEST_F(KrsxtoolTest, UsageErrorsGiveStatus2AndHelpStatus0) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string text;
  };
  // The numbers lie just outside their ranges, 9 for 1 to 8 and 81 for 1 to 80. The files named
  // need not exist, as the arguments are refused first.
  const std::vector<Case> cases = {
      {{}, 2, "no command given"},
      {{"frobnicate"}, 2, "unknown command frobnicate"},
      {{"info"}, 2, "no FILE given"},
      {{"info", "--verbose", "x"}, 2, "unknown option --verbose"},
      {{"render", "KRSX.LB0"}, 2, "no picture given"},
      {{"render", "KRSX.LB0", "-o", "x.png", "--scale", "9"},
       2,
       "--scale needs a number from 1 to 8"},
      {{"pieces", "--count", "81"}, 2, "--count needs a number from 1 to 80"},
      {{"pieces", "a", "b"}, 2, "only one DIR"},
      {{"demo"}, 2, "no DIR given"},
  };
  for (const Case& c : cases) {
    test::RunResult run = tool(c.args);
    EXPECT_EQ(run.status, c.status) << c.text;
    EXPECT_THAT(run.err, HasSubstr(c.text));
    EXPECT_THAT(run.err, HasSubstr("usage: krsxtool"));
    // Usage errors go to standard error only, so output piped to another program holds no stray
    // text.
    EXPECT_TRUE(run.out.empty());
  }
  // The message and the usage lines, not the whole help.
  EXPECT_EQ(tool({"render", "KRSX.LB0", "-o", "x.png", "--scale", "9"}).err,
            "krsxtool render: --scale needs a number from 1 to 8\n"
            "usage: krsxtool render FILE -o OUT.png [--scale N]\n"
            "       krsxtool render PLAN [DIR] -o OUT.png [--scale N]\n"
            "Run krsxtool render --help for more.\n");
  EXPECT_EQ(tool({"render", "KRSX.LB0"}).err,
            "krsxtool render: no picture given (-o OUT.png)\n"
            "usage: krsxtool render FILE -o OUT.png [--scale N]\n"
            "       krsxtool render PLAN [DIR] -o OUT.png [--scale N]\n"
            "Run krsxtool render --help for more.\n");
  EXPECT_EQ(tool({"frobnicate"}).err,
            "krsxtool: unknown command frobnicate\n"
            "usage: krsxtool COMMAND [OPTIONS] [ARGUMENTS]\n"
            "Run krsxtool --help for more.\n");
  // Help that was asked for is a success and goes to standard output, unlike the usage lines after
  // an error.
  for (const char* command : {"info", "render", "pieces", "demo"}) {
    test::RunResult help = tool({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, StartsWith(std::string("usage: krsxtool ") + command));
  }
  EXPECT_THAT(tool({"--help"}).out, StartsWith("usage: krsxtool COMMAND"));
}

TEST_F(KrsxtoolTest, FilesThatCannotBeReadOrAreOfNoKnownKindAreProblems) {
  test::write_file(dir_ / "notes.txt", "just some text\n");
  // Two different failures in one run: a file that cannot be opened and one that can be read but
  // not recognised. Both must be reported, so the first must not end the run.
  test::RunResult info = tool({"info", "missing.bin", "notes.txt"});
  EXPECT_EQ(info.status, 1);
  EXPECT_THAT(info.out,
              HasSubstr("missing.bin: offset 0: cannot be read: No such file or directory\n"));
  EXPECT_THAT(info.out,
              HasSubstr("notes.txt: offset 0: neither a series data file nor a library file"));
}

}  // namespace
}  // namespace krsx

#endif  // KRSXTOOL_PATH
