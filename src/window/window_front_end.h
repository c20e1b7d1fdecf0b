// The window front end: a WindowDisplay and a WindowKeyboard on one SDL window. The programs get
// it through run_program's window factory, so that the console itself never needs SDL.
#pragma once

#include <optional>
#include <string>

#include "console/front_end.h"
#include "window/sdl_window.h"

namespace krsx {

// nullopt, with the reason in error, when no window can be opened (no display, say).
std::optional<FrontEnd> make_window_front_end(const WindowOptions& options, std::string& error);
// The programs' window factory for run_program: a window titled with the program's name.
std::optional<FrontEnd> open_program_window(const char* program_name, std::string& error);

}  // namespace krsx
