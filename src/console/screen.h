// The emulated screen: an 80x25 text plane of Shift-JIS cells in eight colours and a 640x400
// graphics plane behind it. Rows and columns are 1-based, pixels 0-based. Both planes count
// their changes so that a display can tell whether anything needs drawing; the graphics plane
// also counts them per band of 16 pixel rows (the pixels behind one text row), and per 8x16 block
// of a band (the pixels behind one text cell), so that a display can redraw only the rows and the
// cells whose pixels changed.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base/index.h"

namespace krsx {

constexpr int kTextRows = 25;
constexpr int kTextColumns = 80;
constexpr int kScrollRows = 24;  // line ends past row 24 scroll rows 1 to 24; row 25 stays
constexpr int kPixelWidth = 640;
constexpr int kPixelHeight = 400;
constexpr int kInitialColour = 7;

// A cell holds a one-byte character, or one half of a two-byte character.
enum class CellKind : std::uint8_t { single, lead, trail };

struct Cell {
  std::uint8_t byte = ' ';
  std::uint8_t colour = kInitialColour;
  CellKind kind = CellKind::single;
  bool operator==(const Cell&) const = default;
};

class TextPlane {
 public:
  TextPlane();

  const Cell& at(int row, int column) const {
    return cells_[place_index(std::clamp(row, 1, kTextRows))]
                 [place_index(std::clamp(column, 1, kTextColumns))];
  }
  // The 80 cells of a row; row 1 to 25.
  const std::array<Cell, kTextColumns>& row_cells(int row) const { return at_place(cells_, row); }
  int cursor_row() const { return cursor_row_; }
  int cursor_column() const { return cursor_column_; }
  int colour() const { return colour_; }
  std::uint64_t revision() const { return revision_; }

  // Blanks every cell and puts the cursor at row 1, column 1.
  void clear();
  // In the header: the programs place the cursor before nearly every print.
  void locate(int row, int column) {
    cursor_row_ = std::clamp(row, 1, kTextRows);
    cursor_column_ = std::clamp(column, 1, kTextColumns);
  }
  void set_colour(int colour);
  // Writes Shift-JIS bytes at the cursor in the current colour. Output wraps at column 80; a
  // two-byte character that would straddle column 80 moves whole to the next row.
  void put(std::string_view sjis);
  // The cursor goes to column 1 of the next row, scrolling rows 1 to 24 at the bottom.
  void new_line();

  // The 80 bytes of a row as shown (two-byte characters as their two bytes), for tests.
  std::string row_bytes(int row) const;

 private:
  void put_cell(std::uint8_t byte, CellKind kind);
  // One-byte characters that all fit in the cursor's row.
  void put_singles(std::string_view bytes);
  void advance_row();
  Cell& cell(int row, int column);

  std::array<std::array<Cell, kTextColumns>, kTextRows> cells_{};
  int cursor_row_ = 1;
  int cursor_column_ = 1;
  int colour_ = kInitialColour;
  std::uint64_t revision_ = 0;
};

constexpr int kBandHeight = 16;
constexpr int kBands = kPixelHeight / kBandHeight;
constexpr int kBlockWidth = 8;  // the pixels of a band behind one text column
constexpr int kBlocksAcross = kPixelWidth / kBlockWidth;

// A rectangle of pixels, edges included; empty while right < left.
struct PixelBox {
  int left = 0, top = 0, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  int width() const { return empty() ? 0 : right - left + 1; }
  int height() const { return empty() ? 0 : bottom - top + 1; }
  bool operator==(const PixelBox&) const = default;
};

class GraphicsPlane {
 public:
  GraphicsPlane();
  // A copy holds pixels of its own (a display keeps the last screen after the run).
  GraphicsPlane(const GraphicsPlane& other);
  GraphicsPlane& operator=(const GraphicsPlane& other);
  GraphicsPlane(GraphicsPlane&&) noexcept = default;
  GraphicsPlane& operator=(GraphicsPlane&&) noexcept = default;
  // Colour 0 to 7 of a pixel; 0 outside the plane.
  int at(int x, int y) const {
    if (!inside(x, y) || !pixels_) return 0;
    return pixels_[static_cast<std::size_t>(y) * kPixelWidth + static_cast<std::size_t>(x)];
  }
  // The 640 pixels of row y, 0 to 399.
  const std::uint8_t* row(int y) const {
    return pixels_ ? &pixels_[static_cast<std::size_t>(y) * kPixelWidth] : kBlackRow.data();
  }
  std::uint64_t revision() const { return revision_; }
  // The changes to pixel rows 16 * band to 16 * band + 15; band 0 to 24.
  std::uint64_t band_revision(int band) const {
    return band_revisions_[static_cast<std::size_t>(band)];
  }
  // The changes to the 8x16 pixels behind text column `block` + 1 of band `band` (0-based both);
  // only whether it moved tells anything.
  std::uint32_t block_revision(int band, int block) const {
    return block_revisions_[static_cast<std::size_t>(band * kBlocksAcross + block)];
  }
  // Pixels outside the plane are passed over.
  void plot(int x, int y, int colour) {
    if (!inside(x, y)) return;
    if (!pixels_) make_pixels();
    pixels_[static_cast<std::size_t>(y) * kPixelWidth + static_cast<std::size_t>(x)] =
        static_cast<std::uint8_t>(colour & 7);
    ++revision_;
    ++band_revisions_[static_cast<std::size_t>(y / kBandHeight)];
    ++block_revisions_[static_cast<std::size_t>((y / kBandHeight) * kBlocksAcross +
                                                x / kBlockWidth)];
    add_to_stroke(x, y);
  }
  // Pixels x to x + count - 1 of row y in the colours given; those outside the plane are passed
  // over, as plot() passes them over one by one.
  void plot_row(int x, int y, const std::uint8_t* colours, int count) {
    if (static_cast<unsigned>(y) >= kPixelHeight) return;
    int from = std::max(0, -x);
    int to = std::min(count, kPixelWidth - x);
    if (from >= to) return;
    if (!pixels_) make_pixels();
    std::uint8_t* pixel =
        &pixels_[static_cast<std::size_t>(y) * kPixelWidth + static_cast<std::size_t>(x)];
    // Eight pixels a step: a preview row is 25 of them.
    int i = from;
    for (; i + 8 <= to; i += 8) {
      std::uint64_t eight;
      std::memcpy(&eight, colours + i, sizeof eight);
      eight &= 0x0707070707070707u;
      std::memcpy(pixel + i, &eight, sizeof eight);
    }
    for (; i < to; ++i) pixel[i] = static_cast<std::uint8_t>(colours[i] & 7);
    revision_ += static_cast<std::uint64_t>(to - from);
    band_revisions_[static_cast<std::size_t>(y / kBandHeight)] +=
        static_cast<std::uint64_t>(to - from);
    std::uint32_t* blocks =
        &block_revisions_[static_cast<std::size_t>((y / kBandHeight) * kBlocksAcross)];
    for (int block = (x + from) / kBlockWidth; block <= (x + to - 1) / kBlockWidth; ++block)
      ++blocks[block];
    add_row_to_stroke(x + from, x + to - 1, y);
  }
  void clear();

  // What was drawn last, for a front end that shows it magnified: the box of the plots since the
  // last wait for input (start_stroke) that follow each other, each next to the box or in the
  // pixel row below it. A plot elsewhere starts the box anew, so a preview drawn line by line is
  // one stroke, and the next one drawn at another place (a second column) another.
  const PixelBox& stroke() const { return stroke_; }
  void start_stroke() { stroke_ = PixelBox{}; }

 private:
  static bool inside(int x, int y) {
    return static_cast<unsigned>(x) < kPixelWidth && static_cast<unsigned>(y) < kPixelHeight;
  }

  void add_to_stroke(int x, int y) {
    if (!stroke_.empty() && x >= stroke_.left - 1 && x <= stroke_.right + 1 && y >= stroke_.top &&
        y <= stroke_.bottom + 1) {
      if (x < stroke_.left) stroke_.left = x;
      if (x > stroke_.right) stroke_.right = x;
      if (y > stroke_.bottom) stroke_.bottom = y;
      return;
    }
    stroke_ = PixelBox{x, y, x, y};
  }
  // As add_to_stroke for each pixel from left to right in turn: after the first, each next one
  // lies beside the box.
  void add_row_to_stroke(int left, int right, int y) {
    add_to_stroke(left, y);
    if (right > stroke_.right) stroke_.right = right;
  }

  // The plane is black until the first pixel is drawn; a program that never draws (the library
  // maker) never holds it.
  void make_pixels();
  static constexpr std::array<std::uint8_t, kPixelWidth> kBlackRow{};
  std::unique_ptr<std::uint8_t[]> pixels_;
  std::uint64_t revision_ = 0;
  std::array<std::uint64_t, kBands> band_revisions_{};
  std::array<std::uint32_t, kBands * kBlocksAcross> block_revisions_{};
  PixelBox stroke_;
};

}  // namespace krsx
