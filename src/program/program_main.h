// The common frame of both programs' main(): it reads the command line, picks the display and
// keyboard, installs the signal handlers, runs the dialogue and maps the way it ended to an exit
// status. On an abnormal end the unfinished output file is removed and the reason is printed on
// standard error after the terminal has been restored.
//
// The command line only chooses how the machine is shown; the dialogue is the same with every
// choice. Without arguments the standard streams and TERM decide (front_ends.h: a terminal that
// can place its cursor gets the terminal display, a pipe, a file or a dumb terminal the plain
// transcript; a terminal on standard input then stays in line mode). Anything not listed in the
// usage text is a usage error: a message on standard error and status 2, before anything is shown
// or opened. An option's value follows it after "=" or as the next word, as GNU tools take them.
// The course maker has two options more, for course plans; the library maker refuses them as
// unknown.
#pragma once

#include <functional>

#include "console/console.h"
#include "program/program_options.h"

namespace krsx {

int run_program(int argc, char** argv, const char* program_name,
                const std::function<void(Console&)>& dialogue);
// The same for a program with options of its own, which its dialogue is given.
int run_program(int argc, char** argv, const char* program_name, OptionSet set,
                const std::function<void(Console&, const ProgramOptions&)>& dialogue);

}  // namespace krsx
