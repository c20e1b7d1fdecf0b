// KRSXMAK in a pseudo-terminal, read back through a terminal emulator: the labels and the menu of
// the piece search at their rows and colours, the legend, and the preview of the piece on screen
// showing through the blank cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/screen.h"
#include "terminal/cells/screen_cells.h"
#include "testing/fixture_libraries.h"
#include "testing/process.h"
#include "testing/pty_dialogues.h"
#include "testing/pty_screen.h"

namespace krsx::test {
namespace {

int machine_colour(int colour) { return colour < 0 ? 0 : colour; }

// The preview covers pixel columns 112 to 136 and pixel rows 20 to 69: text rows 2 to 5,
// columns 15 to 18, all blank there, so the pixels show through.
void expect_preview(const PtyScreen& screen, const GraphicsPlane& plane) {
  for (int row = 2; row <= 5; ++row) {
    for (int column = 14; column <= 19; ++column) {
      const ShownCell shown = render_pixels(plane, row, column);
      const std::string where = "row " + std::to_string(row) + " column " + std::to_string(column);
      EXPECT_EQ(screen.screen().cell_text(row, column), shown.glyph) << where;
      EXPECT_EQ(machine_colour(screen.screen().background_at(row, column)), shown.background)
          << where;
      if (shown.glyph != " ") {
        EXPECT_EQ(screen.colour_at(row, column), shown.foreground) << where;
      }
    }
  }
  // Something of the piece is drawn at all.
  int coloured = 0;
  for (int row = 2; row <= 5; ++row) {
    for (int column = 15; column <= 18; ++column) {
      coloured += machine_colour(screen.screen().background_at(row, column)) != 0 ||
                  screen.screen().cell_text(row, column) != " ";
    }
  }
  EXPECT_GT(coloured, 8);
}

TEST(CourseMakerPty, SearchScreenShowsLabelsMenuLegendAndThePreview) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  TempDir dir;
  write_fixture_libraries(dir.path());
  PtyScreen screen(dir.path(), KRSXMAK_PATH);

  ASSERT_TRUE(screen.wait_for_prompt("(8〜80)? ")) << screen.dump();
  EXPECT_EQ(screen.row_text(1).rfind(" COURSE MAKER KRSXMAK.EXE V1.10 for KRSX ", 0), 0u);
  EXPECT_EQ(screen.row_text(3), " １シリーズにつきﾗｲﾌﾞﾗﾘｨの数は８コです。");
  EXPECT_EQ(screen.colour_at(3, 2), 2);
  screen.type_line("8");
  ASSERT_TRUE(screen.wait_for_prompt("QUIT= Q? ")) << screen.dump();
  EXPECT_EQ(screen.row_text(6), "  KRSX.MAKを新規作成します。よろしいですか？");
  EXPECT_EQ(screen.colour_at(6, 3), 3);
  screen.type_line("Y");

  ASSERT_TRUE(screen.wait_for_prompt("SELECT ? ")) << screen.dump();
  EXPECT_EQ(screen.row_text(1).rfind(" COURSE MAKER KRSXMAK.EXE V1.10 for KRSX ", 0), 0u);
  EXPECT_EQ(screen.colour_at(1, 2), 7);
  EXPECT_EQ(screen.row_text(3).rfind(" COURSE NO 1", 0), 0u) << screen.dump();
  EXPECT_EQ(screen.colour_at(3, 2), 7);
  EXPECT_EQ(screen.row_text(5).rfind(" M_LIB M01-0 ", 0), 0u) << screen.dump();
  EXPECT_EQ(screen.colour_at(5, 2), 2);
  EXPECT_EQ(screen.row_text(6), "");
  const char* menu[] = {"OK   = Y", "NEXT = N or↓", "JUMP = LIB NO", "AUTO = A", "QUIT = Q"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(screen.row_text(8 + i), menu[i]);
    EXPECT_EQ(screen.colour_at(8 + i, 1), 7);
  }
  EXPECT_EQ(screen.row_text(14), "SELECT ?");
  EXPECT_EQ(screen.colour_at(14, 1), 3);
  EXPECT_EQ(screen.row_text(20), "道 草 水");
  EXPECT_EQ(screen.row_text(21), "雪 障害");
  EXPECT_EQ(screen.row_text(22), "ｵｲﾙ,ﾀﾞ-ﾄ他");
  const int legend[][3] = {{20, 1, 6}, {20, 4, 2}, {20, 7, 3}, {21, 1, 7}, {21, 4, 4}, {22, 1, 1}};
  for (const auto& [row, column, colour] : legend) {
    EXPECT_EQ(screen.colour_at(row, column), colour) << row << " " << column;
  }
  expect_preview(screen, fixture_preview(1, 0, false));

  screen.type_line("N");  // the same start piece, mirrored, drawn over the first
  ASSERT_TRUE(screen.wait_for_text("REVERSE")) << screen.dump();
  ASSERT_TRUE(screen.wait_for_prompt("SELECT ? ")) << screen.dump();
  EXPECT_EQ(screen.row_text(6), " REVERSE");
  EXPECT_EQ(screen.colour_at(6, 2), 4);
  expect_preview(screen, fixture_preview(1, 0, true));

  screen.send("\x1b[B");  // the down-arrow key answers at once
  ASSERT_TRUE(screen.wait_for_text(" M_LIB M02-0")) << screen.dump();
  ASSERT_TRUE(screen.wait_for_prompt("SELECT ? ")) << screen.dump();
  expect_preview(screen, fixture_preview(2, 0, false));

  screen.type_line("q");
  ASSERT_TRUE(screen.wait_for_prompt(" OK (Y/N)? ")) << screen.dump();
  EXPECT_EQ(screen.row_text(16), "ｺｰｽを破棄し");
  EXPECT_EQ(screen.colour_at(16, 1), 4);
  EXPECT_EQ(screen.row_text(17), " 終了します");
  screen.type_line("y");
  ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
  EXPECT_EQ(screen.exit_status(), 0);
  EXPECT_TRUE(screen.line_mode());
  EXPECT_FALSE(std::filesystem::exists(dir / "KRSX.MAK"));
}

// The answer at a prompt is edited as typed: the left key moves the cursor back into it, a key
// goes in there, Ctrl-U takes the whole answer back.
TEST(CourseMakerPty, CtrlUAndTheArrowKeysEditTheAnswer) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  TempDir dir;
  write_fixture_libraries(dir.path());
  PtyScreen screen(dir.path(), KRSXMAK_PATH, {"--graphics=blocks"});
  ASSERT_TRUE(course_maker_at_first_candidate(screen));
  screen.send("Y\x1b[Dx");
  ASSERT_TRUE(screen.wait_for_text("SELECT ? xY")) << screen.dump();
  screen.settle();
  EXPECT_EQ(screen.cursor().column, 11);  // behind the x, before the Y
  screen.send("\x15");
  ASSERT_TRUE(screen.wait_for_prompt("SELECT ? ")) << screen.dump();
  EXPECT_EQ(screen.row_text(14), "SELECT ?");
  screen.send("Y\x1b[C\r");  // right at the end stays there
  ASSERT_TRUE(screen.wait_for_text("M_LIB M01-1")) << "Y was not taken alone" << screen.dump();
}

TEST(CourseMakerPty, ClosingMessageStaysOnScreenAfterTheLastKey) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  TempDir dir;
  write_fixture_libraries(dir.path());
  PtyScreen screen(dir.path(), KRSXMAK_PATH);
  // Keys typed before the menu is shown are discarded, as the search drains them: each answer
  // waits until the next course's menu stands still.
  ASSERT_TRUE(course_maker_at_first_candidate(screen));
  for (int course = 1; course <= 8; ++course) {
    ASSERT_TRUE(screen.wait_for_prompt("SELECT ? ")) << screen.dump();
    screen.type_line("A");
    if (course < 8) {
      ASSERT_TRUE(screen.wait_for_text(" COURSE NO " + std::to_string(course + 1)))
          << screen.dump();
    }
  }
  ASSERT_TRUE(screen.wait_for_text("終了しました")) << screen.dump();
  EXPECT_EQ(screen.colour_at(23, 1), 6);
  EXPECT_EQ(screen.row_text(5).rfind(" V_LIB M", 0), 0u);
  screen.send("x");
  ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
  EXPECT_EQ(screen.exit_status(), 0);
  EXPECT_TRUE(screen.line_mode());
  EXPECT_EQ(read_file(dir / "KRSX.MAK").substr(0, 8), "krsx.lgo");
}

// Ctrl-C and SIGTERM in the middle of a course: the unfinished series goes, the libraries stay,
// the terminal is given back in line mode and the cause is shown.
TEST(CourseMakerPty, InterruptInTheSearchRemovesTheUnfinishedSeriesAndSaysWhy) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  for (const StopCase& c : kCtrlCAndSigterm) {
    TempDir dir;
    write_fixture_libraries(dir.path());
    const std::vector<std::string> before = file_names(dir.path());
    PtyScreen screen(dir.path(), KRSXMAK_PATH);
    ASSERT_TRUE(course_maker_at_first_candidate(screen));
    screen.type_line("Y");
    ASSERT_TRUE(screen.wait_for_text(" M_LIB M01-1")) << screen.dump();
    screen.settle();
    // Written beside its name until it is whole.
    ASSERT_TRUE(std::filesystem::exists(dir / ("KRSX.MAK.part-" + std::to_string(screen.pid()))));
    deliver(screen, c.signal_number);
    ASSERT_TRUE(screen.wait_for_exit()) << c.name << screen.dump();
    EXPECT_EQ(screen.exit_status(), c.status) << c.name;
    EXPECT_NE(screen.output().find(c.reason), std::string::npos) << c.name;
    EXPECT_TRUE(screen.line_mode()) << c.name;
    EXPECT_EQ(file_names(dir.path()), before) << c.name;
  }
}

}  // namespace
}  // namespace krsx::test
