/*
 * Tests each descriptor with isatty on its own, so the two halves can be mixed: with answers piped
 * in and output on a terminal, a PipeKeyboard is paired with a TerminalDisplay.
 */
#include "console/front_ends.h"

#include <unistd.h>

#include "console/pipe_keyboard.h"
#include "console/plain_display.h"
#include "console/terminal_display.h"
#include "console/terminal_keyboard.h"

namespace krsx {

FrontEnd make_front_end(int input_fd, int output_fd) {
  FrontEnd front_end;
  if (::isatty(input_fd)) {
    front_end.keyboard = std::make_unique<TerminalKeyboard>(input_fd);
  } else {
    front_end.keyboard = std::make_unique<PipeKeyboard>(input_fd);
  }
  if (::isatty(output_fd)) {
    front_end.display = std::make_unique<TerminalDisplay>(output_fd);
  } else {
    front_end.display = std::make_unique<PlainDisplay>(output_fd);
  }
  return front_end;
}

}  // namespace krsx
