// The terminal pixel protocols on a terminal that knows neither (libvterm): the probe must come
// back as blocks with nothing left on the screen, although this terminal prints an unknown APC
// as text; and sixel output, which such terminals parse and drop, must not show as text either.
// (Kitty output would show, which is why it is only sent to a terminal that answered the query.)
// The course maker itself probes such a terminal at start and falls back to blocks.
#include <gtest/gtest.h>

#include "testing/fixture_libraries.h"
#include "testing/process.h"

#include "terminal/graphics_probe.h"
#include "render/screen_renderer.h"
#include "terminal/pixels/sixel_graphics.h"
#include "testing/pty_screen.h"

namespace krsx::test {
namespace {

bool blank(const EmulatedScreen& screen) {
  for (int row = 1; row <= screen.rows(); ++row)
    if (!screen.row_text(row).empty()) return false;
  return true;
}

TEST(TerminalGraphicsProbeTest, PlainTerminalAnswersOnlyDa1AndShowsNothing) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  for (int columns : {80, 20}) {  // the printed query would wrap on the narrow one
    SCOPED_TRACE(columns);
    EmulatedScreen screen(25, columns);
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

struct StartCase {
  std::vector<std::string> args;
  bool probes;
};

TEST(TerminalGraphicsProbeTest, TheCourseMakerFallsBackToBlocksAndLeavesNoTraceOfTheProbe) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  const StartCase cases[] = {
      {{}, true}, {{"--graphics=auto"}, true}, {{"--graphics=blocks"}, false}};
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no options" : c.args[0]);
    TempDir dir;
    write_fixture_libraries(dir.path());
    PtyScreen screen(dir.path(), KRSXMAK_PATH, c.args);
    ASSERT_TRUE(screen.wait_for_prompt("(8〜80)? ")) << screen.dump();
    EXPECT_EQ(screen.output().rfind(graphics_probe_query(), 0) == 0, c.probes);
    screen.type_line("8");
    ASSERT_TRUE(screen.wait_for_prompt("QUIT= Q? ")) << screen.dump();
    screen.type_line("Y");
    ASSERT_TRUE(screen.wait_for_prompt("SELECT ? ")) << screen.dump();
    screen.settle();
    EXPECT_EQ(screen.screen().cursor().row, 14);
    EXPECT_EQ(screen.row_text(1).rfind(" COURSE MAKER KRSXMAK.EXE V1.10 for KRSX ", 0), 0u)
        << screen.dump();
    for (const char* trace : {"Gi=", "AAAA", "a=q", "16t"})
      EXPECT_FALSE(screen.screen().contains(trace)) << trace << "\n" << screen.dump();
    // The preview came as blocks, and no image was sent.
    std::string after = screen.output().substr(c.probes ? graphics_probe_query().size() : 0);
    EXPECT_EQ(after.find("\x1b_G"), std::string::npos);
    EXPECT_EQ(after.find("\x1bP"), std::string::npos);
    int blocks = 0;
    for (int row = 2; row <= 5; ++row)
      for (int column = 15; column <= 18; ++column)
        blocks += screen.screen().cell_text(row, column) != " " ||
                  screen.screen().background_at(row, column) > 0;
    EXPECT_GT(blocks, 8) << screen.dump();
  }
}

}  // namespace
}  // namespace krsx::test

namespace krsx::test {
namespace {

// Inside tmux or screen the course maker asks for the cell size and the device attributes only:
// a multiplexer shows no kitty images, and tmux would show the kitty query in its status line
// as the pane's title.
TEST(TerminalGraphicsProbeTest, InsideAMultiplexerTheKittyQueryIsNotSent) {
  if (!EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
  for (const char* term : {"tmux-256color", "screen.xterm-256color", "xterm-256color"}) {
    SCOPED_TRACE(term);
    TempDir dir;
    write_fixture_libraries(dir.path());
    PtyScreen::Options options;
    options.environment["TERM"] = term;
    PtyScreen screen(dir.path(), KRSXMAK_PATH, {}, options);
    ASSERT_TRUE(screen.wait_for_prompt("(8〜80)? ")) << screen.dump();
    const bool multiplexer = std::string(term) != "xterm-256color";
    EXPECT_EQ(screen.output().rfind(graphics_probe_query(!multiplexer), 0), 0u);
    EXPECT_EQ(screen.output().find("\x1b_G") == std::string::npos, multiplexer);
  }
}

}  // namespace
}  // namespace krsx::test
