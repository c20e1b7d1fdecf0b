/*
 * Runs a dialogue on a console over the current folder, then settles its files, closes the display
 * and reports the end, in that order.
 */
#include "console/program_main.h"

#include <cstdio>
#include <exception>

#include "console/front_ends.h"
#include "console/program_end.h"

namespace krsx {

int run_program(int argc, char** argv, const char* program_name,
                const std::function<void(Console&)>& dialogue) {
  (void)argc;
  (void)argv;
  // Comes first so that SIGINT, SIGTERM and SIGHUP are only noted while the display is in use, not
  // fatal before it is closed.
  install_signal_handlers();
  FrontEnd front_end = make_front_end(0, 1);
  FileTable files(".");
  SystemClock clock;
  SystemRandom random;
  Console console(Machine{*front_end.display, *front_end.keyboard, clock, random, files});

  // Left untouched when the dialogue simply returns: status 0, no reason.
  ProgramEnd end;
  try {
    dialogue(console);
  } catch (const ProgramEnd& thrown) {
    end = thrown;
  } catch (const std::exception& error) {
    end = ProgramEnd{kStatusFailure, error.what()};
  }
  if (end.abnormal()) {
    files.abandon_unfinished();
  } else {
    files.close_all();
  }
  try {
    // Anything thrown here is dropped, so status and reason stand.
    front_end.display->close(console.text(), console.graphics());
  } catch (...) {
  }
  if (!end.reason.empty()) std::fprintf(stderr, "%s: %s\n", program_name, end.reason.c_str());
  return end.status;
}

}  // namespace krsx
