// The course maker's block-character preview as a user meets it: the demo series (and one whose
// every row has two lane borders of obstacle tiles between grass edges) are converted by KRSXLIB,
// and KRSXMAK --graphics=blocks runs in a pseudo-terminal read back through libvterm. A quarter
// of a cell covers 4 x 8 tiles, so the borders cannot all show there; the quarters must instead
// keep the colours' proportions: each colour's share of the non-black quarters within 10 points
// of its share of the non-black pixels, at the first candidate and at the final screen of a run
// that lets the random choice finish every course.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "testing/block_shares.h"
#include "testing/demo_libraries.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace krsx::test {
namespace {

constexpr double kMostPoints = 10.0;
constexpr char kGrass = 97, kRoad = 10, kObstacle = 50;

// Grass, seven road, obstacle, seven road, obstacle, seven road, grass: lane 2 open.
std::string bordered_row() {
  std::string row(1, kGrass);
  row += std::string(7, kRoad) + kObstacle + std::string(7, kRoad) + kObstacle +
         std::string(7, kRoad) + kGrass;
  return row + "\r\n";
}

struct SeriesCase {
  const char* name;
  bool bordered;  // every map row the bordered one
};

::testing::AssertionResult make_libraries(const std::filesystem::path& folder, bool bordered) {
  if (!bordered) return write_demo_libraries(folder, KRSXLIB_PATH);
  return write_demo_libraries(folder, KRSXLIB_PATH, [](std::string& row) { row = bordered_row(); });
}

// Cells whose text is blank show the graphics plane: a blank or a quadrant character.
ColourShares shown_shares(const EmulatedScreen& screen) {
  auto cell = [&](int row, int column, std::string& glyph, int& foreground, int& background) {
    glyph = screen.cell_text(row, column);
    foreground = screen.colour_at(row, column);
    background = screen.background_at(row, column);
  };
  return shown_quarter_shares(cell, [&](int row, int column) {
    return quarter_colours(screen.cell_text(row, column), 0, 0).has_value();
  });
}

ColourShares real_shares(const EmulatedScreen& screen, const GraphicsPlane& plane) {
  return pixel_shares(plane, [&](int row, int column) {
    return quarter_colours(screen.cell_text(row, column), 0, 0).has_value();
  });
}

::testing::AssertionResult honest(const char* where, const EmulatedScreen& screen,
                                  const GraphicsPlane& plane) {
  ColourShares shown = shown_shares(screen);
  ColourShares real = real_shares(screen, plane);
  double gap = widest_gap(shown, real);
  std::cout << where << ": quarters " << shown.describe() << "; pixels " << real.describe()
            << "; widest gap " << gap << " points\n";
  if (real.non_black() == 0) return ::testing::AssertionFailure() << where << ": no preview";
  if (gap <= kMostPoints) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << where << ": quarters " << shown.describe() << "\npixels " << real.describe() << "\n"
         << screen.dump();
}

class TerminalBlockPreview : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(TerminalBlockPreview, KeepsTheColoursProportionsAtTheFirstCandidateAndTheFinalScreen) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "built without libvterm";
  TempDir dir;
  ASSERT_TRUE(make_libraries(dir.path(), GetParam().bordered));

  PtyScreen screen(dir.path(), KRSXMAK_PATH, {"--graphics=blocks"});
  ASSERT_TRUE(screen.wait_for_prompt("(8〜80)? ")) << screen.dump();
  screen.type_line("16");
  ASSERT_TRUE(screen.wait_for_prompt("QUIT= Q? ")) << screen.dump();
  screen.type_line("Y");
  ASSERT_TRUE(screen.wait_for_prompt("SELECT ? ")) << screen.dump();
  EXPECT_TRUE(honest("first candidate", screen.screen(),
                     first_piece_preview(read_file(dir / "KRSXLIB.M01"))));

  // The random choice finishes each course; every course begins at a SELECT prompt.
  for (int course = 1; course <= 8; ++course) {
    ASSERT_TRUE(screen.wait_for_prompt("SELECT ? ", 60s)) << "course " << course << screen.dump();
    screen.type_line("A");
    ASSERT_TRUE(screen.wait_for_text(
        course < 8 ? "COURSE NO " + std::to_string(course + 1) : std::string("終了しました"), 60s))
        << screen.dump();
  }
  screen.settle();
  EXPECT_TRUE(honest("final screen", screen.screen(), series_preview(read_file(dir / "KRSX.MAK"))));
  screen.send("x");
  ASSERT_TRUE(screen.wait_for_exit(30s)) << screen.dump();
  EXPECT_EQ(screen.exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Series, TerminalBlockPreview,
                         ::testing::Values(SeriesCase{"demo", false}, SeriesCase{"bordered", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krsx::test
