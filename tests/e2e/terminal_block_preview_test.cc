// The course maker's block-character preview as a user meets it: a series whose every row has two
// lane borders of obstacle tiles between grass edges is converted by KRSXLIB, and KRSXMAK
// --graphics=blocks shows its first candidate in a pseudo-terminal read back through libvterm.
// The borders and the edges are one pixel wide; the preview must keep them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator/series_file.h"
#include "generator/series_model.h"
#include "testing/process.h"
#include "testing/pty_dialogues.h"
#include "testing/pty_screen.h"

namespace krsx::test {
namespace {

constexpr char kGrass = 97, kRoad = 10, kObstacle = 50;

// Grass, seven road, obstacle, seven road, obstacle, seven road, grass: lane 2 open.
std::string bordered_row() {
  std::string row(1, kGrass);
  row += std::string(7, kRoad) + kObstacle + std::string(7, kRoad) + kObstacle +
         std::string(7, kRoad) + kGrass;
  return row + "\r\n";
}

// The cell shows the colour, as a drawn quadrant or as its background.
bool shows(const EmulatedScreen& screen, int row, int column, int colour) {
  if (screen.background_at(row, column) == colour) return true;
  return screen.cell_text(row, column) != " " && screen.colour_at(row, column) == colour;
}

TEST(TerminalBlockPreview, KeepsTheLaneBordersAndTheGrassEdges) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "built without libvterm";
  TempDir dir;
  generator::Series series = generator::make_series(3);
  for (auto& course : series.courses)
    for (auto& row : course.map.rows) row = bordered_row();
  write_file(dir / "KRSX.LB0", generator::to_bytes(series));
  RunResult converted =
      run_in(dir.path(), KRSXLIB_PATH, answer_lines({"0", "", "", "", "", "", "", "", ""}));
  ASSERT_EQ(converted.status, 0) << converted.err;

  PtyScreen screen(dir.path(), KRSXMAK_PATH, {"--graphics=blocks"});
  ASSERT_TRUE(course_maker_at_first_candidate(screen));

  // The piece covers pixel columns 112 to 136 and rows 20 to 69: cells of columns 15 to 18 and
  // rows 2 to 5. The borders lie at the first pixel of columns 16 and 17, the grass at the first
  // pixels of columns 15 and 18.
  int rows = 0, red = 0, green = 0;
  for (int row = 2; row <= 5; ++row) {
    ++rows;
    red += shows(screen.screen(), row, 16, 4) && shows(screen.screen(), row, 17, 4);
    green += shows(screen.screen(), row, 15, 2) && shows(screen.screen(), row, 18, 2);
    // The last row is mostly below the piece: its black outweighs the road.
    if (row < 5) {
      EXPECT_TRUE(shows(screen.screen(), row, 16, 6)) << "road, row " << row;
    }
  }
  EXPECT_GE(red * 10, rows * 9) << screen.dump();
  EXPECT_GE(green * 2, rows + 1) << screen.dump();
  // The borders are lines down the left edge of their cells, not whole cells.
  EXPECT_EQ(screen.screen().cell_text(3, 16), "\u258C");
  EXPECT_EQ(screen.screen().cell_text(3, 17), "\u258C");
}

}  // namespace
}  // namespace krsx::test
