#include "terminal/front_ends.h"

#include <unistd.h>

#include "render/bitmap_font.h"
#include "terminal/pipe_keyboard.h"
#include "terminal/plain_display.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_keyboard.h"

namespace krsx {

FrontEnd make_terminal_front_end(int input_fd, int output_fd, GraphicsChoice graphics) {
  FrontEnd front_end;
  TerminalKeyboard* raw_keyboard = nullptr;
  if (::isatty(input_fd)) {
    auto keyboard = std::make_unique<TerminalKeyboard>(input_fd);
    raw_keyboard = keyboard.get();
    front_end.keyboard = std::move(keyboard);
  } else {
    front_end.keyboard = std::make_unique<PipeKeyboard>(input_fd);
  }
  // Only a terminal in raw mode can be asked: the replies come on its input, and without raw
  // mode they would be echoed onto the screen.
  std::string typed;
  TerminalGraphics settled =
      settle_graphics(graphics, raw_keyboard ? input_fd : -1, output_fd, typed);
  // Sixel images carry the text of their tiles, drawn with the bitmap font; without it they
  // would show boxes where the terminal shows text, so auto does not take sixel then.
  if (graphics == GraphicsChoice::automatic && settled.kind == GraphicsChoice::sixel &&
      BitmapFont::standard().size() == 0)
    settled.kind = GraphicsChoice::blocks;
  if (raw_keyboard) raw_keyboard->take_typed(typed);
  front_end.display = std::make_unique<TerminalDisplay>(output_fd, settled);
  return front_end;
}

FrontEnd make_front_end(int input_fd, int output_fd, GraphicsChoice graphics) {
  if (::isatty(output_fd)) return make_terminal_front_end(input_fd, output_fd, graphics);
  FrontEnd front_end;
  if (::isatty(input_fd)) {
    front_end.keyboard = std::make_unique<TerminalKeyboard>(input_fd);
  } else {
    front_end.keyboard = std::make_unique<PipeKeyboard>(input_fd);
  }
  front_end.display = std::make_unique<PlainDisplay>(output_fd);
  return front_end;
}

}  // namespace krsx
