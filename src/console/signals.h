// The signals that end a run, apart from the ProgramEnd they unwind as (program_end.h).
#pragma once

#include <csignal>

namespace krsx {

// A run whose standard output is a closed pipe ends with the status SIGPIPE gives.
inline constexpr int kStatusBrokenPipe = 128 + 13;

namespace signal_flag {
// The number of a signal that has arrived and not been thrown yet, 0 for none.
extern volatile std::sig_atomic_t pending;
[[noreturn]] void throw_pending();
}  // namespace signal_flag

// Signals that end the run (SIGINT, SIGTERM, SIGHUP) only set a flag; the console and the file
// table check it at every service and unwind from there.
void install_signal_handlers();
// For a program without a dialogue (krsxtool): those signals end it at once, as they do by
// default, except while a SignalsNoted lives (a whole file being written), when they are noted
// as above, so that the writer can remove its unfinished file first. SIGXFSZ is ignored as above;
// SIGPIPE keeps its default, since the tool's report is its output.
void install_tool_signal_handlers();
// While one lives, the signals above are only noted, also in the tool.
class SignalsNoted {
 public:
  SignalsNoted();
  ~SignalsNoted();
  SignalsNoted(const SignalsNoted&) = delete;
  SignalsNoted& operator=(const SignalsNoted&) = delete;
};
// Ends the process as the signal would have by default (status 128 + number).
[[noreturn]] void end_by_signal(int number);
// Throws the ProgramEnd of a signal that has arrived (status 128 + signal number). Every
// service calls it, so the check itself is inline.
inline void throw_if_signalled() {
  if (signal_flag::pending != 0) signal_flag::throw_pending();
}
bool signal_pending();
// A front end that takes Ctrl-C as a key while the program works (the page) notes it as the
// signal would, so that the run unwinds at the next service.
void note_interrupt();

}  // namespace krsx
