#include "program/program_main.h"

#include <signal.h>

#include <cstdio>

#include "base/names.h"
#include "base/version.h"
#include "console/folder_lock.h"
#include "console/leftovers.h"
#include "console/posix_file_system.h"
#include "console/program_end.h"
#include "console/signals.h"
#include "console/whole_file.h"
#include "formats/library.h"
#include "console/run_dialogue.h"
#include "terminal/terminal.h"

namespace krsx {
namespace {

constexpr std::string_view kProgramNamesBegin = "KRSX";

// Whether the plan can be written where the command line puts it: its folder is there and takes
// a new file, and nothing but a regular file has its name. Checked before the dialogue starts,
// so that a whole run is not spent on a plan that cannot be kept.
Result<void> check_plan_place(const std::string& plan_file) {
  PosixFileSystem here(".");
  Result<void> fit = check_target(here, plan_file);
  if (!fit) return Error{"--plan: '" + plan_file + "' " + fit.message()};
  return {};
}

int usage_error(const char* program_name, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", program_name, message.c_str(), program_name);
  return kStatusUsage;
}

// The dialogue in the current folder, on the chosen front end; the reason of an abnormal end goes
// to standard error once the front end has given the terminal back. With a seed, the clock and
// the random source are one seeded source, so that a run can be made again.
int run_here(FrontEnd& front_end, const char* program_name, const ProgramOptions& options,
             const FolderLock& lock, const Dialogue& dialogue) {
  FileTable files(".");
  // The programs look for their own names only (KRSX.LBn, KRSXLIB.*, KRSX.MAK) and the plan's new
  // file: a folder of many other files is listed without keeping them.
  files.look_only_at([&](std::string_view name) {
    return same_name_ignoring_case(name.substr(0, kProgramNamesBegin.size()), kProgramNamesBegin) ||
           (options.plan_file && name.starts_with(*options.plan_file));
  });
  if (!lock.held()) {
    files.add_note(lock.warning());
  } else {
    // No other run can be writing here now: what a killed run left of its files goes.
    auto ours = [&](std::string_view name) {
      return library::is_program_file_name(name, true) ||
             (options.plan_file && name == *options.plan_file);
    };
    const std::vector<std::string> candidates = files.names_holding(".part-");
    for (const std::string& note : remove_leftovers(files.system(), candidates, ours))
      files.add_note(note);
  }
  const std::optional<std::uint32_t> seed = options.seed;
  RunSources sources(seed);
  ProgramEnd end = run_dialogue(
      Machine{*front_end.display, *front_end.keyboard, sources.clock(), sources.random(), files},
      dialogue);
  std::string lead = Terminal::instance().message_lead(end.status);
  for (const std::string& note : files.notes()) {
    std::fprintf(stderr, "%s%s: %s\n", lead.c_str(), program_name, note.c_str());
    lead.clear();
  }
  if (!end.reason.empty())
    std::fprintf(stderr, "%s%s: %s\n", lead.c_str(), program_name, end.reason.c_str());
  if (end.status == kStatusBrokenPipe)
    end_by_signal(SIGPIPE);  // the unfinished file is gone by now
  return end.status;
}

}  // namespace

int run_program(int argc, char** argv, const char* program_name,
                const std::function<void(Console&)>& dialogue) {
  return run_program(argc, argv, program_name, OptionSet::common,
                     [&](Console& console, const ProgramOptions&) { dialogue(console); });
}

int run_program(int argc, char** argv, const char* program_name, OptionSet set,
                const std::function<void(Console&, const ProgramOptions&)>& dialogue) {
  Result<ProgramOptions> parsed = parse_command_line(argc, argv, set);
  if (!parsed) return usage_error(program_name, parsed.message());
  const ProgramOptions& options = *parsed;
  if (options.help) {
    std::fputs(usage_text(program_name, set).c_str(), stdout);
    return kStatusDone;
  }
  if (options.version) {
    std::printf("%s %s\n", program_name, kVersion);
    return kStatusDone;
  }
  if (terminal_refused(options.display))
    return usage_error(program_name, "--display=terminal: standard output is not a terminal");
  if (options.plan_file) {
    if (Result<void> place = check_plan_place(*options.plan_file); !place)
      return usage_error(program_name, place.message());
  }
  // One run in a folder at a time: a second one would read this run's unfinished files.
  Result<FolderLock> lock = FolderLock::take(".");
  if (!lock) {
    std::fprintf(stderr, "%s: %s\n", program_name, lock.message().c_str());
    return kStatusFailure;
  }

  install_signal_handlers();
  Result<FrontEnd> front_end = choose_front_end(options.display, options.graphics, program_name);
  if (!front_end) {
    std::fprintf(stderr, "%s: %s\n", program_name, front_end.message().c_str());
    return options.display == DisplayChoice::window && window_display_built() ? kStatusFailure
                                                                              : kStatusUsage;
  }
  return run_here(*front_end, program_name, options, *lock,
                  [&](Console& console) { dialogue(console, options); });
}

}  // namespace krsx
