#include "console/screen.h"

#include <algorithm>

#include "console/sjis.h"

namespace krsx {

TextPlane::TextPlane() { clear(); }

const Cell& TextPlane::at(int row, int column) const {
  return cells_[std::clamp(row, 1, kTextRows) - 1][std::clamp(column, 1, kTextColumns) - 1];
}

Cell& TextPlane::cell(int row, int column) { return cells_[row - 1][column - 1]; }

void TextPlane::clear() {
  for (auto& row : cells_) row.fill(Cell{' ', static_cast<std::uint8_t>(colour_), CellKind::single});
  cursor_row_ = 1;
  cursor_column_ = 1;
  ++revision_;
}

void TextPlane::locate(int row, int column) {
  cursor_row_ = std::clamp(row, 1, kTextRows);
  cursor_column_ = std::clamp(column, 1, kTextColumns);
}

void TextPlane::set_colour(int colour) { colour_ = colour & 7; }

void TextPlane::put(std::string_view sjis) {
  for (std::size_t i = 0; i < sjis.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(sjis[i]);
    if (is_sjis_lead(byte) && i + 1 < sjis.size()) {
      if (cursor_column_ == kTextColumns) advance_row();
      put_cell(byte, CellKind::lead);
      put_cell(static_cast<std::uint8_t>(sjis[++i]), CellKind::trail);
    } else {
      put_cell(byte, CellKind::single);
    }
  }
}

void TextPlane::put_cell(std::uint8_t byte, CellKind kind) {
  if (cursor_column_ > kTextColumns) advance_row();
  // Overwriting half of a two-byte character leaves its other half as a blank.
  Cell& target = cell(cursor_row_, cursor_column_);
  if (target.kind == CellKind::lead && kind != CellKind::lead && cursor_column_ < kTextColumns)
    cell(cursor_row_, cursor_column_ + 1) = Cell{' ', target.colour, CellKind::single};
  if (target.kind == CellKind::trail && kind != CellKind::trail && cursor_column_ > 1)
    cell(cursor_row_, cursor_column_ - 1) = Cell{' ', target.colour, CellKind::single};
  target = Cell{byte, static_cast<std::uint8_t>(colour_), kind};
  ++cursor_column_;
  ++revision_;
}

void TextPlane::new_line() {
  advance_row();
  ++revision_;
}

// The cursor moves to column 1 of the next row; below row 24 the rows 1 to 24 scroll up.
void TextPlane::advance_row() {
  cursor_column_ = 1;
  if (cursor_row_ < kScrollRows) {
    ++cursor_row_;
    return;
  }
  if (cursor_row_ > kScrollRows) return;  // row 25 does not scroll
  std::move(cells_.begin() + 1, cells_.begin() + kScrollRows, cells_.begin());
  cells_[kScrollRows - 1].fill(Cell{' ', static_cast<std::uint8_t>(colour_), CellKind::single});
  ++revision_;
}

std::string TextPlane::row_bytes(int row) const {
  std::string bytes;
  for (int column = 1; column <= kTextColumns; ++column) bytes += static_cast<char>(at(row, column).byte);
  return bytes;
}

GraphicsPlane::GraphicsPlane() = default;

int GraphicsPlane::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= kPixelWidth || y >= kPixelHeight) return 0;
  return pixels_[static_cast<std::size_t>(y) * kPixelWidth + x];
}

void GraphicsPlane::plot(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= kPixelWidth || y >= kPixelHeight) return;
  pixels_[static_cast<std::size_t>(y) * kPixelWidth + x] = static_cast<std::uint8_t>(colour & 7);
  ++revision_;
}

void GraphicsPlane::clear() {
  pixels_.fill(0);
  ++revision_;
}

}  // namespace krsx
