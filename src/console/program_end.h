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
// Ends the process as the signal would have by default (status 128 + number, core or not).
[[noreturn]] void end_by_signal(int number);
// Throws the ProgramEnd of a signal that has arrived (status 128 + signal number).
void throw_if_signalled();
bool signal_pending();

}  // namespace krsx
