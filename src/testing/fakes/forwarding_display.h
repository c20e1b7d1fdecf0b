// ForwardingDisplay: a display that hands everything it is told on to another one, for tests
// that put a display of their own between the console and a real one and change only what they
// need (what it says of itself, a count of the calls).
#pragma once

#include <string_view>

#include "console/display.h"

namespace krsx {

class ForwardingDisplay : public Display {
 public:
  explicit ForwardingDisplay(Display& inner) : inner_(inner) {}
  void printed(std::string_view sjis) override { inner_.printed(sjis); }
  void line_ended() override { inner_.line_ended(); }
  void printed_line(std::string_view sjis) override { inner_.printed_line(sjis); }
  void cursor_moved() override { inner_.cursor_moved(); }
  void cursor_placed(int row, int column) override { inner_.cursor_placed(row, column); }
  void echoed(std::string_view sjis) override { inner_.echoed(sjis); }
  void refresh(const TextPlane& text, const GraphicsPlane& graphics, bool waiting) override {
    inner_.refresh(text, graphics, waiting);
  }
  void close(const TextPlane& text, const GraphicsPlane& graphics) override {
    inner_.close(text, graphics);
  }

 protected:
  Display& inner_;
};

}  // namespace krsx
