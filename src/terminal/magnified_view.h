// The magnified view of the piece drawn last (magnified_cells.h) on a terminal with block
// characters. Where the terminal has room beside the 80x25 screen (or else below it), the view
// stands there all the time, under a caption, and follows the graphics plane; where it has none,
// the front end's key (Tab) shows it over the screen until the next key. The piece is the last
// stroke drawn before the program waited for input: the candidate on show.
//
// The view only produces the bytes to send; the terminal display decides when and keeps its own
// record of the screen. Rows and columns are the terminal's, 1-based.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"

namespace krsx {

class MagnifiedView {
 public:
  struct Place {
    int row = 0;  // 0: no room
    int column = 0;
  };

  // At a wait for input: the stroke drawn since the last one (ignored when nothing was drawn).
  void note_stroke(const PixelBox& stroke);
  bool has_piece() const { return !box_.empty(); }
  // Beside the screen, else below it, else no room.
  Place place_for(int rows, int columns) const;
  // The bytes that bring the view at place up to date with the plane; they leave the colours
  // reset and the cursor somewhere. A place of no room takes the view away.
  std::string update(const GraphicsPlane& graphics, Place place);
  // The whole view over a cleared 80x25 screen: the piece from the top left in columns of at
  // most 25 rows side by side (the rows shared evenly between them), the caption to the right.
  std::string over_screen(const GraphicsPlane& graphics) const;
  // The terminal was cleared: everything is drawn again.
  void forget();
  // The lowest terminal row the view stands on; 0 when none.
  int last_row() const;

 private:
  std::vector<std::string> lines(const GraphicsPlane& graphics) const;

  PixelBox box_;
  Place shown_place_;
  std::vector<std::string> shown_lines_;
};

}  // namespace krsx
