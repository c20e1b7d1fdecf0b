// The console's terminal front end as a person meets it: a small dialogue runs in this test
// binary itself, started again inside a pseudo-terminal, and the screen is read back.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "program/program_main.h"
#include "console/sjis.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace krsx {
namespace {

using test::PtyScreen;

constexpr const char* kChildVariable = "KRSX_FRONT_END_CHILD";

// The dialogue of the child: a coloured greeting and a preview strip, a question, the answer
// shown back, and a closing message after a key.
void dialogue(Console& console) {
  console.clear_screen();
  console.set_colour(6);
  console.locate(1, 1);
  console.print(sjis("ﾗｲﾌﾞﾗﾘｨ コース〜"));
  for (int y = 20; y < 70; ++y)
    for (int x = 112; x < 137; ++x) console.plot(static_cast<float>(x), static_cast<float>(y), 2);
  console.set_colour(7);
  console.locate(10, 1);
  std::string answer = console.read_text(sjis("名前"));
  console.locate(12, 1);
  console.set_colour(4);
  console.print(sjis("答え:") + answer);
  console.wait_key(KeyWait::before_end);
  console.locate(22, 1);
  console.set_colour(7);
  console.print(sjis("    終了しました。"));
}

TEST(FrontEndChild, RunsTheDialogue) {
  if (!std::getenv(kChildVariable)) GTEST_SKIP() << "only run inside the pseudo-terminal";
  static char name[] = "front_end_child";
  char* argv[] = {name, nullptr};
  int status = run_program(1, argv, "child", dialogue);
  std::_Exit(status);
}

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::EmulatedScreen::available()) GTEST_SKIP() << "built without libvterm";
  }
  std::unique_ptr<PtyScreen> start(int rows = 25, int columns = 80) {
    PtyScreen::Options options;
    options.rows = rows;
    options.columns = columns;
    options.environment[kChildVariable] = "1";
    return std::make_unique<PtyScreen>(
        dir_.path(), "/proc/self/exe",
        std::vector<std::string>{"--gtest_filter=FrontEndChild.RunsTheDialogue"}, options);
  }
  test::TempDir dir_;
};

TEST_F(FrontEndTest, ShowsTheScreenEditsTheLineAndLeavesTheLastScreen) {
  auto screen = start();
  ASSERT_TRUE(screen->wait_for_prompt("名前? ")) << screen->dump();
  EXPECT_EQ(screen->row_text(1), "ﾗｲﾌﾞﾗﾘｨ コース〜");
  EXPECT_EQ(screen->colour_at(1, 9), 6);
  EXPECT_EQ(screen->screen().background_at(3, 16), 2);  // the preview strip behind blank cells
  EXPECT_FALSE(screen->line_mode());
  EXPECT_EQ(screen->cursor().row, 10);
  EXPECT_EQ(screen->cursor().column, 7);

  screen->send("コーx\x7f");  // typed UTF-8, and Backspace takes the x away again
  ASSERT_TRUE(screen->wait_for_text("名前? コー")) << screen->dump();
  screen->send("ス\r");
  ASSERT_TRUE(screen->wait_for_text("答え:コース")) << screen->dump();
  EXPECT_EQ(screen->row_text(10), "名前? コース");
  EXPECT_EQ(screen->colour_at(12, 1), 4);
  screen->send(" ");
  ASSERT_TRUE(screen->wait_for_exit()) << screen->dump();
  EXPECT_EQ(screen->exit_status(), 0);
  EXPECT_EQ(screen->row_text(22), "    終了しました。");
  EXPECT_EQ(screen->row_text(1), "ﾗｲﾌﾞﾗﾘｨ コース〜");
  EXPECT_EQ(screen->cursor().row, 23);
  EXPECT_EQ(screen->cursor().column, 1);
  EXPECT_TRUE(screen->line_mode());
}

TEST_F(FrontEndTest, EveryWayOutGivesTheTerminalBack) {
  struct Case {
    const char* name;
    int signal_number;  // 0: Ctrl-C typed
    int status;
  };
  const Case cases[] = {
      {"Ctrl-C", 0, 130}, {"SIGTERM", SIGTERM, 128 + SIGTERM}, {"SIGHUP", SIGHUP, 128 + SIGHUP}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = start();
    ASSERT_TRUE(screen->wait_for_prompt("名前? ")) << screen->dump();
    if (c.signal_number == 0) {
      screen->send("ab\x03");
    } else {
      screen->kill(c.signal_number);
    }
    ASSERT_TRUE(screen->wait_for_exit()) << screen->dump();
    EXPECT_EQ(screen->exit_status(), c.status);
    EXPECT_TRUE(screen->line_mode());
    EXPECT_EQ(screen->row_text(1), "ﾗｲﾌﾞﾗﾘｨ コース〜");  // the last screen stays
    EXPECT_GE(screen->cursor().row, 11);                 // below it, the reason and the prompt
    EXPECT_TRUE(screen->screen().contains("child: ")) << screen->dump();
  }
}

TEST_F(FrontEndTest, ASmallTerminalGetsANoticeUntilItGrows) {
  auto screen = start(20, 60);
  ASSERT_TRUE(screen->wait_for_text("80x24")) << screen->dump();
  EXPECT_FALSE(screen->screen().contains("ﾗｲﾌﾞﾗﾘｨ"));
  screen->resize(25, 80);
  ASSERT_TRUE(screen->wait_for_prompt("名前? ")) << screen->dump();
  EXPECT_EQ(screen->row_text(1), "ﾗｲﾌﾞﾗﾘｨ コース〜");
  EXPECT_FALSE(screen->screen().contains("80x24"));
  screen->resize(30, 100);  // larger is fine: the screen stays at the top left
  screen->settle();
  EXPECT_EQ(screen->row_text(1), "ﾗｲﾌﾞﾗﾘｨ コース〜");
  EXPECT_EQ(screen->row_text(10), "名前?");
  screen->type_line("x");
  ASSERT_TRUE(screen->wait_for_text("答え:x")) << screen->dump();
}

}  // namespace
}  // namespace krsx
