#include "console/run_dialogue.h"

#include <exception>

namespace krsx {
namespace {

ProgramEnd run_to_its_end(Console& console, const Dialogue& dialogue, const EndRules& rules) {
  if (rules.pass_on_other_exceptions) {
    try {
      dialogue(console);
    } catch (const ProgramEnd& end) {
      return end;
    }
    return ProgramEnd{};
  }
  try {
    dialogue(console);
  } catch (const ProgramEnd& end) {
    return end;
  } catch (const std::exception& error) {
    return ProgramEnd{kStatusFailure, error.what()};
  }
  return ProgramEnd{};
}

// Closes the files; a failure to send the last writes on is the end of the run if it had none.
void close_files(FileTable& files, ProgramEnd& end) {
  try {
    files.close_all();
  } catch (const ProgramEnd& failed) {
    if (!end.abnormal()) end = failed;
  }
}

}  // namespace

ProgramEnd run_dialogue(Console& console, const Dialogue& dialogue, EndRules rules) {
  ProgramEnd end = run_to_its_end(console, dialogue, rules);
  FileTable& files = console.files();
  if (!end.abnormal()) close_files(files, end);  // which may fail the run after all
  if (end.abnormal() && rules.keep_unfinished_file) {
    try {
      files.keep_unfinished_as_written();
    } catch (const ProgramEnd&) {}
  } else if (end.abnormal()) {
    files.abandon_unfinished();
  }
  try {
    console.display().close(console.text(), console.graphics());
  } catch (const ProgramEnd& failed) {
    // The last of a transcript that could not be written: the run did not end as it seemed to.
    if (!end.abnormal()) end = failed;
  } catch (...) {}
  return end;
}

ProgramEnd run_dialogue(Machine machine, const Dialogue& dialogue, EndRules rules) {
  Console console(machine);
  return run_dialogue(console, dialogue, rules);
}

}  // namespace krsx
