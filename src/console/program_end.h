// How a run ends. Deep inside a procedure the dialogue may end the program; that unwinds as a
// ProgramEnd to main, so that every file is closed by its owner on the way out.
#pragma once

#include <string>

namespace krsx {

inline constexpr int kStatusDone = 0;       // every end that the dialogue offers
inline constexpr int kStatusFailure = 1;    // a file error, damaged input, input ended early
inline constexpr int kStatusInterrupt = 130;

struct ProgramEnd {
  int status = kStatusDone;
  // Shown on standard error after the terminal is restored; empty for the dialogue's own ends.
  std::string reason;
  // An abnormal end removes the unfinished output file.
  bool abnormal() const { return status != kStatusDone; }
};

[[noreturn]] void end_program(int status = kStatusDone, std::string reason = {});
[[noreturn]] void fail(std::string reason);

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
