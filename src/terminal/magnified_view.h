// The magnified view of the piece drawn last (magnified_cells.h) on a terminal with block
// characters, under a title that names the piece and says when it is mirrored. Where the terminal
// has room beside the 80x25 screen (or else below it), the view stands there all the time, under a
// caption, and follows the graphics plane; where it has none, the front end's key (Tab) shows it
// over the screen until the next key. The piece is the last stroke drawn before the program waited
// for input: the candidate on show.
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

  // At a wait for input: the stroke drawn since the last one (ignored when nothing was drawn),
  // and the title that names it ("Piece M05-3, mirrored"; empty when the screen names none).
  void note_stroke(const PixelBox& stroke, std::string title = {});
  bool has_piece() const { return !box_.empty(); }
  // Beside the screen, else below it from row `below` on, else no room.
  Place place_for(int rows, int columns, int below = kTextRows + 2) const;
  // The bytes that bring the view at place up to date with the plane; they leave the colours
  // reset and the cursor somewhere. A place of no room takes the view away.
  std::string update(const GraphicsPlane& graphics, Place place);
  // The whole view over a cleared screen of `rows` rows (24 or 25): the piece from the top left
  // in columns of at most that many rows side by side (the rows shared evenly between them), the
  // title and the caption to the right.
  std::string over_screen(const GraphicsPlane& graphics, int rows = kTextRows) const;
  // The terminal was cleared: everything is drawn again.
  void forget();
  // The lowest terminal row the view stands on; 0 when none.
  int last_row() const;

 private:
  std::vector<std::string> lines(const GraphicsPlane& graphics) const;

  PixelBox box_;
  std::string title_;
  Place shown_place_;
  std::vector<std::string> shown_lines_;
};

}  // namespace krsx
