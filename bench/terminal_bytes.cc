// Drives KRSXMAK through a whole AUTO series in a pseudo-terminal, answering each prompt when it
// is on the screen, and reports the bytes the program sent to the terminal and its CPU time.
//   terminal_bytes KRSXMAK_PATH FOLDER LIBRARY_COUNT [SEED]
// With SEED, AUTO draws from it (--seed), so that the series is the same at every run.
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "testing/pty_screen.h"

using krsx::test::PtyScreen;
using namespace std::chrono_literals;

namespace {

// The SELECT prompt of a new dialogue: row 14 holds the prompt and nothing typed yet.
bool wait_for_select(PtyScreen& screen) {
  for (int tries = 0; tries < 200; ++tries) {
    if (screen.row_text(14).rfind("SELECT ?", 0) == 0 && screen.screen().cell_text(14, 10) == " ")
      return true;
    if (screen.exited()) return false;
    screen.wait_for_text("SELECT ? ", 100ms);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: terminal_bytes KRSXMAK_PATH FOLDER LIBRARY_COUNT [SEED]\n");
    return 2;
  }
  std::vector<std::string> args;
  if (argc == 5) args = {"--seed", argv[4]};
  PtyScreen screen(argv[2], argv[1], args);
  bool ok = screen.wait_for_text(
      "(8\xE3\x80\x9C"
      "80)? ");
  if (ok) screen.type_line(argv[3]);
  ok = ok && screen.wait_for_text("QUIT= Q? ");
  if (ok) screen.type_line("Y");
  for (int course = 1; ok && course <= 8; ++course) {
    ok = screen.wait_for_text("COURSE NO " + std::to_string(course) + " ") &&
         wait_for_select(screen);
    if (ok) screen.type_line("A");
  }
  ok = ok && screen.wait_for_text(
                 "\xE7\xB5\x82\xE4\xBA\x86\xE3\x81\x97\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F", 30s);
  if (ok) screen.send("\r");
  ok = ok && screen.wait_for_exit();
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("terminal bytes %zu, cpu %.3fs, peak %ld KiB, status %d\n", screen.output().size(),
              cpu, usage.ru_maxrss, screen.exit_status());
  if (!ok) std::fprintf(stderr, "the run did not finish:\n%s\n", screen.dump().c_str());
  return ok ? 0 : 1;
}
