// The one place that chooses the front end: what the command line asked for (DisplayChoice),
// else the automatic rule below. Adding a front end means a DisplayChoice, its name in
// program_main.cc's parser and usage text, and its case in choose_front_end().
//
// The display and keyboard for the standard streams. Standard output a terminal that can place
// its cursor: the terminal display, with the raw terminal keyboard when standard input is a
// terminal too, else a line-per-answer pipe keyboard. Otherwise (a pipe or a file, or a terminal
// without cursor addressing: TERM unset, empty, "dumb" or "unknown") the plain UTF-8 transcript,
// and answers as lines: a terminal on standard input stays in its own line mode, so it echoes
// and edits what is typed, Enter ends an answer, and Ctrl-C still interrupts the run.
//
// The terminal display's graphics are settled here, once the keyboard has put the terminal in
// raw mode: unless blocks are asked for, the terminal is probed (graphics_probe.h) with a short
// time-out, and keys typed meanwhile go on to the keyboard. Auto takes sixel only where the
// bitmap font is installed, since sixel images carry the text of their tiles. The plain
// transcript ignores all this.
#pragma once

#include "base/result.h"
#include "console/front_end.h"
#include "terminal/graphics_probe.h"

namespace krsx {

enum class DisplayChoice { automatic, terminal, plain, window };
// English captions of the Japanese texts: automatic shows them where there is room (the
// terminal's rows below the screen, the window's strip) and leaves the transcript as it is; on
// adds them to the transcript too; off shows none.
enum class CaptionChoice { automatic, on, off };

// The chosen front end on the standard streams, or the reason it cannot be had. The caller has
// refused --display=terminal when standard output is no terminal (terminal_refused()).
Result<FrontEnd> choose_front_end(DisplayChoice display, GraphicsChoice graphics,
                                  const char* program_name,
                                  CaptionChoice captions = CaptionChoice::automatic);
// True when --display=terminal cannot be had: standard output is not a terminal.
bool terminal_refused(DisplayChoice display);
// True when this build has the window display (SDL2 was found).
bool window_display_built();

// The terminal display when output_fd is a terminal that can address its cursor, else the plain
// transcript. A terminal is probed for its graphics for at most probe_timeout_ms.
FrontEnd make_front_end(int input_fd, int output_fd,
                        GraphicsChoice graphics = GraphicsChoice::automatic,
                        CaptionChoice captions = CaptionChoice::automatic,
                        int probe_timeout_ms = kProbeTimeoutMs);
// The plain transcript on output_fd with line answers from input_fd, whatever they are.
FrontEnd make_plain_front_end(int input_fd, int output_fd,
                              CaptionChoice captions = CaptionChoice::automatic);
// True when the environment's TERM names a terminal that can address its cursor.
bool term_addresses_cursor();
// TERM names a terminal multiplexer (tmux, screen): the graphics probe leaves out the kitty query.
bool term_is_multiplexer();
// The terminal display on output_fd (which the caller has found to be a terminal), with the
// keyboard that input_fd calls for.
FrontEnd make_terminal_front_end(int input_fd, int output_fd, GraphicsChoice graphics,
                                 CaptionChoice captions = CaptionChoice::automatic,
                                 int probe_timeout_ms = kProbeTimeoutMs);

}  // namespace krsx
