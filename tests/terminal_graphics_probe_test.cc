// The terminal pixel protocols on a terminal that knows neither (libvterm): the probe must come
// back as blocks with nothing left on the screen, although this terminal prints an unknown APC
// as text; and sixel output, which such terminals parse and drop, must not show as text either.
// (Kitty output would show, which is why it is only sent to a terminal that answered the query.)
#include <gtest/gtest.h>

#include "console/graphics_probe.h"
#include "console/screen_renderer.h"
#include "console/sixel_graphics.h"
#include "support/pty_screen.h"

namespace krsx::test {
namespace {

bool blank(const EmulatedScreen& screen) {
  for (int row = 1; row <= screen.rows(); ++row)
    if (!screen.row_text(row).empty()) return false;
  return true;
}

TEST(TerminalGraphicsProbeTest, PlainTerminalAnswersOnlyDa1AndShowsNothing) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  EmulatedScreen screen;
  screen.feed(graphics_probe_query());
  ProbeReplies replies = parse_probe_replies(screen.take_replies());
  EXPECT_TRUE(replies.complete);
  EXPECT_FALSE(replies.kitty);
  EXPECT_EQ(replies.other, "");
  EXPECT_EQ(choose_graphics(GraphicsChoice::automatic, replies), GraphicsChoice::blocks);
  EXPECT_TRUE(blank(screen)) << screen.dump();
  EXPECT_EQ(screen.cursor().row, 1);
  EXPECT_EQ(screen.cursor().column, 1);
}

TEST(TerminalGraphicsProbeTest, SixelOutputLeavesNoTextBehind) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  GraphicsPlane graphics;
  for (int y = 20; y < 70; ++y)
    for (int x = 112; x < 137; ++x) graphics.plot(x, y, 1 + (x + y) % 7);
  TextPlane text;
  Image screen_image = ScreenRenderer(BitmapFont()).render(text, graphics);
  SixelPlane sixel;
  std::string bytes = sixel.update(screen_image, graphics_image(graphics), CellSize{}).bytes;
  ASSERT_FALSE(bytes.empty());
  EmulatedScreen screen;
  screen.feed(bytes);
  EXPECT_TRUE(blank(screen)) << screen.dump();
}

}  // namespace
}  // namespace krsx::test
