// The terminal cells that show the two planes, as a pure function of them: each text cell as
// its UTF-8 glyph in its colour, a two-byte character as a lead cell and a trail cell, and each
// blank text cell as the quadrant block character that approximates its 8x16 pixels
// (block_cells.h). The terminal display draws these cells; benchmarks and tests call them alone.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace krsx {

// The UTF-8 glyph of one terminal cell, held in the cell itself, so that a frame compares and
// copies cells as a few plain bytes. Every glyph a cell shows takes three bytes at most (a
// Shift-JIS character is a code point below U+10000, a block character is one too); one longer
// than the room shows as "?", as any character without a glyph does.
class CellGlyph {
 public:
  static constexpr std::size_t kRoom = 7;
  constexpr CellGlyph() = default;
  // Not explicit: cells are written with their glyphs as literals and strings.
  constexpr CellGlyph(std::string_view utf8) {
    if (utf8.size() > kRoom) utf8 = "?";
    for (std::size_t i = 0; i < utf8.size(); ++i) bytes_[i] = utf8[i];
    bytes_[kRoom] = static_cast<char>(utf8.size());
  }
  constexpr CellGlyph(const char* utf8) : CellGlyph(std::string_view(utf8)) {}
  CellGlyph(const std::string& utf8) : CellGlyph(std::string_view(utf8)) {}
  constexpr std::string_view view() const {
    return {bytes_.data(), static_cast<std::size_t>(bytes_[kRoom])};
  }
  constexpr operator std::string_view() const { return view(); }
  constexpr bool empty() const { return bytes_[kRoom] == 0; }
  // The bytes past the glyph are always zero, and the last one holds its size: two glyphs are
  // the same when their eight bytes are, one comparison of two words.
  friend constexpr bool operator==(const CellGlyph& a, const CellGlyph& b) {
    return std::bit_cast<std::uint64_t>(a.bytes_) == std::bit_cast<std::uint64_t>(b.bytes_);
  }
  friend std::ostream& operator<<(std::ostream& out, const CellGlyph& glyph) {
    return out << glyph.view();
  }

 private:
  std::array<char, kRoom + 1> bytes_{};
};

// What one terminal cell shows. A two-byte character is a lead cell holding the glyph and a trail
// cell with an empty glyph.
struct ShownCell {
  enum class Part : std::uint8_t { single, lead, trail };
  CellGlyph glyph;  // empty: unknown (never matches) or a trail
  int foreground = -1;
  int background = -1;
  Part part = Part::single;
  bool operator==(const ShownCell&) const = default;
};

using ShownLine = std::array<ShownCell, kTextColumns>;

// The machine's colour numbers in the ANSI palette, whose red and blue are the other way round.
inline constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
using ShownScreen = std::array<ShownLine, kTextRows>;

// The terminal cells for the two planes.
ShownScreen render_screen(const TextPlane& text, const GraphicsPlane& graphics);
// The same for one row, 1 to 25; without graphics the blank cells stay blank. The blank cells
// whose column is set in `kept` keep what line holds: they were rendered from the same pixels
// before (a blank cell's block is a function of its pixels and its place alone).
using KeptColumns = std::array<bool, kTextColumns>;
void render_row(const TextPlane& text, const GraphicsPlane* graphics, int row, ShownLine& line,
                const KeptColumns* kept = nullptr);
// The block character and colours for the pixels behind one text cell.
ShownCell render_pixels(const GraphicsPlane& graphics, int row, int column);
// Whether a text cell lets the pixels behind it show (a blank).
inline bool shows_pixels(const Cell& cell) {
  return cell.kind == CellKind::single && cell.byte == ' ';
}

}  // namespace krsx
