// The signals that end a run, apart from the ProgramEnd they unwind as (program_end.h).
#pragma once

namespace krsx {

// Signals that end the run (SIGINT, SIGTERM, SIGHUP) only set a flag; the console and the file
// table check it at every service and unwind from there.
void install_signal_handlers();
// Throws the ProgramEnd of a signal that has arrived (status 128 + signal number).
void throw_if_signalled();
bool signal_pending();
// A front end that takes Ctrl-C as a key while the program works (the page) notes it as the
// signal would, so that the run unwinds at the next service.
void note_interrupt();

}  // namespace krsx
