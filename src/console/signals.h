// The signals that end a run, apart from the ProgramEnd they unwind as (program_end.h).
#pragma once

#include <csignal>

namespace krsx {

namespace signal_flag {
// The number of a signal that has arrived and not been thrown yet, 0 for none.
extern volatile std::sig_atomic_t pending;
[[noreturn]] void throw_pending();
}  // namespace signal_flag

// Signals that end the run (SIGINT, SIGTERM, SIGHUP) only set a flag; the console and the file
// table check it at every service and unwind from there.
void install_signal_handlers();
// Throws the ProgramEnd of a signal that has arrived (status 128 + signal number). Every
// service calls it, so the check itself is inline.
inline void throw_if_signalled() {
  if (signal_flag::pending != 0) signal_flag::throw_pending();
}
bool signal_pending();

}  // namespace krsx
