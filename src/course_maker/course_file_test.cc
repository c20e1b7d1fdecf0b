/*
 * Runs the assembly procedures one at a time, with the state that the dialogue would have left set
 * by hand. They take no arguments, so the tests open the output as file 2 and set output_position
 * before the call; write_direction_section opens its library files itself. Positions in files
 * count from 1, while the strings compared are indexed from 0.
 */
#include <gtest/gtest.h>

#include "testing/course_maker_rig.h"
#include "formats/rle.h"
#include "formats/tiles.h"

namespace krsx {
namespace {

using test::Rig;

TEST(CopyHeaderFile, CopiesEveryByteButTheEighthWhateverTheLength) {
  // After the 32 header bytes the rest goes in chunks of 64. A length of 32 leaves nothing, so the
  // first read is empty; 224 is three whole chunks, 225 adds a chunk of one byte, and 100 ends
  // with a chunk of 4.
  for (std::size_t length : {32u, 32u + 64u * 3u, 32u + 64u * 3u + 1u, 100u, 33u}) {
    Rig rig({});
    const std::string header = test::header_file(length);
    rig.put("KRSXLIB.HED", header);
    rig.files.open("KRSXLIB.HED", 1);
    rig.files.open("KRSX.MAK", 2);
    rig.probe.state.output_position = 1;
    rig.probe.state.name_character = 'o';
    rig.probe.copy_header_file();
    std::string expected = header;
    expected[7] = 'o';
    EXPECT_EQ(rig.file("KRSX.MAK"), expected) << length;
    EXPECT_EQ(rig.probe.state.output_position, static_cast<std::int64_t>(length) + 1) << length;
    EXPECT_FALSE(rig.files.is_open(1));
  }
}

TEST(CopySectionHeader, RenamesTheSectionAndNotesItsLengthField) {
  Rig rig({});
  const std::string library = test::library_file({.tag = 4, .course = 3});
  rig.put("KRSXLIB.M12", library);
  rig.put("KRSX.MAK", std::string(40, 'x'));
  rig.files.open("KRSXLIB.M12", 1);
  rig.files.open("KRSX.MAK", 2);
  // Position 28 is index 27, where the library's map section header starts.
  rig.files.seek(1, 28);
  rig.probe.state.output_position = 41;
  rig.probe.state.name_character = '5';
  rig.probe.copy_section_header();
  std::string expected = library.substr(27, 32);
  ASSERT_EQ(expected.substr(0, 8), "krsx.md3");
  expected[7] = '5';
  EXPECT_EQ(rig.file("KRSX.MAK"), std::string(40, 'x') + expected);
  // The length field begins 18 bytes into the header, and finish_section later returns to this
  // place to fill it in.
  EXPECT_EQ(rig.probe.state.length_field_position, 41 + 18);
  EXPECT_EQ(rig.probe.state.output_position, 41 + 32);
}

TEST(FinishSection, WritesTheBytesAfterTheHeaderLowByteFirst) {
  Rig rig({});
  rig.files.open("KRSX.MAK", 2);
  rig.files.write(2, 1, std::string(32 + 3060, 'r'));
  rig.probe.state.length_field_position = 19;
  rig.probe.state.output_position = 32 + 3060 + 1;
  rig.probe.finish_section();
  const std::string out = rig.file("KRSX.MAK");
  // The data length is 3093 - (19 + 14) = 3060, where 14 is the header from its length field on.
  // 3060 is 11 * 256 + 244, so 244 comes first.
  EXPECT_EQ(static_cast<unsigned char>(out[18]), 244);
  EXPECT_EQ(static_cast<unsigned char>(out[19]), 11);
  EXPECT_EQ(rig.probe.state.output_position, 32 + 3060 + 1);
}

TEST(WriteDirectionSection, TakesItsHeaderFromPositionOneAndRowsFromEveryPosition) {
  Rig rig({});
  test::CourseMakerProbe& m = rig.probe;
  const int libraries[10] = {12, 3, 3, 7, 12, 5, 5, 5, 9, 3};
  const int pieces[10] = {0, 1, 4, 8, 2, 2, 3, 6, 1, 9};
  const bool reversed[10] = {false, true, false, false, true, false, false, true, false, true};
  for (int library : {3, 5, 7, 9, 12}) {
    rig.put(library::file_name(library), test::library_file({.tag = library, .course = 2}));
  }
  for (int p = 1; p <= 10; ++p) {
    // The piece code packs library, piece and orientation: position 2 gives (3 * 10 + 1) * 2 + 1 =
    // 63.
    m.state.course_plan[p] = {
        libraries[p - 1], pieces[p - 1],
        (libraries[p - 1] * 10 + pieces[p - 1]) * 2 + (reversed[p - 1] ? 1 : 0)};
  }
  rig.files.open("KRSX.MAK", 2);
  m.state.output_position = 1;
  m.state.stage = CourseMaker::Stage::direction;
  m.state.section_offset = library::kDirectionOffset;
  m.state.name_character = '6';
  m.write_direction_section();

  const std::string first = rig.file("KRSXLIB.M12");
  // Position 1 names library 12, so the header comes from that file alone.
  std::string expected = first.substr(14099, 32);
  ASSERT_EQ(expected.substr(0, 8), "krsx.vd2");
  expected[7] = '6';
  tiles::MirrorToggle unused;
  for (int p = 0; p < 10; ++p) {
    const std::string bytes = rig.file(library::file_name(libraries[p]));
    for (int row = 0; row < library::rows_in_piece(pieces[p]); ++row) {
      // Cells follow the 32-byte header at 14072 + 27. Pieces lie 1377 bytes apart, room for 51
      // rows of 27.
      std::string cells = bytes.substr(14072 + 59 + 1377 * pieces[p] + 27 * row, 27);
      if (reversed[p]) cells = tiles::mirror_row(cells, tiles::RowKind::direction, unused);
      expected += rle::encode_row(cells);
    }
  }
  // The length counts encoded bytes, so it is known only once the last row is added.
  expected.replace(18, 2, series::length_field(static_cast<std::uint32_t>(expected.size() - 32)));
  EXPECT_EQ(test::difference(rig.file("KRSX.MAK"), expected), "");
  EXPECT_FALSE(rig.files.is_open(1));
  EXPECT_EQ(rig.row(5).substr(0, 13), " V_LIB M03-9 ");
  EXPECT_EQ(rig.row(6).substr(0, 9), " REVERSE ");
  EXPECT_EQ(m.state.preview_line, 20);  // nothing drawn
}

}  // namespace
}  // namespace krsx
