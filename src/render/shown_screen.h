// What a pixel display last drew (the planes' revisions, the cursor and where it stood), so that
// it draws again only when the screen would look different. The window and the page keep one.
#pragma once

#include <cstdint>

#include "console/screen.h"

namespace krsx {

class ShownScreen {
 public:
  // Whether the screen, with or without the cursor, would differ from what was drawn last.
  bool differs(const TextPlane& text, const GraphicsPlane& graphics, bool cursor) const {
    return !drawn_ || text.revision() != text_revision_ ||
           graphics.revision() != graphics_revision_ || cursor != cursor_ ||
           text.cursor_row() != cursor_row_ || text.cursor_column() != cursor_column_;
  }
  void drawn(const TextPlane& text, const GraphicsPlane& graphics, bool cursor) {
    drawn_ = true;
    text_revision_ = text.revision();
    graphics_revision_ = graphics.revision();
    cursor_ = cursor;
    cursor_row_ = text.cursor_row();
    cursor_column_ = text.cursor_column();
  }
  bool anything_drawn() const { return drawn_; }
  // The next draw draws whatever the planes hold (other planes, or the drawing was lost).
  void forget() { drawn_ = false; }

 private:
  bool drawn_ = false;
  std::uint64_t text_revision_ = 0;
  std::uint64_t graphics_revision_ = 0;
  bool cursor_ = false;
  int cursor_row_ = 0;
  int cursor_column_ = 0;
};

}  // namespace krsx
