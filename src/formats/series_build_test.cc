/*
 * Builds series files from made-up library files and compares what build() returns, the faults or
 * the bytes, with what the plan calls for. A test starts from a plan without faults and a Set of
 * files, changes either or both, and then calls build(), which needs the two together. The library
 * rows carry cells that tell where a row came from and whether it was mirrored, and section_rows()
 * decodes a built section back into such rows. The plan is indexed from 0, while fault texts and
 * row numbers count from 1.
 */
#include "formats/series_build.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/library.h"
#include "formats/rle.h"
#include "formats/series.h"

namespace krsx::series_build {
namespace {

// A map row of a piece: the chain tile 138 once, at column 13, and a tag to tell rows apart.
std::string map_row(int tag, int row) {
  // Code 6 mirrors to 8, so the filler cells change as well when a piece is reversed.
  std::string cells(series::kCells, static_cast<char>(6));
  cells[0] = static_cast<char>(40 + tag % 40);
  cells[3] = static_cast<char>(4);  // mirrors to 5
  // Column 13 is the middle of the 25, so mirroring leaves this cell at index 12 (24 - 12) and a
  // test can read it there in either kind of row.
  cells[12] = static_cast<char>(138);
  cells[20] = static_cast<char>(150 + row % 30);  // no chain tile among them
  return cells + "\r\n";
}

// A complete library file whose pieces all carry "000000" codes but for those given.
std::string library_file(int tag, const std::map<int, std::string>& codes = {}) {
  std::vector<std::string> map_rows, direction_rows;
  for (int row = 0; row < series::kGridRows; ++row) {
    map_rows.push_back(map_row(tag, row));
    direction_rows.push_back(
        std::string(series::kCells, static_cast<char>('0' + (tag + row) % 10)) + "\r\n");
  }
  // The 8-byte name and 24 filler bytes make the 32 bytes of a section header. The digit 9 is the
  // name of no course, so a section named for courses 1 to 8 shows that the build has renamed it.
  std::string header = "krsx.md9" + std::string(24, static_cast<char>('a' + tag % 26));
  std::string file = library::build_library(header, map_rows, 0, false);
  // Both names have 8 bytes, so the header keeps its length.
  header.replace(0, 8, "krsx.vd9");
  file += library::build_library(header, direction_rows, library::kDirectionOffset, false);
  // A code is six characters, the entry code and then the exit code: "101011" enters with 101 and
  // leaves with 011. The header line position counts from 1, hence the - 1. A code of another
  // length would shift all the bytes after it.
  for (const auto& [piece, code] : codes) {
    file.replace(static_cast<std::size_t>(library::header_line_position(piece) - 1), 6, code);
  }
  return file;
}

// Course c: library c's start piece, its middle pieces 1 to 8 and its last piece.
plan::Series straight_series() {
  plan::Series series{};
  for (int course = 0; course < plan::kCourses; ++course) {
    for (int position = 0; position < plan::kPositions; ++position) {
      // The piece number is the index of the position, which gives 0 at position 1, 1 to 8 at
      // positions 2 to 9 and 9 at position 10, as the piece rule asks.
      series[course][position] = plan::Piece{course + 1, position, false, plan::Chain::carried};
    }
  }
  return series;
}

// The files one build reads. Library number n is made with tag n, and the header of 48 bytes is
// longer than the 32 that a build needs.
struct Set {
  std::string header = "krsx.lgo" + std::string(40, 'L');
  std::map<int, std::string> files;
  Set() {
    for (int number = 1; number <= 8; ++number) files[number] = library_file(number);
  }
  LibraryFiles lookup() const {
    // The function refers to this Set and hands out pointers into its map, so the Set must outlive
    // it and its files must stay unchanged while a build uses them.
    return [this](int number) -> const std::string* {
      auto found = files.find(number);
      return found == files.end() ? nullptr : &found->second;
    };
  }
};

// Writes a fault without a file as PLAN, where fault_line() would leave the file name out, so that
// the expected lines show which faults blame the plan.
std::vector<std::string> lines_of(const std::vector<Fault>& faults) {
  std::vector<std::string> lines;
  for (const Fault& fault : faults) {
    lines.push_back((fault.file.empty() ? "PLAN" : fault.file) + ": " +
                    (fault.place.empty() ? "" : fault.place + ": ") + fault.message);
  }
  return lines;
}

// Each case changes the faultless plan or its files and lists all the faults expected, in plan
// order. In these codes a 0 is an open lane, and two pieces connect when some lane is open on both
// sides.
TEST(SeriesBuildTest, FaultsAreNamedWithTheirPlaceAndNothingIsBuilt) {
  struct Case {
    const char* what;
    std::function<void(plan::Series&, Set&)> change;
    std::vector<std::string> faults;
  } cases[] = {
      {"a piece that does not connect",
       [](plan::Series&, Set& set) {
         // Exit 010 leaves lanes 1 and 3 open and entry 101 only lane 2, so nothing is shared.
         // Exit 011 and entry 100 fail likewise, which shows that checking goes on after a fault.
         set.files[3] = library_file(3, {{3, "000010"}, {4, "101011"}, {5, "100000"}});
       },
       {"PLAN: course 3, position 5: M03-4 does not connect to M03-3 (exit 010, entry 101)",
        "PLAN: course 3, position 6: M03-5 does not connect to M03-4 (exit 011, entry 100)"}},
      {"a damaged code is shown escaped, on one line",
       [](plan::Series&, Set& set) {
         // The line feed takes the place of one code character, so the code still has six. It does
         // not count as an open lane, though exit 000 before it leaves all three open.
         set.files[3] = library_file(3, {{4, "1\n1000"}});
       },
       {"PLAN: course 3, position 5: M03-4 does not connect to M03-3 (exit 000, entry 1\\x0a1)"}},
      {"mirrored codes are read in reverse lane order",
       [](plan::Series& s, Set& set) {
         // Piece 3's exit 011 reads 110 when mirrored. Unmirrored it would leave only lane 1 open
         // and would not meet entry 110.
         set.files[2] = library_file(2, {{3, "000011"}, {4, "110000"}});
         s[1][3].reversed = true;   // exit 110: only lane 3 open
         s[1][4].reversed = false;  // entry 110: only lane 3 open: connects
         s[1][5].reversed = false;  // entry 000 after exit 000
       },
       {}},
      {"a mirrored piece that does not connect as mirrored",
       [](plan::Series& s, Set& set) {
         // The entry 100 reads 001 when mirrored, leaving lanes 1 and 2 open, while the mirrored
         // exit 110 has only lane 3.
         set.files[2] = library_file(2, {{3, "000011"}, {4, "100000"}});
         s[1][3].reversed = true;
         s[1][4].reversed = true;
       },
       {"PLAN: course 2, position 5: M02-4R does not connect to M02-3R (exit 110, entry 001)"}},
      {"the exit code 111, at position 10 as well",
       [](plan::Series&, Set& set) {
         // Piece 7's entry 111 has no open lane, yet no fault is expected at position 8: after an
         // exit code of 111 the next piece has nothing to be checked against.
         set.files[4] = library_file(4, {{6, "000111"}, {7, "111000"}, {9, "000111"}});
       },
       {"PLAN: course 4, position 7: M04-6 has the exit code 111, which the course maker never "
        "uses",
        "PLAN: course 4, position 10: M04-9 has the exit code 111, which the course maker never "
        "uses"}},
      {"piece numbers at their positions and library numbers",
       [](plan::Series& s, Set&) {
         s[0][0] = {1, 1, false, plan::Chain::carried};
         s[0][4] = {1, 9, false, plan::Chain::carried};
         s[0][9] = {1, 8, false, plan::Chain::carried};
         s[1][2] = {0, 2, false, plan::Chain::carried};
         s[1][3] = {81, 3, false, plan::Chain::carried};
         // Piece number 10 appears as the single character A in the label, followed by R for the
         // mirrored piece.
         s[1][4] = {2, 10, true, plan::Chain::carried};
       },
       {"PLAN: course 1, position 1: M01-1: position 1 takes a start piece, piece 0",
        "PLAN: course 1, position 5: M01-9: positions 2 to 9 take middle pieces, 1 to 8",
        "PLAN: course 1, position 10: M01-8: position 10 takes a last piece, piece 9",
        "PLAN: course 2, position 3: M00-2: the library numbers run from 01 to 80",
        "PLAN: course 2, position 4: M81-3: the library numbers run from 01 to 80",
        "PLAN: course 2, position 5: M02-AR: positions 2 to 9 take middle pieces, 1 to 8"}},
      {"a missing, an empty and a short library file, each named once",
       [](plan::Series& s, Set& set) {
         set.files.erase(5);
         set.files[6] = "";
         // One byte short of a complete file.
         set.files[7].resize(28143);
         // A second course now needs library 5, but its fault is still expected only at the first
         // use, in course 5.
         s[7][3] = {5, 3, false, plan::Chain::carried};
       },
       {"KRSXLIB.M05: missing; course 5, position 1 takes M05-0 from it",
        "KRSXLIB.M06: missing; course 6, position 1 takes M06-0 from it",
        "KRSXLIB.M07: 28143 bytes, short of the 28144 bytes of a library file; course 7, position "
        "1 takes "
        "M07-0 from it"}},
      {"a missing header file",
       [](plan::Series&, Set& set) { set.header.clear(); },
       {"KRSXLIB.HED: missing; every series begins with it"}},
      {"a header file shorter than a section header",
       [](plan::Series&, Set& set) { set.header.resize(31); },
       {"KRSXLIB.HED: 31 bytes, shorter than the 32 bytes of a section header"}},
  };
  // The files and the plan are made anew for every case, so no change reaches the next one.
  for (const Case& c : cases) {
    Set set;
    plan::Series series = straight_series();
    c.change(series, set);
    const Built result = build(series, &set.header, set.lookup());
    EXPECT_EQ(lines_of(result.faults), c.faults) << c.what;
    // Bytes must be there exactly when no fault is expected.
    EXPECT_EQ(result.bytes.empty(), !c.faults.empty()) << c.what;
  }
}

// The rows of one section of a built series, decoded.
std::vector<std::string> section_rows(const std::string& bytes, const std::string& name) {
  // The first occurrence of the name is taken as the section's start.
  std::size_t at = bytes.find(name);
  EXPECT_NE(at, std::string::npos) << name;
  // The length field counts the data after the 32-byte header, up to the next section or the end
  // of the file. The search begins at at + 1 so as not to find this section's own name.
  EXPECT_EQ(series::read_length_field(bytes.substr(at + series::kLengthFieldOffset, 2)),
            bytes.find("krsx.", at + 1) == std::string::npos
                ? bytes.size() - at - 32
                : bytes.find("krsx.", at + 1) - at - 32);
  rle::GridDecoder decoder;
  std::vector<std::string> rows;
  // The decoder takes one byte at a time and keeps the unfinished row, so rows are taken only when
  // it reports one complete. Running out of bytes makes at() throw.
  for (std::size_t next = at + series::kSectionHeaderBytes; rows.size() < series::kGridRows;
       ++next) {
    if (decoder.feed(static_cast<std::uint8_t>(bytes.at(next))) ==
        rle::GridDecoder::Status::row_complete) {
      rows.push_back(decoder.take_row());
    }
  }
  return rows;
}

// Every map row holds one 138, so the toggle moves once per mirrored row, and a row number tells
// which of 137 and 140 is due.
TEST(SeriesBuildTest, TheChainRunsThroughACourseAndAMarkSetsIt) {
  Set set;
  plan::Series series = straight_series();
  series[1][1].reversed = true;  // course 2, position 2: rows 51 to 100
  series[1][2].reversed = true;  // rows 101 to 150, carried on
  series[1][3].reversed = true;  // rows 151 to 200, set by a mark
  series[1][3].chain = plan::Chain::next_137;
  const Built result = build(series, &set.header, set.lookup());
  ASSERT_TRUE(result.sound());
  std::string header = set.header;
  header[7] = 'o';
  EXPECT_EQ(result.bytes.substr(0, header.size()), header);
  // The first map section follows the header file directly and bears the course's name in place of
  // the library's krsx.md9.
  EXPECT_EQ(result.bytes.substr(header.size(), 8), "krsx.md1");

  const std::vector<std::string> rows = section_rows(result.bytes, "krsx.md2");
  auto chain_at = [&](int row) {
    // The cast through an unsigned byte keeps 137 and 140 from turning negative where char is
    // signed.
    return static_cast<int>(static_cast<std::uint8_t>(rows.at(row - 1)[12]));
  };
  // One 138 a row, met in turn: 137, 140, 137, ... from the course's first mirrored row.
  EXPECT_EQ(chain_at(51), 137);
  EXPECT_EQ(chain_at(52), 140);
  EXPECT_EQ(chain_at(100), 140);
  EXPECT_EQ(chain_at(101), 137);  // 50 rows later the turn has come round
  EXPECT_EQ(chain_at(151), 137);  // as it would be anyway...
  EXPECT_EQ(static_cast<std::uint8_t>(rows.at(50)[21]), 5);  // column 4 mirrored to column 22
  series[1][3].chain = plan::Chain::next_140;                // ...but a mark decides
  // Row 151 is now set to 140 and row 152 follows with 137. Row 150 belongs to the piece before
  // the mark and stays as it was.
  const std::vector<std::string> marked =
      section_rows(build(series, &set.header, set.lookup()).bytes, "krsx.md2");
  EXPECT_EQ(static_cast<std::uint8_t>(marked.at(150)[12]), 140);
  EXPECT_EQ(static_cast<std::uint8_t>(marked.at(151)[12]), 137);
  EXPECT_EQ(marked.at(149), rows.at(149));
  // The direction section takes position 1's header and mirrors the digits.
  const std::vector<std::string> directions = section_rows(result.bytes, "krsx.vd2");
  // Library 2's row at index 50 holds the digit (2 + 50) % 10 = 2, and 8 - 2 gives 6.
  EXPECT_EQ(directions.at(50), std::string(25, '6') + "\r\n");  // library 2's '2' mirrored
}

}  // namespace
}  // namespace krsx::series_build
