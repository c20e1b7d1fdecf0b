#include "console/signals.h"

#include <signal.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "console/program_end.h"

namespace krsx {

volatile std::sig_atomic_t signal_flag::pending = 0;

namespace {

// Above 0 while signals are only noted: always in the programs, during whole-file writes in the
// tool.
volatile std::sig_atomic_t noting = 1;

void note_signal(int number) {
  if (noting == 0) {
    signal(number, SIG_DFL);
    raise(number);
    return;
  }
  signal_flag::pending = number;
}

void handle_ending_signals() {
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = note_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR and the run unwinds
  for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
}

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
  noting = 1;
  handle_ending_signals();
  signal(SIGPIPE, SIG_IGN);  // a closed output pipe shows up as a write error instead
  signal(SIGXFSZ, SIG_IGN);  // a file-size limit shows up as a write error naming the file
}

void install_tool_signal_handlers() {
  noting = 0;
  handle_ending_signals();
  signal(SIGXFSZ, SIG_IGN);
}

SignalsNoted::SignalsNoted() { noting = noting + 1; }

SignalsNoted::~SignalsNoted() {
  noting = noting - 1;
  if (noting == 0 && signal_flag::pending != 0) end_by_signal(signal_flag::pending);
}

void end_by_signal(int number) {
  std::fflush(nullptr);
  signal(number, SIG_DFL);
  sigset_t unblocked;
  sigemptyset(&unblocked);
  sigaddset(&unblocked, number);
  sigprocmask(SIG_UNBLOCK, &unblocked, nullptr);
  raise(number);
  _exit(128 + number);
}

bool signal_pending() { return signal_flag::pending != 0; }

void note_interrupt() { signal_flag::pending = SIGINT; }

void signal_flag::throw_pending() {
  int number = pending;
  pending = 0;
  throw ProgramEnd{number == SIGINT ? kStatusInterrupt : 128 + number, signal_reason(number)};
}

}  // namespace krsx
