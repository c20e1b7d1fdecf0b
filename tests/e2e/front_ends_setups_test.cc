// The course maker in the set-ups users have: a terminal with the output in a log, answers piped
// into a terminal display, terminals that cannot place the cursor, the transcript asked for on a
// terminal. Each run is a real KRSXMAK in a pseudo-terminal (started through the shell where a
// stream is redirected), read back through libvterm, in a folder with the fixture libraries.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "testing/fixture_libraries.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace krsx::test {
namespace {

constexpr const char* kCountPrompt = "(8〜80)? ";
constexpr const char* kCreatePrompt = "QUIT= Q? ";

class FrontEndsSetupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!EmulatedScreen::available()) GTEST_SKIP() << "built without libvterm";
    write_fixture_libraries(dir_.path());
  }
  // The course maker through the shell, with its streams as the command redirects them.
  std::unique_ptr<PtyScreen> shell(const std::string& command) {
    return std::make_unique<PtyScreen>(
        dir_.path(), "/bin/sh", std::vector<std::string>{"-c", "exec " + command + "", "sh"});
  }
  // Waits until the file holds the text (the program writes it while the screen shows nothing).
  bool file_holds(PtyScreen& screen, const std::string& name, const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (std::filesystem::exists(dir_ / name) &&
          read_file(dir_ / name).find(text) != std::string::npos)
        return true;
      screen.settle(std::chrono::milliseconds(20), std::chrono::milliseconds(50));
    }
    return false;
  }
  // The row on which the text begins at column 1; 0 when none.
  static int row_starting(const PtyScreen& screen, const std::string& text) {
    for (int row = 1; row <= 25; ++row)
      if (screen.row_text(row).rfind(text, 0) == 0) return row;
    return 0;
  }
  static int rows_holding(const PtyScreen& screen, const std::string& text) {
    int count = 0;
    for (int row = 1; row <= 25; ++row)
      count += screen.row_text(row).find(text) != std::string::npos;
    return count;
  }
  TempDir dir_;
};

TEST_F(FrontEndsSetupsTest, OutputInALogLeavesTheTerminalInLineMode) {
  auto screen = shell(std::string(KRSXMAK_PATH) + " > log.txt");
  ASSERT_TRUE(file_holds(*screen, "log.txt", kCountPrompt));
  EXPECT_TRUE(screen->line_mode());
  screen->send("8\r");  // the terminal itself echoes and ends the line
  ASSERT_TRUE(file_holds(*screen, "log.txt", kCreatePrompt));
  // The program may have read the answer before its echo has come through to this screen.
  ASSERT_TRUE(screen->wait_for_text("8")) << screen->dump();
  EXPECT_EQ(screen->row_text(1), "8");
  screen->send("Y\r");
  ASSERT_TRUE(file_holds(*screen, "log.txt", "SELECT ? "));
  EXPECT_TRUE(screen->line_mode());
  screen->send("N\x03");  // an unfinished answer, then Ctrl-C
  ASSERT_TRUE(screen->wait_for_exit()) << screen->dump();
  EXPECT_EQ(screen->exit_status(), 130);
  EXPECT_TRUE(screen->line_mode());
  // The message starts at column 1 of its own row, below the echoed answer and ^C.
  int message = row_starting(*screen, "KRSXMAK: interrupted");
  EXPECT_EQ(message, 4) << screen->dump();
  EXPECT_EQ(screen->row_text(3).substr(screen->row_text(3).size() - 2), "^C") << screen->dump();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "KRSX.MAK"));
  std::string log = read_file(dir_ / "log.txt");
  EXPECT_NE(log.find(std::string(kCountPrompt) + "8\n"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string(kCreatePrompt) + "Y\n"), std::string::npos) << log;
  EXPECT_EQ(log.find('\x1b'), std::string::npos);
}

TEST_F(FrontEndsSetupsTest, AKeyWaitWithTheOutputInALogTakesALine) {
  // Without the header file the course maker waits for a key before it ends.
  std::filesystem::remove(dir_ / "KRSXLIB.HED");
  auto screen = shell(std::string(KRSXMAK_PATH) + " | cat > log.txt");
  ASSERT_TRUE(file_holds(*screen, "log.txt", kCountPrompt));
  screen->send("8\r");
  ASSERT_TRUE(file_holds(*screen, "log.txt", kCreatePrompt));
  screen->send("Y\r");
  ASSERT_TRUE(file_holds(*screen, "log.txt", "何かキーを押して下さい"));
  EXPECT_TRUE(screen->line_mode());
  screen->send("x");
  screen->settle();
  EXPECT_FALSE(screen->exited());  // a key alone is still being edited by the terminal
  screen->send("\r");
  ASSERT_TRUE(screen->wait_for_exit()) << screen->dump();
  EXPECT_EQ(screen->exit_status(), 0);
  EXPECT_TRUE(screen->line_mode());
}

TEST_F(FrontEndsSetupsTest, AMissingHeaderFileIsExplainedAfterTheDialogue) {
  std::filesystem::remove(dir_ / "KRSXLIB.HED");
  PtyScreen screen(dir_.path(), KRSXMAK_PATH);
  ASSERT_TRUE(screen.wait_for_prompt(kCountPrompt)) << screen.dump();
  screen.type_line("8");
  ASSERT_TRUE(screen.wait_for_prompt(kCreatePrompt)) << screen.dump();
  screen.type_line("Y");
  ASSERT_TRUE(screen.wait_for_text("何かキーを押して下さい")) << screen.dump();
  const std::string hint =
      "KRSXMAK: no KRSXLIB.HED here: run KRSXLIB first to make the library files";
  EXPECT_FALSE(screen.screen().contains(hint));
  screen.send(" ");
  ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
  EXPECT_EQ(screen.exit_status(), 0);
  // Below the last screen, at column 1, once the terminal is given back.
  int row = row_starting(screen, hint);
  EXPECT_GT(row, row_starting(screen, " KRSXLIB.HED") + 1) << screen.dump();
  EXPECT_GT(screen.output().rfind(hint), screen.output().rfind("\x1b[?25h"));
}

TEST_F(FrontEndsSetupsTest, PipedAnswersGoToTheTerminalDisplay) {
  auto screen = shell("printf '8\\nQ\\n' | " + std::string(KRSXMAK_PATH));
  ASSERT_TRUE(screen->wait_for_exit()) << screen->dump();
  EXPECT_EQ(screen->exit_status(), 0);
  EXPECT_TRUE(screen->line_mode());
  // The screen with its rows, as the terminal display draws it; each answer once, after its
  // prompt.
  EXPECT_EQ(screen->row_text(1), " COURSE MAKER KRSXMAK.EXE V1.10 for KRSX  (series course maker)");
  EXPECT_EQ(rows_holding(*screen, std::string(kCountPrompt) + "8"), 1) << screen->dump();
  EXPECT_EQ(rows_holding(*screen, std::string(kCreatePrompt) + "Q"), 1) << screen->dump();
  EXPECT_NE(screen->output().find("\x1b["), std::string::npos);
}

TEST_F(FrontEndsSetupsTest, TerminalsThatCannotPlaceTheCursorGetTheTranscript) {
  struct Case {
    const char* name;
    std::string command;
  };
  const Case cases[] = {{"TERM=dumb", "env TERM=dumb " + std::string(KRSXMAK_PATH)},
                        {"TERM unset", "env -u TERM " + std::string(KRSXMAK_PATH)},
                        {"--display=plain", std::string(KRSXMAK_PATH) + " --display=plain"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = shell(c.command);
    ASSERT_TRUE(screen->wait_for_prompt(kCountPrompt)) << screen->dump();
    EXPECT_TRUE(screen->line_mode());
    screen->send("8\r");
    ASSERT_TRUE(screen->wait_for_prompt(kCreatePrompt)) << screen->dump();
    // Typed on the terminal, each answer shows once: the terminal's echo, not a second copy.
    EXPECT_EQ(rows_holding(*screen, std::string(kCountPrompt) + "8"), 1) << screen->dump();
    EXPECT_EQ(row_starting(*screen, "8"), 0) << screen->dump();
    screen->send("Y\r");
    ASSERT_TRUE(screen->wait_for_prompt("SELECT ? ")) << screen->dump();
    screen->send("ab\x03");
    ASSERT_TRUE(screen->wait_for_exit()) << screen->dump();
    EXPECT_EQ(screen->exit_status(), 130);
    EXPECT_EQ(screen->output().find('\x1b'), std::string::npos);
    int message = row_starting(*screen, "KRSXMAK: interrupted");
    ASSERT_GT(message, 1) << screen->dump();
    // The terminal drops the echo of what was typed with the ^C, or shows it.
    std::string above = screen->row_text(message - 1);
    EXPECT_EQ(above.rfind("SELECT ? ", 0), 0u) << above;
    EXPECT_EQ(above.substr(above.size() - 2), "^C") << above;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "KRSX.MAK"));
  }
}

TEST(FrontEndsNoDisplay, AWindowWithoutADisplayEndsAtOnceAndSaysWhatToDo) {
  struct Case {
    const char* name;
    std::vector<std::string> environment;  // for env(1)
    const char* message;
  };
  const Case cases[] = {
      {"no display variable",
       {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY"},
       "KRSXMAK: no display: set DISPLAY, or run without --display=window\n"},
      // SDL is loaded here; its libraries' allocations that live as long as the process cannot
      // be told apart by the leak check of a sanitizer build (see make sanitize).
      {"a display that does not answer",
       {"-u", "WAYLAND_DISPLAY", "DISPLAY=:9999", "ASAN_OPTIONS=detect_leaks=0"},
       "KRSXMAK: no display could be reached: check DISPLAY, or run without --display=window\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    write_fixture_libraries(dir.path());
    std::vector<std::string> before = file_names(dir.path());
    std::vector<std::string> args = {"-u", "SDL_VIDEODRIVER", "-u", "XDG_RUNTIME_DIR"};
    args.insert(args.end(), c.environment.begin(), c.environment.end());
    args.insert(args.end(), {KRSXMAK_PATH, "--display=window"});
    RunResult result = run_in(dir.path(), "/usr/bin/env", answer_lines({"8", "Y"}), args);
    if (result.status == 2 && result.err.find("SDL2") != std::string::npos)
      GTEST_SKIP() << "built without the window display";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(file_names(dir.path()), before);
  }
}

}  // namespace
}  // namespace krsx::test
