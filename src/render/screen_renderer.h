// The emulated screen as the old machine composed it, in a 640x400 RGB image: the graphics
// plane first, then the text plane over it. Each cell is 8x16 pixels; a glyph's set pixels are
// drawn in the cell's colour and everything else of the cell lets the graphics show through.
// Cell widths come from the Shift-JIS bytes (a lead and trail cell make one 16-pixel character);
// a two-byte character whose glyph is only 8 pixels wide is centred in its two cells, and a
// character the font lacks is drawn as a box. The window, the screenshots and the terminal pixel
// encoders all take their pixels from here, so every front end shows the same screen.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "render/bitmap_font.h"
#include "console/screen.h"
#include "image/image.h"

namespace krsx {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// The eight digital colours: bit 0 blue, bit 1 green, bit 2 red.
Rgb palette_colour(int colour);

struct RenderOptions {
  // An underline at the cursor cell in the current colour, for a display that takes typing.
  bool cursor = false;
};

class ScreenRenderer {
 public:
  explicit ScreenRenderer(const BitmapFont& font = BitmapFont::standard());

  Image render(const TextPlane& text, const GraphicsPlane& graphics,
               RenderOptions options = {}) const;
  // Draws into an image of 640x400 that the caller keeps, to save the allocation per frame.
  void render_into(Image& image, const TextPlane& text, const GraphicsPlane& graphics,
                   RenderOptions options = {}) const;
  // Text row `row` (1 to 25) and the 16 pixel rows behind it, with the cursor if it stands in
  // that row, into a 640x400 image: nothing of a row is drawn outside its 16 pixel rows, so a
  // display that knows which rows changed draws only those (render_into draws them all).
  void render_row_into(Image& image, const TextPlane& text, const GraphicsPlane& graphics, int row,
                       RenderOptions options = {}) const;

 private:
  const Glyph* glyph_of(std::uint16_t sjis_code) const;
  void draw_row(Image& image, const TextPlane& text, int row) const;

  const BitmapFont& font_;
  // Shift-JIS code (one byte, or lead << 8 | trail) to its glyph; nullptr for a placeholder.
  mutable std::unordered_map<std::uint16_t, const Glyph*> glyphs_;
};

}  // namespace krsx
