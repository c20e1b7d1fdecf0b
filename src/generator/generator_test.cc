/*
 * Checks the series generator from its model to its bytes and back. Most tests build a Series with
 * make_series, turn it into a SeriesFile with encode and decode the grids again with decode_grid,
 * then compare the rows with the model and the offsets with the recorded section places. The first
 * group runs over several seeds without damage, the next ones look at the variety of the courses
 * and at each damage, and the last pins the exact bytes of RunWriter. A damage test hands the same
 * Damage to make_series and to encode, as each applies its own part of it.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/library.h"
#include "formats/rle.h"
#include "formats/series.h"
#include "generator/damage.h"
#include "generator/lanes.h"
#include "generator/run_writer.h"
#include "generator/series_file.h"
#include "generator/series_model.h"
#include "testing/case_names.h"

namespace krsx::generator {
namespace {

using Status = rle::GridDecoder::Status;

// What one pass over a grid yields. Comparing end with the section's recorded end shows whether
// bytes follow the grid.
struct Decoded {
  std::vector<std::string> rows;
  std::size_t end = 0;  // offset after the last byte fed
  bool overshoot = false;
  bool between_runs = true;
};

// Decodes up to 510 rows of the grid that starts at from, as the library maker does.
Decoded decode_grid(std::string_view bytes, std::size_t from) {
  Decoded decoded;
  rle::GridDecoder decoder;
  std::size_t at = from;
  // Stopping at 510 rows keeps bytes after the grid out of the decoder, so end marks where the
  // grid itself stops, even when trailing bytes follow.
  while (decoded.rows.size() < 510 && at < bytes.size()) {
    Status status = decoder.feed(static_cast<std::uint8_t>(bytes[at++]));
    if (status == Status::overshoot) {
      // The byte that caused the overshoot is already counted in end; the rows completed before it
      // are kept.
      decoded.overshoot = true;
      break;
    }
    if (status == Status::row_complete) decoded.rows.push_back(decoder.take_row());
  }
  decoded.end = at;
  decoded.between_runs = decoder.between_runs();
  return decoded;
}

// Gives md1, vd1, md2, vd2 and so on up to vd8. The tests use this as the usual order of the file,
// so the order matters and not just the set.
std::vector<SectionRef> grid_sections() {
  std::vector<SectionRef> sections;
  for (int course = 1; course <= 8; ++course) {
    sections.push_back(SectionRef::map(course));
    sections.push_back(SectionRef::direction(course));
  }
  return sections;
}

std::vector<int> boundary_rows() {
  std::vector<int> rows;
  for (int row = 1; row <= 510; ++row) {
    if (is_boundary_row(row)) rows.push_back(row);
  }
  return rows;
}

// A refused option is reported as a test failure, but the options after it are still added.
Damage damage_of(std::initializer_list<std::string_view> options) {
  Damage damage;
  for (std::string_view option : options) EXPECT_TRUE(add_damage(damage, option)) << option;
  return damage;
}

// The field is two bytes long and its offset counts from the start of the section, not from the
// start of the file.
std::uint32_t length_field_of(const SeriesFile& file, const SectionPlace& place) {
  return series::read_length_field(
      std::string_view(file.bytes).substr(place.offset + series::kLengthFieldOffset, 2));
}

// Every grid section of file decodes to the model's rows and ends right after its 510th row
// (plus any bytes that damage puts after it).
void expect_grids_decode(const Series& series, const SeriesFile& file, std::size_t trailing = 0) {
  // The loop walks the sections the file holds, so one left out by "missing" is skipped here
  // without a failure. The ASSERT below ends only this helper; the calling test goes on. The value
  // of trailing is expected after every grid alike, which is why a test that adds bytes to some
  // grids checks them itself.
  for (const SectionPlace& place : file.sections) {
    if (!place.section.is_grid()) continue;
    SCOPED_TRACE(place.section.name());
    Decoded decoded = decode_grid(file.bytes, place.data_offset);
    ASSERT_EQ(decoded.rows.size(), 510u);
    EXPECT_EQ(decoded.rows, series.grid(place.section).rows);
    EXPECT_TRUE(decoded.between_runs);
    EXPECT_EQ(decoded.end + trailing, place.end);
  }
}

// The parameter is the seed; these tests state what holds for a series without damage.
class SoundSeries : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(SoundSeries, FileIsLgoBgmThenEachCoursesMapAndDirectionGrid) {
  Series series = make_series(GetParam());
  SeriesFile file = encode(series);
  std::vector<std::string> names;
  for (const SectionPlace& place : file.sections) names.push_back(place.section.name());
  std::vector<std::string> expected = {"krsx.lgo", "krsx.bgm"};
  for (const SectionRef& grid : grid_sections()) expected.push_back(grid.name());
  EXPECT_EQ(names, expected);
  for (const SectionPlace& place : file.sections) {
    SCOPED_TRACE(place.section.name());
    // A section name is 8 characters long, "krsx." and three more, and stands at the very start of
    // its section.
    EXPECT_EQ(file.bytes.substr(place.offset, 8), place.section.name());
    EXPECT_EQ(length_field_of(file, place), place.end - place.data_offset);
    if (place.section.is_grid()) {
      EXPECT_EQ(file.bytes.substr(place.offset, 32), series.grid(place.section).header);
    }
  }
  EXPECT_EQ(file.sections.back().end, file.bytes.size());
  // What the library maker copies into its header file: everything before the first course.
  std::string header_part =
      series.lgo_header + series.lgo_data + series.bgm_header + series.bgm_data;
  // Section 2 is md1, the first course section, so its offset is also the length of the lgo and
  // bgm part.
  EXPECT_EQ(file.sections[2].offset, header_part.size());
  EXPECT_EQ(file.bytes.substr(0, header_part.size()), header_part);
}

TEST_P(SoundSeries, GridsDecodeToTheModelsRows) {
  Series series = make_series(GetParam());
  SeriesFile file = encode(series);
  expect_grids_decode(series, file);
  for (const SectionRef& section : grid_sections()) {
    for (const std::string& row : series.grid(section).rows) {
      // 25 cells, CR and LF make 27, the row length that the decoder counts in.
      ASSERT_EQ(row.size(), 27u);
      ASSERT_EQ(row.substr(25), "\r\n");
    }
  }
}

TEST_P(SoundSeries, GridsAreEncodedRowByRowWithTheFormatsEncoder) {
  Series series = make_series(GetParam());
  SeriesFile file = encode(series);
  const SectionPlace* place = file.find(SectionRef::map(3));
  ASSERT_NE(place, nullptr);
  std::string expected;
  // Each row is encoded on its own, so no run passes a row end. The literal-across damage gives up
  // exactly this property.
  for (const std::string& row : series.grid(SectionRef::map(3)).rows)
    expected += rle::encode_row(row);
  EXPECT_EQ(file.bytes.substr(place->data_offset, place->end - place->data_offset), expected);
}

TEST_P(SoundSeries, EveryBoundaryRowHasAnOpenLane) {
  Series series = make_series(GetParam());
  for (int course = 1; course <= 8; ++course) {
    const Grid& map = series.grid(SectionRef::map(course));
    for (int row : boundary_rows()) {
      const std::string& cells = map.rows[static_cast<std::size_t>(row - 1)];
      // In a lane code a 1 is a closed lane, so "111" is a row with no way through. The second
      // check compares the library's reading of the cells with the generator's own open_lanes, so
      // that the two cannot drift apart unnoticed.
      EXPECT_NE(library::lane_code(cells), "111") << "course " << course << " row " << row;
      EXPECT_EQ(library::lane_code(cells), lane_code_of(open_lanes(cells)));
    }
  }
}

TEST_P(SoundSeries, NoSectionHoldsAMarker) {
  SeriesFile file = encode(make_series(GetParam()));
  for (const SectionPlace& place : file.sections) {
    std::string_view section =
        std::string_view(file.bytes).substr(place.offset, place.end - place.offset);
    // The search starts at 1 because the section's own name at offset 0 is itself a marker.
    EXPECT_EQ(series::find_section_marker(section, 1), std::string_view::npos)
        << place.section.name();
  }
}

// The seeds include both ends of the 32-bit range, 0 and 4294967295.
INSTANTIATE_TEST_SUITE_P(Seeds, SoundSeries, ::testing::Values(0u, 1u, 2u, 7u, 1234u, 4294967295u),
                         test::named_by([](std::uint32_t seed) {
                           return "seed " + std::to_string(seed);
                         }));

TEST(Generator, SameSeedSameFileOtherSeedOtherFile) {
  // The two models come from separate calls, so state carried over from one call to the next would
  // show up as a difference.
  EXPECT_EQ(to_bytes(make_series(5)), to_bytes(make_series(5)));
  EXPECT_NE(to_bytes(make_series(5)), to_bytes(make_series(6)));
}

TEST(Generator, BoundaryRowsMixAllSevenLaneCodesInEveryCourse) {
  Series series = make_series(11);
  for (int course = 1; course <= 8; ++course) {
    std::set<std::string> exits;
    const Grid& map = series.grid(SectionRef::map(course));
    // Rows 50, 100, ..., 450 are the last rows of the first nine pieces. build_map_rows deals the
    // seven sets of open lanes once each among these nine exits and fills the other two at random,
    // so the set below is complete for any seed, not just for 11.
    for (int row = 50; row <= 450; row += 50)
      exits.insert(library::lane_code(map.rows[static_cast<std::size_t>(row - 1)]));
    EXPECT_EQ(exits, (std::set<std::string>{"000", "001", "010", "011", "100", "101", "110"}))
        << course;
  }
}

TEST(Generator, CoursesHoldEveryKindOfTileAndDirectionDigits) {
  Series series = make_series(3);
  std::set<int> tiles;
  std::set<char> digits;
  for (const Course& course : series.courses) {
    for (const std::string& row : course.map.rows) {
      for (int column = 0; column < 25; ++column)
        tiles.insert(static_cast<std::uint8_t>(row[static_cast<std::size_t>(column)]));
    }
    for (const std::string& row : course.direction.rows)
      digits.insert(row.begin(), row.begin() + 25);
  }
  auto has_any = [&](std::initializer_list<int> codes) {
    for (int code : codes) {
      if (tiles.count(code)) return true;
    }
    return false;
  };
  EXPECT_TRUE(has_any({40, 45, 50, 55, 60, 66, 73, 76})) << "obstacles";
  EXPECT_TRUE(has_any({97, 98, 168, 169})) << "grass";
  EXPECT_TRUE(tiles.count(85)) << "water";
  EXPECT_TRUE(tiles.count(86)) << "snow";
  EXPECT_TRUE(has_any({81, 82, 83, 84, 91, 92, 187, 188})) << "oil";
  for (int mirrored : {4, 5, 67, 68, 137, 138, 140, 142, 157, 178, 179})
    EXPECT_TRUE(tiles.count(mirrored)) << mirrored;
  // Tile 107 is missing from the builder's tile lists and lies outside its obstacle range 40..80.
  EXPECT_FALSE(tiles.count('k'));
  EXPECT_EQ(digits, (std::set<char>{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
}

TEST(Generator, MarkerTextInAHandMadeModelIsRefusedUntilCleared) {
  Series series = make_series(2);
  std::string& row = series.grid(SectionRef::direction(4)).rows[199];
  // Seven characters replace seven, so the row keeps its length of 27. The text is written into
  // the model after make_series has finished, which is why encode finds it.
  row.replace(3, 7, "krsx.vd");
  series.bgm_data.replace(10, 7, "krsx.lg");
  EXPECT_THROW(encode(series), std::logic_error);
  EXPECT_EQ(clear_marker_text(series), 2);
  // row refers into the model, so it shows the change: clearing swaps the first letter for another
  // and leaves the length and the remaining text alone. The count of 2 covers this row and the bgm
  // data.
  EXPECT_EQ(row.substr(3, 7), "jrsx.vd");
  EXPECT_NO_THROW(encode(series));
}

// Damages ---------------------------------------------------------------------------------------

TEST(Damage, MapErrorRowsHaveNoOpenLane) {
  Damage damage = damage_of({"map-error=md2:50", "map-error=md2:451", "map-error=md8:101"});
  Series series = make_series(4, damage);
  SeriesFile file = encode(series, damage);
  expect_grids_decode(series, file);
  for (int course = 1; course <= 8; ++course) {
    for (int row : boundary_rows()) {
      bool asked = (course == 2 && (row == 50 || row == 451)) || (course == 8 && row == 101);
      std::string code = library::lane_code(
          series.grid(SectionRef::map(course)).rows[static_cast<std::size_t>(row - 1)]);
      // Comparing with asked checks both directions: the three chosen rows are closed, and each
      // other boundary row in all eight courses still has an open lane.
      EXPECT_EQ(code == "111", asked) << "course " << course << " row " << row;
    }
  }
}

// A walk over the runs of a grid that reports literal runs crossing a row end.
int literal_runs_across_row_ends(std::string_view grid) {
  // The grid is a chain of runs. A control byte of 0 starts a literal run, followed by its length
  // and that many cells; another value is a repeat count followed by the one cell to repeat.
  // columns is the position within the 27-cell row.
  int across = 0;
  std::size_t columns = 0;
  for (std::size_t at = 0; at + 1 < grid.size();) {
    auto control = static_cast<std::uint8_t>(grid[at]);
    auto length = static_cast<std::uint8_t>(grid[at + 1]);
    if (control == 0) {
      // At column 20 a literal run of 10 reaches 30, counts as crossing and leaves column 3. A run
      // that ends at exactly 27 does not count, and one that spans several row ends counts once.
      if (columns + length > 27) ++across;
      columns = (columns + length) % 27;
      at += 2 + length;
    } else {
      columns = (columns + control) % 27;
      at += 2;
    }
  }
  return across;
}

TEST(Damage, LiteralRunsAcrossRowEndsStillDecodeToTheRows) {
  Damage damage = damage_of({"literal-across=md1", "literal-across=vd6"});
  Series series = make_series(8, damage);
  SeriesFile file = encode(series, damage);
  expect_grids_decode(series, file);
  for (const SectionRef& section : grid_sections()) {
    const SectionPlace* place = file.find(section);
    int across = literal_runs_across_row_ends(
        std::string_view(file.bytes).substr(place->data_offset, place->end - place->data_offset));
    bool asked = section == SectionRef::map(1) || section == SectionRef::direction(6);
    // Grids encoded row by row should give 0 crossings, so the threshold of 100 separates the two
    // encodings by a wide margin.
    EXPECT_EQ(across > 100, asked) << section.name() << " " << across;
  }
}

TEST(Damage, LiteralAcrossOnAllGridsKeepsMarkersOut) {
  Damage damage = damage_of({"literal-across"});
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    Series series = make_series(seed, damage);
    // encode throws std::logic_error when marker text turns up, as the test with the hand-made
    // model shows. Literal runs that join rows must not bring such text about.
    EXPECT_NO_THROW(expect_grids_decode(series, encode(series, damage)));
  }
}

TEST(Damage, Exact27RowEndsWithARepeatRunOfItsLineFeed) {
  // md1 also gets literal-across, so its row 10 has to keep its special ending in the middle of a
  // grid that is otherwise one stream.
  Damage damage = damage_of({"exact27=md1:10", "exact27=vd3:510", "literal-across=md1"});
  Series series = make_series(9, damage);
  SeriesFile file = encode(series, damage);
  expect_grids_decode(series, file);  // with a decoder that completes such a row
  struct Case {
    SectionRef section;
    int row;
  };
  for (Case c : {Case{SectionRef::map(1), 10}, Case{SectionRef::direction(3), 510}}) {
    const SectionPlace* place = file.find(c.section);
    // row_ends holds offsets into the whole file, with row r at index r - 1. For row 10 that is
    // index 9, and the row before it ends at index 8.
    std::size_t end = place->row_ends[static_cast<std::size_t>(c.row - 1)];
    // CR and LF are repeat runs of one cell each: the 25 cells and the CR make 26, and the LF's
    // run brings the count to 27.
    EXPECT_EQ(file.bytes.substr(end - 4, 4), std::string("\1\r\1\n")) << c.section.name();
    // The runs before the CR are the row's 25 cells alone.
    std::size_t start = place->row_ends[static_cast<std::size_t>(c.row - 2)];
    // An ordinary literal CR LF is put in place of the special ending. One completed row then
    // shows that the cells before it filled the row; with fewer than 25 no row would end. The
    // explicit length 4 is needed because the literal begins with a zero byte.
    EXPECT_EQ(find_row_ends(std::string(file.bytes.substr(start, end - 4 - start)) +
                            std::string("\0\2\r\n", 4))
                  .size(),
              1u);
  }
}

TEST(Damage, OvershootRowPassesColumn27) {
  Damage damage = damage_of({"overshoot=md5:30"});
  Series series = make_series(10, damage);
  SeriesFile file = encode(series, damage);
  Decoded decoded = decode_grid(file.bytes, file.find(SectionRef::map(5))->data_offset);
  EXPECT_TRUE(decoded.overshoot);
  // Row 30 is the broken one, so 29 complete rows come before it, and the recorded row_ends stop
  // there as well.
  ASSERT_EQ(decoded.rows.size(), 29u);
  EXPECT_EQ(decoded.rows,
            std::vector<std::string>(series.grid(SectionRef::map(5)).rows.begin(),
                                     series.grid(SectionRef::map(5)).rows.begin() + 29));
  EXPECT_EQ(file.find(SectionRef::map(5))->row_ends.size(), 29u);
}

TEST(Damage, TruncateEndsTheFileInsideTheRow) {
  Damage damage = damage_of({"truncate=md3:200"});
  Series series = make_series(12, damage);
  SeriesFile file = encode(series, damage);
  const SectionPlace& last = file.sections.back();
  // Places are recorded only up to the cut, so the section that holds it is the last one.
  EXPECT_EQ(last.section, SectionRef::map(3));
  EXPECT_EQ(last.end, file.bytes.size());
  Decoded decoded = decode_grid(file.bytes, last.data_offset);
  EXPECT_EQ(decoded.rows.size(), 199u);
  EXPECT_EQ(decoded.end, file.bytes.size());
  EXPECT_FALSE(decoded.overshoot);
  // The undamaged encoding of the same model must begin with exactly these bytes: the cut removes
  // the tail and alters nothing before it.
  EXPECT_EQ(file.bytes, to_bytes(series).substr(0, file.bytes.size()));
}

TEST(Damage, TruncateAtTheFirstRowLeavesTheSectionHeaderOnly) {
  Damage damage = damage_of({"truncate=vd1:1"});
  SeriesFile file = encode(make_series(12, damage), damage);
  const SectionPlace& last = file.sections.back();
  EXPECT_EQ(last.section, SectionRef::direction(1));
  // A few bytes of row 1 may remain after the header, up to 11 here, but not a complete row.
  EXPECT_LT(file.bytes.size() - last.data_offset, 12u);
  EXPECT_TRUE(decode_grid(file.bytes, last.data_offset).rows.empty());
}

TEST(Damage, TruncateToAByteCount) {
  Damage damage = damage_of({"truncate=5000"});
  EXPECT_EQ(to_bytes(make_series(1, damage), damage).size(), 5000u);
}

TEST(Damage, MissingSectionIsLeftOutAndTheRestStays) {
  Damage damage = damage_of({"missing=md4", "missing=vd7"});
  Series series = make_series(13, damage);
  SeriesFile file = encode(series, damage);
  EXPECT_EQ(file.bytes.find("krsx.md4"), std::string::npos);
  EXPECT_EQ(file.bytes.find("krsx.vd7"), std::string::npos);
  // 18 sections less two. The damage takes single sections, not whole courses, so vd4 is still
  // there although md4 is gone.
  EXPECT_EQ(file.sections.size(), 16u);
  EXPECT_NE(file.find(SectionRef::direction(4)), nullptr);
  expect_grids_decode(series, file);
}

TEST(Damage, ShuffleReordersOnlyTheCourseSections) {
  Damage damage = damage_of({"shuffle=3"});
  Series series = make_series(14, damage);
  SeriesFile file = encode(series, damage);
  // The same model encoded without the damage, so a difference between the two files comes from
  // the shuffle alone.
  SeriesFile usual = encode(series);
  ASSERT_EQ(file.sections.size(), 18u);
  EXPECT_EQ(file.sections[0].section.kind, SectionRef::Kind::lgo);
  EXPECT_EQ(file.sections[1].section.kind, SectionRef::Kind::bgm);
  EXPECT_EQ(file.bytes.substr(0, file.sections[2].offset),
            usual.bytes.substr(0, usual.sections[2].offset));
  std::vector<SectionRef> order;
  for (std::size_t i = 2; i < file.sections.size(); ++i) order.push_back(file.sections[i].section);
  EXPECT_NE(order, grid_sections());
  // The check of 18 sections above leaves 16 in order, as many as grid_sections gives. The
  // three-iterator form relies on that, since it does not compare the lengths.
  EXPECT_TRUE(std::is_permutation(order.begin(), order.end(), grid_sections().begin()));
  expect_grids_decode(series, file);
  EXPECT_EQ(file.bytes.size(), usual.bytes.size());
}

TEST(Damage, TrailingBytesFollowTheGridAndCountInTheLength) {
  Damage damage = damage_of({"trailing=vd3:40", "trailing=md6:7"});
  Series series = make_series(15, damage);
  SeriesFile file = encode(series, damage);
  for (auto [section, bytes] :
       {std::pair{SectionRef::direction(3), 40u}, std::pair{SectionRef::map(6), 7u}}) {
    const SectionPlace* place = file.find(section);
    Decoded decoded = decode_grid(file.bytes, place->data_offset);
    ASSERT_EQ(decoded.rows.size(), 510u);
    // Decoding stops after row 510, so the distance to the section's end is the number of added
    // bytes.
    EXPECT_EQ(place->end - decoded.end, bytes) << section.name();
    EXPECT_EQ(length_field_of(file, *place), place->end - place->data_offset);
    std::string_view rest =
        std::string_view(file.bytes).substr(place->offset, place->end - place->offset);
    // Marker text among the added bytes would look like the start of another section.
    EXPECT_EQ(series::find_section_marker(rest, 1), std::string_view::npos);
  }
  EXPECT_EQ(file.find(SectionRef::map(3))->end, file.find(SectionRef::direction(3))->offset);
}

TEST(Damage, MarkerInsideGridRowAndLgoData) {
  Damage damage = damage_of({"marker=md2:120", "marker=lgo"});
  Series series = make_series(16, damage);
  SeriesFile file = encode(series, damage);
  for (const SectionPlace& place : file.sections) {
    std::string_view section =
        std::string_view(file.bytes).substr(place.offset, place.end - place.offset);
    bool asked = place.section == SectionRef::map(2) || place.section.kind == SectionRef::Kind::lgo;
    // The search runs over encoded bytes, so the text must stand there in one piece, not broken up
    // by the control bytes of other runs.
    std::size_t at = series::find_section_marker(section, 1);
    EXPECT_EQ(at != std::string_view::npos, asked) << place.section.name();
    if (asked) {
      EXPECT_EQ(section.substr(at, 7), "krsx.md");
    }
  }
  // Row 120 is index 119, and indexes 9 to 15 are columns 10 to 16, the inner columns of the
  // middle lane. The lane ends at 9 and 17 stay as they were.
  EXPECT_EQ(series.grid(SectionRef::map(2)).rows[119].substr(9, 7), "krsx.md");
  expect_grids_decode(series, file);
}

TEST(Damage, WrongLengthFieldOnlyWhereAsked) {
  Damage damage = damage_of({"wrong-length=md5:1234", "wrong-length=vd1", "wrong-length=bgm:0"});
  SeriesFile file = encode(make_series(17, damage), damage);
  for (const SectionPlace& place : file.sections) {
    // The places give the true length even where the field is damaged, so the expected values can
    // be derived from them. The three options cover a given value, the default of 1000 more, and
    // an explicit 0.
    std::uint32_t length = static_cast<std::uint32_t>(place.end - place.data_offset);
    std::uint32_t expected = length;
    if (place.section == SectionRef::map(5)) expected = 1234;
    if (place.section == SectionRef::direction(1)) expected = length + 1000;
    if (place.section.kind == SectionRef::Kind::bgm) expected = 0;
    EXPECT_EQ(length_field_of(file, place), expected) << place.section.name();
  }
}

TEST(Damage, ModelHeadersAreTheHeadersTheFileHolds) {
  // Each of the four options changes a section's encoded size or its length field. The model's
  // headers must still equal the first 32 bytes of each section in the file.
  Damage damage =
      damage_of({"literal-across=md2", "trailing=vd4:9", "wrong-length=md6:77", "exact27=vd1:3"});
  Series series = make_series(18, damage);
  SeriesFile file = encode(series, damage);
  for (const SectionRef& section : grid_sections()) {
    EXPECT_EQ(file.bytes.substr(file.find(section)->offset, 32), series.grid(section).header)
        << section.name();
  }
  EXPECT_EQ(file.bytes.substr(0, 32), series.lgo_header);
}

TEST(Damage, OptionsThatDoNotFitAreRefused) {
  // The values sit just outside the limits where there are any: rows 0 and 511 around 1..510,
  // course 9, and a byte count of 0. Others name a section of the wrong kind, leave out the row or
  // give a part that the damage does not take.
  for (std::string_view option :
       {"nope", "map-error=vd1:50", "map-error=md1:0", "map-error=md1:511", "map-error=md9:50",
        "map-error=md1", "marker=md1:50", "marker=lgo:3", "trailing=lgo", "trailing=vd1:0",
        "exact27=md1", "overshoot=xx:3", "shuffle=x", "wrong-length=md1:70000", "missing=md1:3",
        "literal-across=bgm", "truncate=md1:x"}) {
    Damage damage;
    EXPECT_FALSE(add_damage(damage, option)) << option;
  }
}

TEST(Damage, EveryDamageWorksWithItsExampleArgument) {
  // A bare name takes its default argument from the table in damage.cc. The names are repeated
  // here by hand, so a new damage has to be added to this list to be covered.
  for (std::string_view name : {"map-error", "literal-across", "exact27", "overshoot", "truncate",
                                "missing", "shuffle", "trailing", "marker", "wrong-length"}) {
    Damage damage;
    ASSERT_TRUE(add_damage(damage, name)) << name;
    EXPECT_TRUE(damage.any());
    Series series = make_series(1, damage);
    EXPECT_NE(to_bytes(series, damage), to_bytes(make_series(1))) << name;
  }
}

// Each option is accepted by itself; only check_damage, which sees both, can refuse the pair. The
// last line shows that leaving out a different section is no conflict.
TEST(Damage, TruncateInAMissingSectionIsRefused) {
  Damage damage = damage_of({"missing=md2", "truncate=md2:5"});
  Result<void> fits = check_damage(damage);
  ASSERT_FALSE(fits);
  EXPECT_NE(fits.message().find("krsx.md2"), std::string::npos) << fits.message();
  EXPECT_TRUE(check_damage(damage_of({"missing=md3", "truncate=md2:5"})));
}

// Runs -------------------------------------------------------------------------------------------

TEST(RunWriter, SinglesJoinOneLiteralRunAndLongOnesAreSplit) {
  RunWriter writer;
  write_cells(writer, "AABCDDDDDDDDDDDDDDDDDDDDE", false);
  // Two A's become a repeat run, B and C share a literal run of 2, the 20 D's (0x14) are a repeat
  // run and E is a literal of 1. The string is split before the D because D is a hex digit and
  // would be read as part of the escape.
  EXPECT_EQ(writer.take(), std::string("\2A\0\2BC\x14"
                                       "D\0\1E",
                                       11));
  RunWriter first;
  write_cells(first, std::string(25, 'Z'), true);
  // With the flag set, the first cell becomes a literal of its own and the remaining 24 (0x18)
  // follow as a repeat run.
  EXPECT_EQ(first.take(), std::string("\0\1Z\x18Z", 5));
  RunWriter long_literal;
  for (int i = 0; i < 101; ++i) long_literal.literal(static_cast<std::uint8_t>(i % 2));
  std::string out = long_literal.take();
  // A literal run holds at most 100 cells, so 101 of them need two runs: 2 + 100 bytes for the
  // first and 2 + 1 for the second.
  EXPECT_EQ(out.size(), 2 + 100 + 2 + 1u);
  EXPECT_EQ(static_cast<std::uint8_t>(out[1]), 100);
}

}  // namespace
}  // namespace krsx::generator
