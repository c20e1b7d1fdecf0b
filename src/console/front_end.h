// A front end: the display that shows the emulated machine and the keyboard that feeds it, as
// one pair chosen at start (a terminal, a transcript, a window, or a test's own).
#pragma once

#include <memory>

#include "console/display.h"
#include "console/keyboard.h"

namespace krsx {

struct FrontEnd {
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
};

}  // namespace krsx
