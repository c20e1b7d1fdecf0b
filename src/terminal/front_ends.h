// The display and keyboard for the standard streams: a raw terminal keyboard when standard input
// is a terminal, else a line-per-answer pipe keyboard; a terminal display when standard output is
// a terminal, else a plain UTF-8 transcript.
//
// The terminal display's graphics are settled here, once the keyboard has put the terminal in
// raw mode: unless blocks are asked for, the terminal is probed (graphics_probe.h) with a short
// time-out, and keys typed meanwhile go on to the keyboard. Auto takes sixel only where the
// bitmap font is installed, since sixel images carry the text of their tiles. The plain
// transcript ignores all this.
#pragma once

#include "console/front_end.h"
#include "terminal/graphics_probe.h"

namespace krsx {

FrontEnd make_front_end(int input_fd, int output_fd,
                        GraphicsChoice graphics = GraphicsChoice::automatic);
// The terminal display on output_fd (which the caller has found to be a terminal), with the
// keyboard that input_fd calls for.
FrontEnd make_terminal_front_end(int input_fd, int output_fd, GraphicsChoice graphics);

}  // namespace krsx
