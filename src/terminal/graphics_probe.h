// Which pixel protocol a terminal speaks, found by asking it rather than by guessing from its
// name: a kitty graphics query of a 1x1 image (a=q: answered, never shown), a request for the
// cell size in pixels (CSI 16 t), and last a primary device attributes request (DA1, CSI c),
// which every terminal answers, so that its answer marks the end of the replies. A terminal that
// prints the graphics query as text instead of passing over it has that line erased again, and
// one that says nothing at all is taken as blocks after the caller's short time-out. Keys typed
// meanwhile come back untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/pixels/sixel_graphics.h"

namespace krsx {

enum class GraphicsChoice { automatic, kitty, sixel, blocks };

// Without the kitty query when ask_kitty is false: a terminal multiplexer (tmux, screen) shows no
// kitty images, and takes the query for a title that it shows in its status line.
std::string graphics_probe_query(bool ask_kitty = true);

struct ProbeReplies {
  bool complete = false;  // the DA1 answer has arrived; nothing more will come
  bool kitty = false;     // the graphics query was answered OK
  bool sixel = false;     // DA1 lists attribute 4
  std::optional<CellSize> cell;
  std::string other;    // bytes that are no reply (typed keys), in order
  std::string pending;  // the start of a reply (or of a key) cut short at the end
};

// Parses what has arrived so far; a reply cut short at the end is left out until it is whole.
ProbeReplies parse_probe_replies(std::string_view bytes);

// Sends the query on output_fd and reads the replies from input_fd until the DA1 answer or
// timeout_ms. The terminal must be in raw mode already, or the line discipline would echo the
// replies onto the screen. A signal ends the wait early; the replies so far are returned.
ProbeReplies probe_terminal(int input_fd, int output_fd, int timeout_ms, bool ask_kitty = true);

// What to draw with. A forced kind is taken as it is; auto takes kitty when it answered, else
// sixel when the terminal has it and its cell size is known, else blocks.
GraphicsChoice choose_graphics(GraphicsChoice requested, const ProbeReplies& replies);

// How the terminal display draws the graphics plane, settled once at start.
struct TerminalGraphics {
  GraphicsChoice kind = GraphicsChoice::blocks;
  CellSize cell;  // the terminal's cell size in pixels, for sixel
};

// Every terminal answers DA1, and its answer ends the wait at once; the time-out only bounds the
// wait for one that never does. It is long enough for a terminal that is slow to answer (one
// that has just started on a loaded machine or under software OpenGL, one across a slow link).
inline constexpr int kProbeTimeoutMs = 3000;

// Settles what requested means on this terminal. Unless blocks are requested, the terminal on
// input_fd (in raw mode already; -1 when the keyboard is no terminal) is asked; without one, auto
// is blocks. The cell size comes from the reply to CSI 16 t, else from the terminal's pixel
// size (TIOCGWINSZ on output_fd), else it is taken as 8x16. Keys typed during the probe, and a
// reply cut short by the time-out, are appended to typed for the keyboard.
TerminalGraphics settle_graphics(GraphicsChoice requested, int input_fd, int output_fd,
                                 std::string& typed, int timeout_ms = kProbeTimeoutMs,
                                 bool ask_kitty = true);

}  // namespace krsx
