// How honest a block-character preview is about what a piece is made of: the share of each
// colour among the non-black quarters that the terminal shows, beside its share among the
// non-black pixels of the graphics plane behind the same cells. Both are counted over the cells
// whose text is blank (only there does the graphics plane show through).
//
// The pixels of a finished series come from its own file: each course's map grid is drawn where
// the course maker draws its preview, so the final screen of a run can be judged without the
// run's graphics plane.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace krsx::test {

struct ColourShares {
  std::array<long, 8> count{};
  long non_black() const;
  // Percent of the non-black count; 0 when there is none.
  double percent(int colour) const;
  std::string describe() const;
};

// The colours of the four quarters (upper left, upper right, lower left, lower right) of a cell
// showing a quadrant character (or a blank) in foreground and background; nullopt for any
// other character.
std::optional<std::array<int, 4>> quarter_colours(std::string_view glyph, int foreground,
                                                  int background);

// Where blank(row, column) holds: the quarters a terminal shows, read through cell(row, column,
// glyph, foreground, background), and the pixels of the plane behind them.
using CellReader =
    std::function<void(int row, int column, std::string& glyph, int& foreground, int& background)>;
using BlankCell = std::function<bool(int row, int column)>;
ColourShares shown_quarter_shares(const CellReader& cell, const BlankCell& blank);
ColourShares pixel_shares(const GraphicsPlane& plane, const BlankCell& blank);

// The widest gap, in percentage points, between the two over colours 1 to 7.
double widest_gap(const ColourShares& shown, const ColourShares& pixels);

// The graphics plane of the first candidate of a run: piece 0 of a library file, as stored, at
// the place of course 1's first piece.
GraphicsPlane first_piece_preview(std::string_view library_file);

// The graphics plane after a series file's eight courses have been previewed by the course
// maker; empty where a course's map section is missing or broken.
GraphicsPlane series_preview(std::string_view series_bytes);

}  // namespace krsx::test
