// Running a program's dialogue to its end, and the rules every run ends by, wherever it runs:
// in main(), in a test rig, in a fuzz target.
//
// - The dialogue ends by a ProgramEnd (its own ends, a failure, a signal). Any other exception
//   ends the run as a failure with the exception's text, unless the caller asks for it to be
//   passed on (a fuzz target, so that it is reported with its stack). A dialogue that returns
//   has ended as done.
// - On a dialogue's own end the buffered writes are sent on and the files closed; when that
//   fails, the run has failed after all.
// - On an abnormal end the unfinished output file is abandoned: its buffered writes are dropped
//   and it is removed, because the other program or the game would take a partial file for a
//   sound one.
// - Last the display is closed, which gives the terminal back; nothing it throws changes the end.
// The reason is returned, not printed: main() prints it once the terminal is restored.
#pragma once

#include <functional>

#include "console/console.h"
#include "console/program_end.h"

namespace krsx {

using Dialogue = std::function<void(Console&)>;

struct EndRules {
  // Exceptions other than a ProgramEnd leave run_dialogue as they are (a fuzz target's findings).
  bool pass_on_other_exceptions = false;
  // After an abnormal end the unfinished file is closed with its writes but stays, still marked
  // unfinished, under the name it was to take: for unit tests that look at what the dialogue had
  // written when it ended.
  bool keep_unfinished_file = false;
};

// The console's machine parts (display, files) are the ones the end rules apply to.
ProgramEnd run_dialogue(Console& console, const Dialogue& dialogue, EndRules rules = {});
// The same on a console of its own made of the machine's parts.
ProgramEnd run_dialogue(Machine machine, const Dialogue& dialogue, EndRules rules = {});

}  // namespace krsx
