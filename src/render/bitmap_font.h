// A bitmap font of 16-pixel-high glyphs, 8 pixels wide (half-width) or 16 (full-width), keyed by
// Unicode code point, in the GNU Unifont .hex form ("4E00:" and 32 or 64 hex digits a line).
// The window and the screenshots draw the text plane with it; the standard font is Debian's
// unifont_jp.hex, read once from the installed package when the first screen is rendered.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <unordered_map>

#include "base/index.h"

namespace krsx {

struct Glyph {
  int width = 8;  // 8 or 16
  // One entry per pixel row, top first; bit 15 is the leftmost pixel (an 8-wide glyph uses
  // bits 15 to 8).
  std::array<std::uint16_t, 16> rows{};
  bool pixel(int x, int y) const { return (rows[as_index(y)] >> (15 - x)) & 1; }
};

class BitmapFont {
 public:
  BitmapFont() = default;
  // Lines that are not glyphs of 16 rows (comments, other heights) are passed over.
  static BitmapFont from_hex(std::istream& in);
  // An empty font when the file cannot be read.
  static BitmapFont from_hex_file(const std::string& path);
  // unifont_jp.hex from the usual install places, loaded on first use; empty when not installed
  // (every character then shows as a placeholder box).
  static const BitmapFont& standard();
  // Where standard() found its glyphs; empty when it found none.
  static const std::string& standard_path();

  const Glyph* find(char32_t code_point) const;
  std::size_t size() const { return glyphs_.size(); }

 private:
  std::unordered_map<char32_t, Glyph> glyphs_;
};

}  // namespace krsx
