#include "console/signals.h"

#include <signal.h>

#include <cstring>

#include "console/program_end.h"

namespace krsx {
namespace {

volatile sig_atomic_t pending_signal = 0;

void note_signal(int number) { pending_signal = number; }

const char* signal_reason(int number) {
  switch (number) {
    case SIGINT: return "interrupted";
    case SIGTERM: return "terminated";
    case SIGHUP: return "the terminal went away";
    default: return "stopped by a signal";
  }
}

}  // namespace

void install_signal_handlers() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR and the run unwinds
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed output pipe shows up as a write error instead
  signal(SIGXFSZ, SIG_IGN);  // a file-size limit shows up as a write error naming the file
}

bool signal_pending() { return pending_signal != 0; }

void note_interrupt() { pending_signal = SIGINT; }

void throw_if_signalled() {
  int number = pending_signal;
  if (number == 0) return;
  pending_signal = 0;
  throw ProgramEnd{number == SIGINT ? kStatusInterrupt : 128 + number, signal_reason(number)};
}

}  // namespace krsx
