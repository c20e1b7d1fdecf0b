/*
 * Runs the piece loader on its own against small made-up libraries and compares the bytes written,
 * the toggle, the output position and the preview pixels with values worked out by hand. Each test
 * builds a rig whose library repeats one map row and one direction row, sets the state that the
 * search would have prepared, and calls load_piece directly. Since the rows of a half are
 * identical, the expected output is one encoded row repeated, unless the toggle makes neighbouring
 * rows differ.
 */
#include <gtest/gtest.h>

#include "console/program_end.h"
#include "testing/course_maker_rig.h"
#include "formats/rle.h"
#include "formats/tiles.h"

namespace krsx {
namespace {

using test::Rig;

// Columns count from 1, as on the course, and the cells not named hold the fill. With CR LF the
// row has the 27 bytes that the loader reads at a time.
std::string row_of(std::vector<std::pair<int, int>> cells, int fill = 0) {
  std::string row(25, static_cast<char>(fill));
  for (auto [column, code] : cells) row[column - 1] = static_cast<char>(code);
  return row + "\r\n";
}

// A library file whose map and direction pieces all consist of the given rows.
std::string library_of(const std::string& map_row, const std::string& direction_row) {
  std::string file = test::library_file({});
  for (int half = 0; half < 2; ++half) {
    const int offset = half == 0 ? 0 : library::kDirectionOffset;
    for (int piece = 0; piece < 10; ++piece) {
      for (int row = 0; row < library::rows_in_piece(piece); ++row) {
        // The offset is zero-based. A piece takes 1377 bytes, which is 51 lines of 27, so one line
        // lies between the 50 rows of a piece and the next piece; piece 1 has its first row at 59
        // + 1377 = 1436.
        file.replace(offset + 59 + 1377 * piece + 27 * row, 27,
                     half == 0 ? map_row : direction_row);
      }
    }
  }
  return file;
}

// A rig with file 1 on such a library and file 2 on an empty output, loading one piece.
struct LoaderRig : Rig {
  LoaderRig(const std::string& map_row,
            const std::string& direction_row = std::string(25, '4') + "\r\n")
      : Rig({}) {
    put("KRSXLIB.M01", library_of(map_row, direction_row));
    files.open("KRSXLIB.M01", 1);
    files.open("KRSX.MAK", 2);
    probe.state.library_file_name = "KRSXLIB.M01";
    // File positions count from 1, so this is the start of the empty output.
    probe.state.output_position = 1;
    probe.state.course_number = 3;
    probe.state.course_position = 2;
    probe.state.stage = CourseMaker::Stage::search;
    probe.state.pieces_shown = 1;
    probe.state.preview_line = 20;
  }
  void load(int piece, bool reversed) {
    probe.state.piece_number = piece;
    // The loader looks only at the lowest bit, which marks a reversed piece. For library 1, piece
    // 1 reversed, the code is (10 + 1) * 2 + 1 = 23. The index 2 must match course_position.
    probe.state.course_plan[2].piece_code = (10 + piece) * 2 + (reversed ? 1 : 0);
    probe.load_piece();
  }
  std::string output() { return file("KRSX.MAK"); }
};

std::string times(const std::string& bytes, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += bytes;
  return all;
}

TEST(LoadPiece, MirrorsTheChainOfOneThirtySevenToOneFortyAsTheRowIsMetFromTheRight) {
  LoaderRig rig(row_of({{3, 137}, {4, 138}, {20, 138}, {21, 140}}));
  rig.load(1, true);
  // Column c moves to 26 - c. From the right, 140 at 21 becomes 138 at 5, the first 138 becomes
  // 137, the second 138 becomes 140, and 137 becomes 138 at 23. Two 138s per row bring the toggle
  // back to 0, so all 50 rows come out alike.
  const std::string mirrored = row_of({{5, 138}, {6, 137}, {22, 140}, {23, 138}});
  EXPECT_EQ(rig.output(), times(rle::encode_row(mirrored), 50));
  EXPECT_EQ(rig.probe.state.mirror_toggle.value, 0);
  EXPECT_EQ(rig.probe.state.output_position,
            1 + 50 * static_cast<int>(rle::encode_row(mirrored).size()));
}

TEST(LoadPiece, TheToggleCarriesOverFromRowToRowAndPieceToPiece) {
  LoaderRig rig(row_of({{1, 138}}));
  rig.load(1, true);
  std::string expected;
  for (int row = 0; row < 50; ++row) {
    // A single 138 per row leaves the toggle changed for the next row, so 137 and 140 alternate.
    expected += rle::encode_row(row_of({{25, row % 2 == 0 ? 137 : 140}}));
  }
  EXPECT_EQ(rig.output(), expected);
  // Fifty rows bring the toggle back to 0, so it is set to 1 here to make the next piece start in
  // the other state.
  rig.probe.state.mirror_toggle.value = 1;
  // The second piece overwrites the first from the start of the file, which lets its opening bytes
  // be compared at offset 0.
  rig.probe.state.output_position = 1;
  rig.load(2, true);  // the first 138 of this piece becomes 140
  EXPECT_EQ(rig.output().substr(0, 6), rle::encode_row(row_of({{25, 140}})).substr(0, 6));
}

TEST(LoadPiece, StoredPiecesAreCopiedAsTheyAreAndLastPiecesHaveSixtyRows) {
  // The 138 would change if the row were mirrored by mistake.
  const std::string row = row_of({{1, 4}, {2, 6}, {3, 138}, {25, 13}}, 100);
  for (int piece : {0, 5, 9}) {
    LoaderRig rig(row);
    rig.load(piece, false);
    EXPECT_EQ(rig.output(), times(rle::encode_row(row), piece == 9 ? 60 : 50)) << piece;
    EXPECT_EQ(rig.row(6).substr(0, 8), std::string(8, ' '));
    EXPECT_EQ(rig.probe.state.preview_line, 20 + (piece == 9 ? 60 : 50));
  }
}

TEST(LoadPiece, ShowsReverseInRedAndGoesBackToTheColourOfThePass) {
  for (CourseMaker::Stage stage : {CourseMaker::Stage::search, CourseMaker::Stage::direction}) {
    LoaderRig rig(row_of({}));
    rig.probe.state.stage = stage;
    rig.load(1, true);
    EXPECT_EQ(rig.row(6).substr(0, 9), " REVERSE ");
    EXPECT_EQ(rig.colour(6, 2), 4);
    EXPECT_EQ(rig.console.text().colour(), stage == CourseMaker::Stage::search ? 2 : 6);
  }
}

TEST(LoadPiece, TheDirectionPassMirrorsDigitsAndDrawsNothing) {
  const std::string directions = std::string("0123456789") + "1234567890" + "12345\r\n";
  // The map half is filled with 200, so reading the wrong half could not give the expected digits.
  LoaderRig rig(row_of({}, 200), directions);
  rig.probe.state.stage = CourseMaker::Stage::direction;
  // The loader takes its place in the file from this offset; the stage alone does not select the
  // direction half.
  rig.probe.state.section_offset = library::kDirectionOffset;
  rig.load(4, true);
  // Read from column 25 back, each digit d from 1 to 7 becoming 8 - d.
  const std::string mirrored = std::string("3456709812") + "3456798123" + "45670" + "\r\n";
  EXPECT_EQ(rig.output(), times(rle::encode_row(mirrored), 50));
  EXPECT_EQ(rig.probe.state.preview_line, 20);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) ASSERT_EQ(rig.console.graphics().at(x, y), 0);
  }
}

TEST(LoadPiece, DrawsOnePreviewLinePerRowInTheFirstOrSecondColumn) {
  // Colours 6 road, 4 obstacle, 1 oil, 3 water, 7 snow, 2 grass, 0 black; the mirror image is
  // drawn.
  const std::string row = row_of({{1, 10},
                                  {2, 45},
                                  {3, 81},
                                  {4, 85},
                                  {5, 86},
                                  {6, 97},
                                  {7, 192},
                                  {8, 255},
                                  {9, 99},
                                  {10, 168},
                                  {25, 188}},
                                 39);
  // Index 0 is column 25 of the stored row (188, oil), indexes 1 to 14 are the fill 39 (road), and
  // index 24 is column 1 (10, road).
  const int colours[25] = {1, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6,
                           6, 6, 2, 6, 0, 0, 2, 7, 3, 1, 4, 6};
  for (int shown : {1, 6}) {
    LoaderRig rig(row);
    rig.probe.state.pieces_shown = shown;
    rig.probe.state.preview_line = shown == 6 ? 120 : 20;
    rig.load(3, true);
    const int left = 60 * 3 + 52 + (shown == 6 ? 30 : 0);
    const int top = shown == 6 ? 120 : 20;
    for (int y = top; y < top + 50; ++y) {
      for (int c = 0; c < 25; ++c) {
        ASSERT_EQ(rig.console.graphics().at(left + c, y), colours[c])
            << shown << " " << c << " " << y;
      }
      // The pixels just outside the 25 columns, and below them the lines above and under the
      // piece, must stay black.
      EXPECT_EQ(rig.console.graphics().at(left - 1, y), 0);
      EXPECT_EQ(rig.console.graphics().at(left + 25, y), 0);
    }
    EXPECT_EQ(rig.console.graphics().at(left, top - 1), 0);
    EXPECT_EQ(rig.console.graphics().at(left, top + 50), 0);
    EXPECT_EQ(rig.probe.state.preview_line, top + 50);
  }
}

TEST(LoadPiece, ALibraryFileThatEndsInsideThePieceIsAFailure) {
  LoaderRig rig(row_of({}));
  // The rig has already opened the complete library as file 1, so it is closed before the short
  // one takes its name.
  rig.files.close(1);
  // Piece 1 starts at byte 1436, so 2000 bytes hold 20 whole rows of it and 24 bytes of the next;
  // the failure comes in the middle of the piece, not at its first row.
  rig.put("KRSXLIB.M01", test::library_file({}).substr(0, 2000));
  rig.files.open("KRSXLIB.M01", 1);
  try {
    rig.load(1, false);
    FAIL() << "no failure";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 1);
    EXPECT_NE(end.reason.find("KRSXLIB.M01"), std::string::npos);
  }
}

}  // namespace
}  // namespace krsx
