// The window front end: a WindowDisplay and a WindowKeyboard on one SDL window. The programs get
// it through choose_front_end() (program/front_ends.h), so that the console itself never needs SDL.
#pragma once

#include <string>

#include "console/front_end.h"
#include "base/result.h"
#include "window/sdl_window.h"

namespace krsx {

// The reason instead when no window can be opened (no display, say).
Result<FrontEnd> make_window_front_end(const WindowOptions& options, bool captions = false);
// The programs' window: titled with the program's name.
// With captions, the English captions of the screen in a strip under it (F2 hides and shows it).
Result<FrontEnd> open_program_window(const char* program_name, bool captions = true);

}  // namespace krsx
