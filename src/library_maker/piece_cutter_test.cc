/*
 * Checks how the run-length encoded grids of a course become the pieces of its library file. Each
 * test edits or builds a TestSeries, writes its bytes to an in-memory folder as KRSX.LB0, plays
 * scripted answers through HeadlessRun and compares the files left in the folder. The helpers
 * encode the same rows with different run borders, so the runs can vary while the expected library
 * does not. The damage cases put broken streams together by hand and also check how the run ended.
 */
#include <gtest/gtest.h>

#include "formats/library.h"
#include "testing/library_maker_rig.h"

namespace krsx::test {
namespace {

// Encodes rows as one stream of literal runs of up to 255 bytes, which go on across row ends.
std::string literal_stream(const GridRows& rows) {
  std::string decoded;
  for (const std::string& row : rows) decoded += row;
  std::string out;
  // A run's count is one byte, hence 255. With rows of 27 bytes the first run ends 12 bytes into
  // row 10 (9 * 27 = 243), and 510 rows fill exactly 54 runs.
  for (std::size_t at = 0; at < decoded.size(); at += 255) {
    std::string chunk = decoded.substr(at, 255);
    out += '\0';
    out += static_cast<char>(chunk.size());
    out += chunk;
  }
  return out;
}

// A row as a literal run of 25 cells, then the repeat runs 1, CR and 1, LF: the last one brings
// the row to exactly 27 bytes.
std::string exact_27(const std::string& row) {
  // The brace list keeps the zero byte; a string literal starting with it would give an empty
  // string.
  std::string out{'\0', static_cast<char>(25)};
  out += row.substr(0, 25);
  out += std::string{'\1', '\r', '\1', '\n'};
  return out;
}

// Row numbers are 1-based and `last` is included, so they match the numbers in the error reasons.
std::string encode_rows(const GridRows& rows, int first, int last) {
  std::string out;
  for (int row = first; row <= last; ++row) out += rle::encode_row(rows[row - 1]);
  return out;
}

// gtest builds a new fixture for each test, so edits to the series do not reach the next one.
class PieceCutter : public ::testing::Test {
 protected:
  MemoryFolder folder;
  TestSeries series;
};

TEST_F(PieceCutter, LibraryLayoutOfACourse) {
  // Boundary rows with other lane codes, so that misplaced codes show.
  GridRows& rows = series.maps[0].rows;
  // The first three digits of a piece's line come from its first row and the last three from its
  // last row, so row 50 shows as "000100" and row 51 as "010000".
  rows[49][4] = static_cast<char>(kWall);    // row 50: lane 1 closed, "100"
  rows[50][12] = static_cast<char>(kWall);   // row 51: lane 2 closed, "010"
  rows[450][20] = static_cast<char>(kWall);  // row 451: lane 3 closed, "001"
  rows[0] = blocked_row();                   // rows 1, 500 and 510 are never tested
  rows[499] = blocked_row();
  rows[509] = blocked_row();
  folder.write("KRSX.LB0", series.bytes());
  HeadlessRun run(folder, answers("0", {"", "q"}));
  // ASSERT leaves the test here, so the file is not dereferenced after a failed run.
  ASSERT_EQ(run.end.status, 0) << run.end.reason;
  std::string file = *folder.read("KRSXLIB.M01");
  EXPECT_TRUE(file == series.library(1));
  EXPECT_EQ(file.substr(0, 27), "000100 krsx.md1-0 0000001\r\n");
  EXPECT_EQ(file.substr(27, 32), series.maps[0].header);
  // 27 bytes of line, 32 of header and 50 rows of 27 make 1409; the line itself names the 1-based
  // position 1410.
  EXPECT_EQ(file.substr(1409, 27), "010000 krsx.md1-1 0001410\r\n");
  // Later pieces have no header and take 27 + 50 * 27 = 1377 bytes: 1409 + 8 * 1377 = 12425.
  EXPECT_EQ(file.substr(12425, 27), "001000 krsx.md1-9 0012426\r\n");
  // The last piece holds 60 rows, 451 to 510: 12425 + 27 + 60 * 27 = 14072.
  EXPECT_EQ(file.substr(14072, 27), "000000 krsx.vd1-0 0014073\r\n");
  EXPECT_EQ(file.substr(14072 + 1409, 27), "000000 krsx.vd1-1 0015482\r\n");
  EXPECT_EQ(file.substr(14099, 32), series.directions[0].header);
  // The map error dialogue was never shown: the only answers were the two questions.
  EXPECT_EQ(run.keyboard.screens.size(), 3u);
}

TEST_F(PieceCutter, RunsThatCrossRowEndsOrEndARowAtExactly27) {
  struct Case {
    const char* name;
    std::function<std::string(const GridRows&)> encode;
  } cases[] = {
      {"literal runs across row ends", literal_stream},
      {"every row ends with a repeat run at exactly 27",
       [](const GridRows& rows) {
         std::string out;
         for (const std::string& row : rows) out += exact_27(row);
         return out;
       }},
      {"a boundary row ends at exactly 27",
       [](const GridRows& rows) {
         // Rows 50 and 51 lie on either side of the border between the first two pieces.
         return encode_rows(rows, 1, 49) + exact_27(rows[49]) + exact_27(rows[50]) +
                encode_rows(rows, 52, 510);
       }},
      {"a row of one repeat run of 25 cells",
       [](const GridRows& rows) {
         // Octal 31 is 25, so the repeat run fills the cells and a literal run of two adds the
         // line end.
         return std::string{'\31', static_cast<char>(kGrass), '\0', '\2', '\r', '\n'} +
                encode_rows(rows, 2, 510);
       }},
  };
  for (const Case& c : cases) {
    TestSeries here;
    // The last case writes row 1 by hand as grass, so the rows must hold the same before they are
    // encoded.
    here.maps[0].rows[0] = std::string(25, static_cast<char>(kGrass)) + "\r\n";
    here.directions[0].rows[0] = here.maps[0].rows[0];
    here.maps[0].data = c.encode(here.maps[0].rows);
    here.directions[0].data = c.encode(here.directions[0].rows);
    MemoryFolder dir;
    dir.write("KRSX.LB0", here.bytes());
    HeadlessRun run(dir, answers("0", {"", "Q"}));
    EXPECT_EQ(run.end.status, 0) << c.name << ": " << run.end.reason;
    EXPECT_TRUE(dir.read("KRSXLIB.M01") == here.library(1)) << c.name;
  }
}

TEST_F(PieceCutter, CellsWithTheValuesOfCrAndLfAreOrdinaryCells) {
  for (GridRows* rows : {&series.maps[0].rows, &series.directions[0].rows}) {
    for (std::string& row : *rows) {
      row[12] = '\r';
      row[13] = '\n';
    }
  }
  folder.write("KRSX.LB0", series.bytes());
  HeadlessRun run(folder, answers("0", {"", "Q"}));
  EXPECT_TRUE(folder.read("KRSXLIB.M01") == series.library(1));
}

// A damaged grid ends the run at once: the library file of that course would be taken for a
// sound one, so it goes; what was finished before stays.
TEST_F(PieceCutter, DamagedGridEndsTheRunNamingFileSectionAndRow) {
  struct Case {
    const char* name;
    int course;
    bool map;
    std::function<std::string(const TestSeries&)> bytes;
    std::string reason;
  } cases[] = {
      {"file ends inside a map row", 2, true,
       [](const TestSeries& s) {
         std::string all = s.bytes();
         std::string head = all.substr(0, all.find("krsx.md2"));
         // Rows 1 to 122 are whole and row 123 stops after 5 encoded bytes, so the reason must
         // name row 123.
         return head + s.maps[1].header + encode_rows(s.maps[1].rows, 1, 122) +
                rle::encode_row(s.maps[1].rows[122]).substr(0, 5);
       },
       "KRSX.LB0: krsx.md2, row 123: the file ends inside the grid"},
      {"file ends inside the section header", 1, true,
       [](const TestSeries& s) { return s.header_bytes() + s.maps[0].header.substr(0, 20); },
       "KRSX.LB0: krsx.md1: the file ends inside the section header"},
      {"file ends after the last complete row of a direction grid", 3, false,
       [](const TestSeries& s) {
         std::string all = s.bytes();
         std::string head = all.substr(0, all.find("krsx.vd3"));
         // The cut falls exactly on a row end, so the missing row 510 is the one reported.
         return head + s.directions[2].header + encode_rows(s.directions[2].rows, 1, 509);
       },
       "KRSX.LB0: krsx.vd3, row 510: the file ends inside the grid"},
      {"a repeat run passes column 27", 2, true,
       [](const TestSeries& s) {
         TestSeries copy = s;
         std::string grid = encode_rows(s.maps[1].rows, 1, 299);
         grid += std::string{'\0', static_cast<char>(20)} + s.maps[1].rows[299].substr(0, 20);
         grid += std::string{'\10', static_cast<char>(kRoad)};  // 20 + 8 = 28
         // Sound rows follow, so the overlong run in row 300 is the only damage.
         grid += encode_rows(s.maps[1].rows, 301, 510);
         copy.maps[1].data = grid;
         return copy.bytes();
       },
       "KRSX.LB0: krsx.md2, row 300: a repeat run passes column 27"},
  };
  for (const Case& c : cases) {
    MemoryFolder dir;
    dir.write("KRSX.LB0", c.bytes(series));
    HeadlessRun run(dir, answers("0", std::vector<std::string>(8, "")));
    EXPECT_EQ(run.end.status, 1) << c.name;
    // Finding the text at position 0 makes this a prefix test; the full reason goes on and must
    // also name the removed library file.
    EXPECT_EQ(run.end.reason.rfind(c.reason, 0), 0u) << c.name << ": " << run.end.reason;
    std::string damaged = library::file_name(c.course);
    EXPECT_NE(run.end.reason.find(damaged), std::string::npos) << run.end.reason;
    EXPECT_FALSE(dir.read(damaged)) << c.name;
    EXPECT_EQ(dir.read("KRSXLIB.HED"), series.header_bytes()) << c.name;
    for (int earlier = 1; earlier < c.course; ++earlier) {
      EXPECT_TRUE(dir.read(library::file_name(earlier)) == series.library(earlier)) << c.name;
    }
    // The 2 stands for KRSX.LB0 and KRSXLIB.HED; damage in course 3 leaves two finished libraries
    // beside them, four names in all.
    EXPECT_EQ(dir.names().size(), 2u + static_cast<std::size_t>(c.course - 1)) << c.name;
  }
}

}  // namespace
}  // namespace krsx::test
