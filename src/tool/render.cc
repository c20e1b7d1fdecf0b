/*
 * Draws series and library files cell by cell into an image: map bytes become colour digits,
 * digits become colours, and each cell becomes a filled square of scale pixels. Places are worked
 * out in cells and multiplied by the scale, and the size of a picture comes from the same sums as
 * the places in it, so a change to the layout moves both. Rows that are not there are simply not
 * drawn and keep the grey background.
 */
#include "tool/render.h"

#include <array>
#include <string_view>

#include "formats/library.h"
#include "formats/series.h"
#include "formats/tiles.h"

namespace krsx::tool {

namespace {

using library::kPieces;
using series::kCells;
using series::kCourses;
using series::kGridRows;
constexpr int kTallestPiece = library::kLastPieceRows;
constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;

constexpr Rgb kClosedLane{255, 0, 0};

// Digits 0 to 9, five rows of three pixels each, top row first, high bit left.
constexpr std::array<std::array<int, kGlyphHeight>, 10> kDigits = {{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
}};

void draw_digit(Image& image, int x, int y, char digit, int scale, Rgb colour) {
  if (digit < '0' || digit > '9') return;
  const auto& glyph = kDigits[static_cast<std::size_t>(digit - '0')];
  for (int row = 0; row < kGlyphHeight; ++row) {
    for (int column = 0; column < kGlyphWidth; ++column) {
      // Column 0 tests the bit worth 4, the left pixel: a 6 lights the left and the middle one.
      if (glyph[static_cast<std::size_t>(row)] & (4 >> column)) {
        image.fill_rect(x + column * scale, y + row * scale, scale, scale, colour);
      }
    }
  }
}

// Text centred over a column of 25 cells whose left edge is x.
void draw_centred(Image& image, int x, int y, std::string_view text, int scale, bool lane_colours) {
  // A digit takes three cells and one gap, the last one no gap: three digits are 11 cells wide and
  // start (25 - 11) / 2 = 7 cells into the column.
  int width = static_cast<int>(text.size()) * (kGlyphWidth + 1) - 1;
  int left = x + (kCells - width) / 2 * scale;
  for (std::size_t i = 0; i < text.size(); ++i) {
    Rgb colour = lane_colours && text[i] != '0' ? kClosedLane : kMarkColour;
    draw_digit(image, left + static_cast<int>(i) * (kGlyphWidth + 1) * scale, y, text[i], scale,
               colour);
  }
}

void draw_row(Image& image, int x, int y, std::string_view row, int scale) {
  for (int column = 0; column < kCells && column < static_cast<int>(row.size()); ++column) {
    char digit =
        tiles::colour_digit(static_cast<std::uint8_t>(row[static_cast<std::size_t>(column)]));
    image.fill_rect(x + column * scale, y, scale, scale, colour_of_digit(digit));
  }
}

// Each column and its gap take 31 cells, so index 1 starts at cell 35, or pixel 70 at scale 2.
int column_x(int index, int scale) { return (kMargin + index * (kCells + kColumnGap)) * scale; }

}  // namespace

// Each bit of the digit switches one channel fully on: '6' is 4 + 2, red and green, which shows as
// yellow.
Rgb colour_of_digit(char digit) {
  int number = digit - '0';
  auto level = [&](int bit) { return static_cast<std::uint8_t>(number & bit ? 255 : 0); };
  return Rgb{level(4), level(2), level(1)};
}

int series_cell_x(int course, int column, int scale) {
  return column_x(course - 1, scale) + (column - 1) * scale;
}
int series_cell_y(int row, int scale) { return (kSeriesTop + row - 1) * scale; }
// The gap after the last column gives way to the margin: 4 + 8 * 31 - 6 + 4 = 250 cells, 500
// pixels at scale 2.
int series_width(int scale) {
  return column_x(kCourses, scale) - kColumnGap * scale + kMargin * scale;
}
int series_height(int scale) { return (kSeriesTop + kGridRows + kMargin) * scale; }

int library_cell_x(int piece, int column, int scale) {
  return column_x(piece, scale) + (column - 1) * scale;
}
int library_cell_y(int row_in_piece, int scale) { return (kLibraryTop + row_in_piece - 1) * scale; }
int library_width(int scale) {
  return column_x(kPieces, scale) - kColumnGap * scale + kMargin * scale;
}
// Piece 9 is the tallest; under it come 2 free rows, a 5-row exit code and the margin: 16 + 60 + 2
// + 5 + 4 = 87 cells.
int library_height(int scale) {
  return (kLibraryTop + kTallestPiece + 2 + kGlyphHeight + kMargin) * scale;
}

Image render_grids(const MapGrids& grids, int scale) {
  Image image(series_width(scale), series_height(scale), kBackground);
  for (int course = 1; course <= kCourses; ++course) {
    int x = series_cell_x(course, 1, scale);
    draw_centred(image, x, 2 * scale, std::to_string(course), scale, false);
    for (int piece = 1; piece < kPieces; ++piece) {
      int y = series_cell_y(library::first_course_row(piece), scale);
      // A free cell lies between column and mark. The gap of 6 cells holds one free cell, the
      // right mark, the left mark of the next column and another free cell, so the two marks
      // touch.
      image.fill_rect(x - (kMarkWidth + 1) * scale, y, kMarkWidth * scale, scale, kMarkColour);
      image.fill_rect(x + (kCells + 1) * scale, y, kMarkWidth * scale, scale, kMarkColour);
    }
    const std::vector<std::string>& rows = grids[static_cast<std::size_t>(course - 1)];
    for (std::size_t row = 0; row < rows.size() && row < static_cast<std::size_t>(kGridRows);
         ++row) {
      draw_row(image, x, series_cell_y(static_cast<int>(row) + 1, scale), rows[row], scale);
    }
  }
  return image;
}

Image render_series(const SeriesCheck& series, int scale) {
  MapGrids grids;
  for (int course = 1; course <= kCourses; ++course) {
    if (const GridInfo* grid = series.grid(true, course))
      grids[static_cast<std::size_t>(course - 1)] = grid->rows;
  }
  return render_grids(grids, scale);
}

Image render_rows(const std::vector<std::string>& rows, int scale) {
  Image image(kCells * scale, static_cast<int>(rows.size()) * scale, kBackground);
  for (std::size_t row = 0; row < rows.size(); ++row)
    draw_row(image, 0, static_cast<int>(row) * scale, rows[row], scale);
  return image;
}

Image render_library(const LibraryCheck& library, int scale) {
  Image image(library_width(scale), library_height(scale), kBackground);
  const LibraryPart& map = library.parts[0];
  for (int piece = 0; piece < kPieces; ++piece) {
    int x = library_cell_x(piece, 1, scale);
    draw_centred(image, x, 2 * scale, std::to_string(piece), scale, false);
    const PieceLine& line = map.pieces[static_cast<std::size_t>(piece)];
    if (line.present) draw_centred(image, x, 9 * scale, line.entry_code, scale, true);
    int rows = library::rows_in_piece(piece);
    std::size_t first = static_cast<std::size_t>(library::first_course_row(piece) - 1);
    // The second test stops at the rows the check could give, so a short map part is drawn as far
    // as it goes.
    for (int i = 0; i < rows && first + static_cast<std::size_t>(i) < map.rows.size(); ++i) {
      draw_row(image, x, library_cell_y(i + 1, scale),
               map.rows[first + static_cast<std::size_t>(i)], scale);
    }
    if (line.present) {
      // Placed under the piece's own last row, so the code of a 50-row piece stands 10 cells
      // higher than that of piece 9.
      draw_centred(image, x, library_cell_y(rows + 1, scale) + 2 * scale, line.exit_code, scale,
                   true);
    }
  }
  return image;
}

}  // namespace krsx::tool
