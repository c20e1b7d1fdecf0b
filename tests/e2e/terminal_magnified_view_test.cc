// The magnified view of the candidate on a terminal with block characters, and the keys the
// front end keeps for itself, with the real course maker in a pseudo-terminal read back through
// libvterm: beside the screen on a terminal of 200x60 under the piece's name, over it on Tab at
// 80x25 until the next key, which the dialogue never sees; keys typed while the terminal is too
// small are dropped with a beep. The view shows every pixel of the candidate as it is: one cell a
// pixel wide and two tall, the upper pixel in the half block's colour, the lower one in the
// background.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/block_shares.h"
#include "testing/fixture_libraries.h"
#include "testing/process.h"
#include "testing/pty_dialogues.h"
#include "testing/pty_screen.h"

namespace krsx::test {
namespace {

// The first candidate of course 1 covers pixel columns 112 to 136 and rows 20 to 69.
constexpr int kLeft = 112, kTop = 20, kWidth = 25, kHeight = 50;

int machine(int colour) { return colour < 0 ? 0 : colour; }

// The view's cells from (top, left) on show the plane's pixels of the candidate exactly; after
// rows_per_column rows the view goes on in a column to the right, two blank columns apart.
::testing::AssertionResult shows_piece_exactly(const EmulatedScreen& screen, int top, int left,
                                               const GraphicsPlane& plane,
                                               int rows_per_column = 100) {
  for (int r = 0; r < kHeight / 2; ++r)
    for (int c = 0; c < kWidth; ++c) {
      const int row = top + r % rows_per_column;
      const int column = left + (r / rows_per_column) * (kWidth + 2);
      std::string glyph = screen.cell_text(row, column + c);
      int upper = plane.at(kLeft + c, kTop + 2 * r);
      int lower = plane.at(kLeft + c, kTop + 2 * r + 1);
      int shown_lower = machine(screen.background_at(row, column + c));
      int shown_upper = glyph == "\u2580" ? screen.colour_at(row, column + c) : shown_lower;
      if ((glyph != " " && glyph != "\u2580") || shown_upper != upper || shown_lower != lower)
        return ::testing::AssertionFailure()
               << "pixel column " << c << ", rows " << 2 * r << " and " << 2 * r + 1 << ": shows "
               << shown_upper << "/" << shown_lower << " (" << glyph << "), the piece has " << upper
               << "/" << lower << "\n"
               << screen.dump();
    }
  return ::testing::AssertionSuccess();
}

// Rows 1 to 24, columns 1 to 80: the dialogue's own screen (row 25 holds the captions).
std::string screen_part(const EmulatedScreen& screen) {
  std::string out;
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 80; ++column)
      out += screen.cell_text(row, column) +
             std::to_string(machine(screen.colour_at(row, column))) +
             std::to_string(machine(screen.background_at(row, column)));
    out += '\n';
  }
  return out;
}

TEST(TerminalMagnifiedView, StandsBesideTheScreenWhereThereIsRoom) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "built without libvterm";
  TempDir dir;
  write_fixture_libraries(dir.path());
  const GraphicsPlane piece = fixture_preview(1, 0, false);

  PtyScreen narrow(dir.path(), KRSXMAK_PATH, {"--graphics=blocks"});
  ASSERT_TRUE(course_maker_at_first_candidate(narrow));
  PtyScreen::Options wide_terminal;
  wide_terminal.rows = 60;
  wide_terminal.columns = 200;
  TempDir wide_dir;
  write_fixture_libraries(wide_dir.path());
  PtyScreen wide(wide_dir.path(), KRSXMAK_PATH, {"--graphics=blocks"}, wide_terminal);
  ASSERT_TRUE(course_maker_at_first_candidate(wide));

  // Its title names the piece; the caption below it gives the scale.
  EXPECT_TRUE(wide.row_text(1).ends_with("  Piece M01-0")) << wide.dump();
  EXPECT_TRUE(wide.row_text(2).ends_with("  1 cell = 1x2 tiles")) << wide.dump();
  EXPECT_TRUE(shows_piece_exactly(wide.screen(), 3, 83, piece));
  // The 80x25 screen is the same with the view beside it and without.
  EXPECT_EQ(screen_part(wide.screen()), screen_part(narrow.screen()));
  // Nothing of the view at 80x25.
  EXPECT_FALSE(narrow.screen().contains("1 cell"));
}

TEST(TerminalMagnifiedView, TabShowsItOverTheScreenUntilTheNextKey) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "built without libvterm";
  TempDir dir;
  write_fixture_libraries(dir.path());
  PtyScreen screen(dir.path(), KRSXMAK_PATH, {"--graphics=blocks"});
  ASSERT_TRUE(course_maker_at_first_candidate(screen));
  screen.settle();
  const std::string before = screen_part(screen.screen());

  screen.send("\t");
  ASSERT_TRUE(screen.wait_for_text("The piece magnified")) << screen.dump();
  screen.settle();
  // The 25 rows of a piece of 50 from the top, the caption beside them.
  EXPECT_TRUE(shows_piece_exactly(screen.screen(), 1, 1, fixture_preview(1, 0, false), 25));
  EXPECT_TRUE(screen.row_text(1).ends_with("  Piece M01-0")) << screen.dump();
  EXPECT_TRUE(screen.row_text(2).ends_with("  The piece magnified,")) << screen.dump();

  // The next key only takes the view away: the prompt still waits, with nothing typed.
  screen.send("x");
  ASSERT_TRUE(screen.wait_for_prompt("SELECT ? ")) << screen.dump();
  screen.settle();
  EXPECT_EQ(screen_part(screen.screen()), before);
  // Tab again and back, then the answer: the dialogue takes Y alone.
  screen.send("\t");
  ASSERT_TRUE(screen.wait_for_text("The piece magnified")) << screen.dump();
  screen.send("\r");
  ASSERT_TRUE(screen.wait_for_prompt("SELECT ? ")) << screen.dump();
  screen.type_line("Y");
  ASSERT_TRUE(screen.wait_for_text("M_LIB M01-1")) << screen.dump();
}

TEST(TerminalMagnifiedView, KeysTypedWhileTheTerminalIsTooSmallAreDroppedWithABeep) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "built without libvterm";
  TempDir dir;
  write_fixture_libraries(dir.path());
  PtyScreen screen(dir.path(), KRSXMAK_PATH, {"--graphics=blocks"});
  ASSERT_TRUE(screen.wait_for_prompt("(8〜80)? ")) << screen.dump();
  screen.resize(20, 60);
  ASSERT_TRUE(screen.wait_for_text("this program needs 80x24")) << screen.dump();
  const std::size_t beeps_before = std::count(screen.output().begin(), screen.output().end(), '\a');
  screen.send("16\r");
  auto beeps = [&] {
    return std::count(screen.output().begin(), screen.output().end(), '\a') - beeps_before;
  };
  for (int tries = 0; tries < 100 && beeps() < 3; ++tries) screen.settle(50ms, 1s);
  EXPECT_EQ(beeps(), 3);
  screen.resize(25, 80);
  // The prompt still waits for its answer, and takes the one typed now.
  ASSERT_TRUE(screen.wait_for_prompt("(8〜80)? ")) << screen.dump();
  screen.type_line("8");
  ASSERT_TRUE(screen.wait_for_prompt("QUIT= Q? ")) << screen.dump();

  // Ctrl-C still interrupts behind the notice.
  screen.resize(20, 60);
  ASSERT_TRUE(screen.wait_for_text("this program needs 80x24")) << screen.dump();
  screen.send("\x03");
  ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
  EXPECT_EQ(screen.exit_status(), 130);
}

}  // namespace
}  // namespace krsx::test
