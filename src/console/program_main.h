// The common frame of both programs' main(): it picks the display and keyboard for the standard
// streams, installs the signal handlers, runs the dialogue and maps the way it ended to an exit
// status. On an abnormal end the unfinished output file is removed and the reason is printed on
// standard error after the terminal has been restored.
#pragma once

#include <functional>

#include "console/console.h"

namespace krsx {

int run_program(int argc, char** argv, const char* program_name,
                const std::function<void(Console&)>& dialogue);

}  // namespace krsx
