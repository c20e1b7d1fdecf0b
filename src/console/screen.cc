#include "console/screen.h"

#include <algorithm>

#include "console/sjis.h"

namespace krsx {

TextPlane::TextPlane() { clear(); }

Cell& TextPlane::cell(int row, int column) { return at_place(at_place(cells_, row), column); }

void TextPlane::clear() {
  for (auto& row : cells_)
    row.fill(Cell{' ', static_cast<std::uint8_t>(colour_), CellKind::single});
  cursor_row_ = 1;
  cursor_column_ = 1;
  ++revision_;
}

void TextPlane::set_colour(int colour) { colour_ = colour & 7; }

namespace {

// Bytes below 0x81 (most of what is printed) never start a two-byte character.
bool starts_pair(std::string_view sjis, std::size_t i) {
  auto byte = static_cast<std::uint8_t>(sjis[i]);
  return byte >= 0x81 && is_sjis_lead(byte) && i + 1 < sjis.size();
}

// Whether no byte can begin a two-byte character.
bool all_single_bytes(std::string_view bytes) {
  for (char byte : bytes) {
    if (static_cast<std::uint8_t>(byte) >= 0x81) return false;
  }
  return true;
}

}  // namespace

void TextPlane::put(std::string_view sjis) {
  // Most prints are a few one-byte characters that fit in the cursor's row.
  if (cursor_column_ <= kTextColumns &&
      sjis.size() <= static_cast<std::size_t>(kTextColumns + 1 - cursor_column_) &&
      all_single_bytes(sjis)) {
    put_singles(sjis);
    return;
  }
  std::size_t i = 0;
  while (i < sjis.size()) {
    if (starts_pair(sjis, i)) {
      if (cursor_column_ == kTextColumns) advance_row();
      put_cell(static_cast<std::uint8_t>(sjis[i]), CellKind::lead);
      put_cell(static_cast<std::uint8_t>(sjis[i + 1]), CellKind::trail);
      i += 2;
      continue;
    }
    // The one-byte characters up to the next two-byte one or the end of the row, in one go.
    if (cursor_column_ > kTextColumns) advance_row();
    std::size_t end =
        std::min(sjis.size(), i + static_cast<std::size_t>(kTextColumns + 1 - cursor_column_));
    std::size_t run_end = i + 1;
    while (run_end < end && !starts_pair(sjis, run_end)) ++run_end;
    put_singles(sjis.substr(i, run_end - i));
    i = run_end;
  }
}

// put_cell for each byte, without its row checks: the bytes all land in the cursor's row.
void TextPlane::put_singles(std::string_view bytes) {
  Cell* row = at_place(cells_, cursor_row_).data();
  const auto colour = static_cast<std::uint8_t>(colour_);
  // The column is kept in a local: the cell writes would otherwise make the compiler store the
  // member after every byte.
  int index = cursor_column_ - 1;
  for (char byte : bytes) {
    Cell& target = row[index];
    // Overwriting half of a two-byte character leaves its other half as a blank.
    if (target.kind != CellKind::single) {
      if (target.kind == CellKind::lead && index + 1 < kTextColumns)
        row[index + 1] = Cell{' ', target.colour, CellKind::single};
      else if (target.kind == CellKind::trail && index > 0)
        row[index - 1] = Cell{' ', target.colour, CellKind::single};
    }
    target = Cell{static_cast<std::uint8_t>(byte), colour, CellKind::single};
    ++index;
  }
  cursor_column_ = index + 1;
  revision_ += bytes.size();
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
  std::string bytes(kTextColumns, ' ');
  const auto& cells = row_cells(std::clamp(row, 1, kTextRows));
  for (std::size_t column = 0; column < cells.size(); ++column)
    bytes[column] = static_cast<char>(cells[column].byte);
  return bytes;
}

GraphicsPlane::GraphicsPlane() = default;

GraphicsPlane::GraphicsPlane(const GraphicsPlane& other)
    : revision_(other.revision_),
      band_revisions_(other.band_revisions_),
      block_revisions_(other.block_revisions_),
      stroke_(other.stroke_) {
  if (!other.pixels_) return;
  make_pixels();
  std::copy_n(other.pixels_.get(), static_cast<std::size_t>(kPixelWidth) * kPixelHeight,
              pixels_.get());
}

GraphicsPlane& GraphicsPlane::operator=(const GraphicsPlane& other) {
  if (this != &other) *this = GraphicsPlane(other);
  return *this;
}

void GraphicsPlane::make_pixels() {
  pixels_ = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(kPixelWidth) * kPixelHeight);
}

void GraphicsPlane::clear() {
  if (pixels_) std::fill_n(pixels_.get(), static_cast<std::size_t>(kPixelWidth) * kPixelHeight, 0);
  stroke_ = PixelBox{};
  ++revision_;
  for (auto& band : band_revisions_) ++band;
  for (auto& block : block_revisions_) ++block;
}

}  // namespace krsx
