#include "program/front_ends.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "render/bitmap_font.h"
#ifdef KRSX_HAVE_WINDOW
#include "window/window_front_end.h"
#endif
#include "transcript/pipe_keyboard.h"
#include "transcript/plain_display.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_keyboard.h"

namespace krsx {
namespace {

// Both are terminals and the same one: what is typed on the one is echoed on the other.
bool same_terminal(int input_fd, int output_fd) {
  struct stat input {
  }, output{};
  if (!::isatty(input_fd) || !::isatty(output_fd)) return false;
  if (::fstat(input_fd, &input) != 0 || ::fstat(output_fd, &output) != 0) return false;
  return input.st_rdev == output.st_rdev;
}

}  // namespace

FrontEnd make_terminal_front_end(int input_fd, int output_fd, GraphicsChoice graphics,
                                 CaptionChoice captions, int probe_timeout_ms) {
  FrontEnd front_end;
  // The raw keyboard wakes the display when a change of size interrupts its wait.
  auto resize = std::make_shared<ResizeWatch>();
  TerminalKeyboard* raw_keyboard = nullptr;
  if (::isatty(input_fd)) {
    auto keyboard = std::make_unique<TerminalKeyboard>(input_fd, resize);
    raw_keyboard = keyboard.get();
    front_end.keyboard = std::move(keyboard);
  } else {
    front_end.keyboard = std::make_unique<PipeKeyboard>(input_fd);
  }
  // Only a terminal in raw mode can be asked: the replies come on its input, and without raw
  // mode they would be echoed onto the screen.
  std::string typed;
  TerminalGraphics settled = settle_graphics(graphics, raw_keyboard ? input_fd : -1, output_fd,
                                             typed, probe_timeout_ms, !term_is_multiplexer());
  // Sixel images carry the text of their tiles, drawn with the bitmap font; without it they
  // would show boxes where the terminal shows text, so auto does not take sixel then.
  if (graphics == GraphicsChoice::automatic && settled.kind == GraphicsChoice::sixel &&
      BitmapFont::standard().size() == 0)
    settled.kind = GraphicsChoice::blocks;
  if (raw_keyboard) raw_keyboard->take_typed(typed);
  auto display = std::make_unique<TerminalDisplay>(output_fd, settled, resize);
  display->show_captions(captions != CaptionChoice::off);
  front_end.display = std::move(display);
  return front_end;
}

// tmux and screen set TERM to their own names (tmux-256color, screen.xterm-256color, ...).
bool term_is_multiplexer() {
  const char* term = std::getenv("TERM");
  if (!term) return false;
  std::string_view name = term;
  return name.starts_with("tmux") || name.starts_with("screen");
}

bool term_addresses_cursor() {
  const char* term = std::getenv("TERM");
  if (!term) return false;
  std::string_view name = term;
  return !name.empty() && name != "dumb" && name != "unknown";
}

FrontEnd make_plain_front_end(int input_fd, int output_fd, CaptionChoice captions) {
  FrontEnd front_end;
  front_end.keyboard = std::make_unique<PipeKeyboard>(input_fd);
  auto display = std::make_unique<PlainDisplay>(output_fd, same_terminal(input_fd, output_fd));
  display->show_captions(captions == CaptionChoice::on);
  front_end.display = std::move(display);
  return front_end;
}

FrontEnd make_front_end(int input_fd, int output_fd, GraphicsChoice graphics,
                        CaptionChoice captions, int probe_timeout_ms) {
  if (::isatty(output_fd) && term_addresses_cursor())
    return make_terminal_front_end(input_fd, output_fd, graphics, captions, probe_timeout_ms);
  return make_plain_front_end(input_fd, output_fd, captions);
}

bool window_display_built() {
#ifdef KRSX_HAVE_WINDOW
  return true;
#else
  return false;
#endif
}

bool terminal_refused(DisplayChoice display) {
  return display == DisplayChoice::terminal && !::isatty(1);
}

Result<FrontEnd> choose_front_end(DisplayChoice display, GraphicsChoice graphics,
                                  const char* program_name, CaptionChoice captions) {
  switch (display) {
    case DisplayChoice::automatic: return make_front_end(0, 1, graphics, captions);
    case DisplayChoice::terminal: return make_terminal_front_end(0, 1, graphics, captions);
    case DisplayChoice::plain: return make_plain_front_end(0, 1, captions);
    case DisplayChoice::window:
#ifdef KRSX_HAVE_WINDOW
      return open_program_window(program_name, captions != CaptionChoice::off);
#else
      (void)program_name;
      return Error{"--display=window: this build has no window display (SDL2 was not found)"};
#endif
  }
  return Error{"no such display"};
}

}  // namespace krsx
