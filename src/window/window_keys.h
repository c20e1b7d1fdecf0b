// What the window's SDL events mean to the dialogue. Typed text arrives through SDL's text input
// (so an input method works) as UTF-8, and becomes one Shift-JIS character per key, or an
// unmappable key where Shift-JIS has no form; Enter, Backspace and the down arrow come as key
// presses; Ctrl-C and closing the window interrupt the run. Everything else means nothing here.
#pragma once

#include <SDL.h>

#include <vector>

#include "console/keyboard.h"

namespace krsx {

std::vector<Key> keys_from_event(const SDL_Event& event);

// F12: the window writes a screenshot.
bool is_screenshot_request(const SDL_Event& event);
// F2: the window's captions strip shown or hidden.
bool is_captions_toggle(const SDL_Event& event);

}  // namespace krsx
