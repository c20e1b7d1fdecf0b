/*
 * Tallies colours in two views of the same text cells, the quarters that quadrant characters show
 * and the graphics pixels behind them, and measures how far the two mixes differ. Both counters
 * visit only cells that the caller's blank test accepts and fill a ColourShares, whose percentages
 * leave colour 0 out; widest_gap then takes one tally of each sort. Two further functions paint a
 * plane for the pixel count straight from file bytes, one from piece 0 of a library and one from
 * the map sections of a series.
 */
#include "testing/block_shares.h"

#include <cmath>
#include <cstdio>

#include "formats/library.h"
#include "formats/rle.h"
#include "formats/series.h"
#include "formats/tiles.h"
#include "render/screen_renderer.h"

namespace krsx::test {
namespace {

// Quadrant characters by the quarters drawn in the foreground (bit 0 upper left, 1 upper right,
// 2 lower left, 3 lower right); the blank and the full block included.
constexpr const char* kQuadrants[16] = {" ",      "\u2598", "\u259D", "\u2580", "\u2596", "\u258C",
                                        "\u259E", "\u259B", "\u2597", "\u259A", "\u2590", "\u259C",
                                        "\u2584", "\u2599", "\u259F", "\u2588"};

// The preview of course c: pieces 1 to 5 from (60c + 52, 20), pieces 6 to 10 thirty pixels to
// the right from row 120.
constexpr int kPreviewTop = 20;
constexpr int kSecondColumnTop = 120;
constexpr int kSecondColumnShift = 30;
constexpr int kRowsInFirstColumn = 250;

}  // namespace

long ColourShares::non_black() const {
  long total = 0;
  for (int colour = 1; colour < 8; ++colour) total += count[colour];
  return total;
}

// With 30 blue, 10 red and any number of black, blue gives 75 and red 25. The test for zero keeps
// an all-black tally from dividing by zero.
double ColourShares::percent(int colour) const {
  long total = non_black();
  return total == 0 ? 0.0 : 100.0 * static_cast<double>(count[colour]) / static_cast<double>(total);
}

// Colours with no count are left out, so the tally above reads "blue 75.0%, red 25.0% of 40".
std::string ColourShares::describe() const {
  static const char* kNames[8] = {"black", "blue",    "green",  "cyan",
                                  "red",   "magenta", "yellow", "white"};
  std::string out;
  char part[64];
  for (int colour = 1; colour < 8; ++colour) {
    if (count[colour] == 0) continue;
    std::snprintf(part, sizeof part, "%s%s %.1f%%", out.empty() ? "" : ", ", kNames[colour],
                  percent(colour));
    out += part;
  }
  return out + " of " + std::to_string(non_black());
}

// The index in kQuadrants is itself the mask: the left half block stands at 5, bits 0 and 2, so
// both left quarters get the foreground and both right ones the background. A blank is mask 0, all
// background.
std::optional<std::array<int, 4>> quarter_colours(std::string_view glyph, int foreground,
                                                  int background) {
  for (int mask = 0; mask < 16; ++mask) {
    if (glyph != kQuadrants[mask]) continue;
    std::array<int, 4> quarters{};
    for (int q = 0; q < 4; ++q) quarters[q] = (mask & (1 << q)) ? foreground : background;
    return quarters;
  }
  return std::nullopt;
}

ColourShares shown_quarter_shares(const CellReader& cell, const BlankCell& blank) {
  ColourShares shares;
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kTextColumns; ++column) {
      if (!blank(row, column)) continue;
      std::string glyph;
      int foreground = 0, background = 0;
      cell(row, column, glyph, foreground, background);
      auto quarters = quarter_colours(glyph, foreground, background);
      if (!quarters) continue;
      // A negative colour counts as black, and others keep their low three bits, so 12 counts as
      // 4.
      for (int colour : *quarters) ++shares.count[colour < 0 ? 0 : colour & 7];
    }
  }
  return shares;
}

ColourShares pixel_shares(const GraphicsPlane& plane, const BlankCell& blank) {
  ColourShares shares;
  for (int row = 1; row <= kTextRows; ++row)
    for (int column = 1; column <= kTextColumns; ++column) {
      if (!blank(row, column)) continue;
      // Cells count from 1 and pixels from 0: row 1 covers y from 0 to kCellHeight - 1. The
      // plane's value is used directly as the index into count, so it must lie between 0 and 7.
      for (int y = (row - 1) * kCellHeight; y < row * kCellHeight; ++y)
        for (int x = (column - 1) * kCellWidth; x < column * kCellWidth; ++x)
          ++shares.count[plane.at(x, y)];
    }
  return shares;
}

double widest_gap(const ColourShares& shown, const ColourShares& pixels) {
  double widest = 0;
  for (int colour = 1; colour < 8; ++colour)
    widest = std::max(widest, std::fabs(shown.percent(colour) - pixels.percent(colour)));
  return widest;
}

GraphicsPlane first_piece_preview(std::string_view library_file) {
  GraphicsPlane plane;
  const int first_row = library::first_row_position(0) - 1;
  for (int row = 0; row < library::rows_in_piece(0); ++row) {
    std::size_t at = static_cast<std::size_t>(first_row + series::kRowBytes * row);
    // Rows start kRowBytes apart but only kCells bytes of each are read, so only those must fit. A
    // file that ends early keeps the rows already plotted.
    if (at + series::kCells > library_file.size()) break;
    for (int column = 0; column < series::kCells; ++column)
      plane.plot(60 + 52 + column, kPreviewTop + row,
                 tiles::colour_digit(static_cast<std::uint8_t>(library_file[at + column])) - '0');
  }
  return plane;
}

GraphicsPlane series_preview(std::string_view bytes) {
  GraphicsPlane plane;
  for (int course = 1; course <= 8; ++course) {
    std::string name = series::section_name(series::GridKind::map, course);
    std::size_t at = bytes.find(name);
    // A course without its section is passed over and the later ones are still drawn.
    if (at == std::string_view::npos) continue;
    rle::GridDecoder decoder;
    std::string_view data = bytes.substr(at + series::kSectionHeaderBytes);
    int row = 0;
    while (row < series::kGridRows && !data.empty()) {
      auto result = decoder.feed(data);
      data.remove_prefix(result.used);
      // Anything but a whole row ends this course only; its finished rows stay, and the next
      // course starts with a fresh decoder.
      if (result.status != rle::GridDecoder::Status::row_complete) break;
      std::string cells = decoder.take_row();
      bool second = row >= kRowsInFirstColumn;
      int x0 = 60 * course + 52 + (second ? kSecondColumnShift : 0);
      // Row 249 lands on y 269, the foot of the first column; row 250 goes back up to y 120, and
      // for course 1 x0 moves from 112 to 142.
      int y = second ? kSecondColumnTop + row - kRowsInFirstColumn : kPreviewTop + row;
      for (int column = 0; column < series::kCells; ++column)
        plane.plot(x0 + column, y,
                   tiles::colour_digit(static_cast<std::uint8_t>(cells[column])) - '0');
      ++row;
    }
  }
  return plane;
}

}  // namespace krsx::test
