// The display and keyboard for the standard streams: a raw terminal keyboard when standard input
// is a terminal, else a line-per-answer pipe keyboard; a terminal display when standard output is
// a terminal, else a plain UTF-8 transcript.
#pragma once

#include <memory>

#include "console/display.h"
#include "console/keyboard.h"

namespace krsx {

struct FrontEnd {
  std::unique_ptr<Display> display;
  std::unique_ptr<Keyboard> keyboard;
};

FrontEnd make_front_end(int input_fd, int output_fd);

}  // namespace krsx
