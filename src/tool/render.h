// Pictures of series and library files in the preview colours. A series picture shows the eight
// map grids side by side, one column of 25 x 510 cells per course from row 1 at the top, the
// course number above each column and a white mark on both sides of a column at the first row of
// every piece (rows 51, 101, ..., 451). A library picture shows the ten map pieces side by side,
// the piece number and the entry code above each piece and its exit code below it, each code
// digit white for an open lane and red for a closed one. Every length below is multiplied by
// the scale (1 to 8): a cell is scale x scale pixels.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "formats/series.h"
#include "image/image.h"
#include "tool/library_check.h"
#include "tool/series_check.h"

namespace krsx::tool {

// Layout in cells, before scaling.
inline constexpr int kMargin = 4;       // left, right and bottom
inline constexpr int kColumnGap = 6;    // between two columns
inline constexpr int kSeriesTop = 10;   // rows above the grids, for the course numbers
inline constexpr int kLibraryTop = 16;  // rows above the pieces, for piece numbers and entry codes
inline constexpr int kMarkWidth = 2;    // a boundary mark, in the gap beside the column

inline constexpr Rgb kBackground{96, 96, 96};
inline constexpr Rgb kMarkColour{255, 255, 255};

// The colour of a colour digit '0'..'7': blue is 1, green 2, red 4.
Rgb colour_of_digit(char digit);

// The top left pixel of a cell: course (or piece) column 1..8 (0..9), row and column from 1.
int series_cell_x(int course, int column, int scale);
int series_cell_y(int row, int scale);
int series_width(int scale);
int series_height(int scale);

int library_cell_x(int piece, int column, int scale);
int library_cell_y(int row_in_piece, int scale);
int library_width(int scale);
int library_height(int scale);

Image render_series(const SeriesCheck& series, int scale);
// The same picture from the map grids of courses 1 to 8 (index 0 to 7), each up to 510 rows of
// cells from row 1 on: a grid with fewer rows, and a row of no cells, leave grey what they do
// not give. The course editor draws the series being edited with it.
using MapGrids = std::array<std::vector<std::string>, series::kCourses>;
Image render_grids(const MapGrids& grids, int scale);
// Rows of cells, one cell scale x scale pixels, 25 cells wide: a piece as a course uses it.
Image render_rows(const std::vector<std::string>& rows, int scale);
Image render_library(const LibraryCheck& library, int scale);

}  // namespace krsx::tool
