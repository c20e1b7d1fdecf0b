// How the emulated machine is shown to a person. A display only renders what the planes and the
// print stream tell it; it never decides anything about the dialogue.
#pragma once

#include <memory>
#include <string_view>

#include "console/screen.h"

namespace krsx {

class Display {
 public:
  virtual ~Display() = default;

  // The stream of what the program prints, as it happens (before it lands on the text plane).
  // Transcript displays write it out; screen displays ignore it.
  virtual void printed(std::string_view sjis) { (void)sjis; }
  virtual void line_ended() {}
  // The cursor was moved or the screen was cleared: a transcript starts a new line.
  virtual void cursor_moved() {}
  // Text typed at a prompt, echoed by the console; a transcript shows it like printed text.
  virtual void echoed(std::string_view sjis) { printed(sjis); }

  // The planes may have changed. With waiting set the program is about to wait for input and the
  // screen must be shown now; otherwise a display may defer the drawing (at most ~30 ms). Plots
  // come in groups of a few dozen pixels per call, every other change with a call of its own.
  virtual void refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) = 0;
  virtual void beep() {}
  // The run ends: the last screen stays readable and the terminal is given back.
  virtual void close(const TextPlane& text, const GraphicsPlane& graphics) {
    refresh(text, graphics, true);
  }
};

}  // namespace krsx
