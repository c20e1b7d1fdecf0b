// Terminal screens for end-to-end tests.
//
// EmulatedScreen is a terminal emulator (libvterm) fed with bytes; it answers what a person
// would see: the text of a row, the colour of a cell, the cursor.
//
// PtyScreen runs a built program inside a pseudo-terminal (80x25 unless told otherwise) in a
// given folder, with TERM=xterm-256color and LANG=C.UTF-8, and shows its output on an
// EmulatedScreen. Typical use:
//
//   if (!krsx::test::EmulatedScreen::available()) GTEST_SKIP() << "no libvterm";
//   krsx::test::PtyScreen screen(dir.path(), KRSXLIB_PATH);
//   ASSERT_TRUE(screen.wait_for_prompt("? ")) << screen.dump();
//   screen.type_line("3");                 // the keys, then Enter
//   ASSERT_TRUE(screen.wait_for_exit()) << screen.dump();
//   EXPECT_EQ(screen.exit_status(), 0);
//   EXPECT_EQ(screen.row_text(1), "...");
//
// Keys are bytes as a terminal sends them: UTF-8 text, "\r" for Enter, "\x7f" for Backspace,
// "\x1b[B" for the down arrow, "\x03" for Ctrl-C. Wait for a prompt before typing
// (wait_for_prompt): until the program has put the terminal in raw mode the pseudo-terminal
// itself would echo the keys, and a program that drains waiting keys before it asks throws away
// what came too early.
//
// Rows and columns are 1-based. Colours are the machine's 0 to 7 (0 black, 1 blue, 2 green,
// 3 cyan, 4 red, 5 magenta, 6 yellow, 7 white) mapped back from the ANSI palette; -1 is the
// terminal's default colour (nothing set).
//
// Without libvterm (KRSX_HAVE_VTERM undefined) available() is false and the screen reads as
// blank; the program can still be run, sent keys and waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace krsx::test {

using namespace std::chrono_literals;

struct ScreenCursor {
  int row = 1;
  int column = 1;
  bool visible = true;
};

class EmulatedScreen {
 public:
  // False when the build has no libvterm; tests that read the screen should skip then.
  static bool available();

  EmulatedScreen(int rows = 25, int columns = 80);
  ~EmulatedScreen();
  EmulatedScreen(const EmulatedScreen&) = delete;
  EmulatedScreen& operator=(const EmulatedScreen&) = delete;

  // Output of a program, as a terminal receives it.
  void feed(std::string_view bytes);
  // What the emulator answers to queries in the output (e.g. a cursor position report), taken
  // once; PtyScreen passes it back to the program.
  std::string take_replies();
  void resize(int rows, int columns);

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  // The row in UTF-8, each character once (a wide character's second cell adds nothing), empty
  // cells as blanks, trailing blanks removed.
  std::string row_text(int row) const;
  // All rows joined with '\n', for failure messages.
  std::string dump() const;
  // The character of one cell in UTF-8: "" for the second cell of a wide character, " " for an
  // empty cell.
  std::string cell_text(int row, int column) const;
  // 2 for the first cell of a wide character, else 1.
  int cell_width(int row, int column) const;
  int colour_at(int row, int column) const;      // foreground
  int background_at(int row, int column) const;  // background
  ScreenCursor cursor() const;
  // True when the text appears within some row, as row_text shows it but with the row's
  // trailing blanks kept (so "? " is found after a prompt).
  bool contains(std::string_view utf8) const;
  // The cursor's row from column 1 up to the cursor, in UTF-8.
  std::string text_before_cursor() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int rows_;
  int columns_;
};

class PtyScreen {
 public:
  struct Options {
    int rows = 25;
    int columns = 80;
    // Added to (or replacing entries of) the environment the program inherits.
    std::map<std::string, std::string> environment;
  };

  // Starts the program; a program that cannot be started exits with status 127.
  PtyScreen(const std::filesystem::path& directory, const std::string& program,
            const std::vector<std::string>& args = {});
  PtyScreen(const std::filesystem::path& directory, const std::string& program,
            const std::vector<std::string>& args, const Options& options);
  // Ends a program still running and everything it started (end_process_tree), and reaps it.
  ~PtyScreen();
  PtyScreen(const PtyScreen&) = delete;
  PtyScreen& operator=(const PtyScreen&) = delete;

  // Bytes to the program, as typed.
  void send(std::string_view bytes);
  // The UTF-8 text followed by Enter ("\r").
  void type_line(std::string_view utf8);

  // Takes output until the text appears on the screen (see EmulatedScreen::contains), the
  // program exits, or the timeout passes. True when the text is shown.
  bool wait_for_text(std::string_view utf8, std::chrono::milliseconds timeout = 10s);
  // Takes output until the cursor stands right behind the prompt with nothing typed after it:
  // the program is then at its read. A prompt that stays on screen from an earlier question
  // (the answer still after it) or that is about to be wiped does not count.
  bool wait_for_prompt(std::string_view utf8, std::chrono::milliseconds timeout = 10s);
  // Takes output until the program has exited and its last output is shown.
  bool wait_for_exit(std::chrono::milliseconds timeout = 10s);
  // Takes output until none arrives for `quiet` (or `timeout` passes); for checking that
  // something does NOT appear, or that the screen has settled.
  void settle(std::chrono::milliseconds quiet = 200ms, std::chrono::milliseconds timeout = 10s);

  // Changes the pseudo-terminal's size (the program gets SIGWINCH) and the emulator's.
  void resize(int rows, int columns);
  // Sends a signal to the program (e.g. SIGTERM, SIGHUP).
  void kill(int signal_number);

  // True when the terminal is in ordinary line mode (canonical input with echo), as a program
  // must leave it however it ends.
  bool line_mode() const;

  bool exited() const { return exited_; }
  // Exit status, or 128 + signal number when killed by a signal; -1 while running.
  int exit_status() const { return status_; }
  pid_t pid() const { return pid_; }

  const EmulatedScreen& screen() const { return *screen_; }
  std::string row_text(int row) const { return screen_->row_text(row); }
  int colour_at(int row, int column) const { return screen_->colour_at(row, column); }
  ScreenCursor cursor() const { return screen_->cursor(); }
  std::string dump() const { return screen_->dump(); }
  // Every byte the program has written to the terminal so far.
  const std::string& output() const { return output_; }

 private:
  void start(const std::filesystem::path& directory, const std::string& program,
             const std::vector<std::string>& args, const Options& options);
  // Takes output until shown() holds, the program exits, or the timeout passes.
  bool wait_until(const std::function<bool()>& shown, std::chrono::milliseconds timeout);
  // Reads what is there within `timeout`; false when nothing came.
  bool pump(std::chrono::milliseconds timeout);
  void check_exit();

  std::unique_ptr<EmulatedScreen> screen_;
  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  bool output_closed_ = false;
  int status_ = -1;
  std::string output_;
};

}  // namespace krsx::test
