// Real terminal emulators for end-to-end tests: a private X server (Xvfb, its display number
// chosen by the server itself through -displayfd) and a terminal program on it (xterm, mlterm,
// kitty) running a command in a folder. Keys are typed with xdotool into the terminal's window;
// what the terminal shows is read in two ways: its window as a screenshot (ImageMagick's
// import), and what the program sent, which script(1) between the terminal and the program
// copies to a log and which is fed to a terminal model (EmulatedScreen) to wait for a screen
// state. Nothing is timed: every wait is for a state, with a generous limit, so that a
// loaded machine only makes a test slower.
//
//   XServer server;                          // skips the test when Xvfb is missing (reason())
//   XTerminal xterm(server, XTerminal::xterm({"-ti", "vt340"}), dir, {KRSXMAK_PATH});
//   ASSERT_TRUE(xterm.wait_for_prompt("(8〜80)? "));
//   xterm.type_line("16");
//   Image shot = xterm.settled_screenshot();
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/image.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace krsx::test {

// The name of the first of programs that is not on PATH; empty when all are.
std::string missing_program(const std::vector<std::string>& programs);

class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  // Empty when the server runs; else why not.
  const std::string& reason() const { return reason_; }
  // ":n"
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
  std::string reason_;
};

class XTerminal {
 public:
  struct Kind {
    std::string name;               // for messages
    std::string program;            // xterm, mlterm, kitty
    std::vector<std::string> args;  // before the command
    // The option that takes the command: its words follow it.
    std::string command_option = "-e";
  };
  // xterm of 80x25 cells, no scroll bar and no border, DejaVu Sans Mono; window operations
  // allowed, so that it tells its cell size (CSI 16 t).
  static Kind xterm(std::vector<std::string> extra = {});
  static Kind mlterm();
  static Kind kitty();

  // Starts the terminal running command in folder (LANG=C.UTF-8); the command's output is
  // copied to a log through script(1), which the terminal cannot tell from the program.
  XTerminal(const XServer& server, const Kind& kind, const std::filesystem::path& folder,
            const std::vector<std::string>& command);
  ~XTerminal();
  XTerminal(const XTerminal&) = delete;
  XTerminal& operator=(const XTerminal&) = delete;

  // False (with the terminal's own messages in problems()) when its window did not come.
  bool started() const { return window_ != 0; }
  const std::string& problems() const { return problems_; }

  // Takes the program's output so far into the model; true once utf8 shows there with the
  // cursor right behind it (see PtyScreen::wait_for_prompt).
  bool wait_for_prompt(std::string_view utf8,
                       std::chrono::seconds timeout = std::chrono::seconds(60));
  bool wait_for_text(std::string_view utf8,
                     std::chrono::seconds timeout = std::chrono::seconds(60));
  // Takes the program's output into the model until shown() holds; false after the timeout.
  bool wait_until(const std::function<bool()>& shown, std::chrono::seconds timeout);
  const EmulatedScreen& model() const { return *model_; }
  // Everything the program sent so far.
  std::string output() const;

  // xdotool: the text as typed, then Return; a key by its X name (Tab, Return).
  void type_line(const std::string& text);
  void type(const std::string& text);
  void key(const std::string& name);

  // The window as it is now; an empty image when it cannot be taken.
  Image screenshot() const;
  // Screenshots until one shows what ready() looks for and the next is the same (the terminal
  // has drawn everything it got: some draw images a while after they arrive).
  Image settled_screenshot(const std::function<bool(const Image&)>& ready = {},
                           std::chrono::seconds timeout = std::chrono::seconds(60)) const;

 private:
  void take_output();
  void run_xdotool(const std::vector<std::string>& args) const;

  const XServer& server_;
  TempDir scratch_;
  pid_t pid_ = -1;
  unsigned long window_ = 0;
  std::string problems_;
  std::unique_ptr<EmulatedScreen> model_;
  std::size_t fed_ = 0;
};

}  // namespace krsx::test
