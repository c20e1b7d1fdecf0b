/*
 * Composes the screen one text row at a time: render and render_into both end in render_row_into,
 * which writes the graphics pixels, then the glyphs, then the cursor. That order matters, as each
 * step paints over the one before. A character travels from its Shift-JIS code through UTF-8 to a
 * code point and on to the font, and glyph_of keeps the outcome in glyphs_. Drawing therefore
 * changes that map even in const methods, and a renderer shared between threads needs a lock
 * around it.
 */
#include "render/screen_renderer.h"

#include <array>
#include <optional>
#include <string>

#include "console/sjis.h"

namespace krsx {
namespace {

std::optional<char32_t> first_code_point(const std::string& utf8) {
  if (utf8.empty()) return std::nullopt;
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(utf8[i]); };
  std::uint8_t lead = byte(0);
  std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (utf8.size() < length) return std::nullopt;
  // The mask drops the length marker of the lead byte. For E9 81 93 the length is 3 and the mask
  // 0x3F >> 2 = 0x0F, leaving 9; two continuation bytes of six bits each then give 0x9053.
  const char32_t lead_bits = length == 1 ? 0xFFu : 0x3Fu >> (length - 1);
  char32_t code = lead & lead_bits;
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(i) & 0x3Fu);
  return code;
}

// A one-byte cell shows only printable characters: control bytes are no characters.
std::optional<char32_t> code_point_of(std::uint16_t sjis_code) {
  std::string bytes;
  // Undoes the packing in draw_row: 0x93B9 becomes the bytes 93 B9.
  if (sjis_code > 0xFF) {
    bytes = {static_cast<char>(sjis_code >> 8), static_cast<char>(sjis_code & 0xFF)};
  } else {
    if (sjis_code < 0x20 || sjis_code == 0x7F) return std::nullopt;
    bytes = std::string(1, static_cast<char>(sjis_code));
  }
  auto utf8 = sjis_char_to_utf8(bytes);
  if (!utf8) return std::nullopt;
  return first_code_point(*utf8);
}

// Draws the glyph's full width, not a cell's, so the caller must pick the room: draw_row passes a
// 16-pixel glyph for a pair of cells and never for a single one.
void draw_glyph(Image& image, const Glyph& glyph, int left, int top, Rgb colour) {
  for (int y = 0; y < kCellHeight; ++y)
    for (int x = 0; x < glyph.width; ++x)
      if (glyph.pixel(x, y)) image.set(left + x, top + y, colour);
}

// A box one pixel inside the cells, so that neighbouring placeholders stay apart.
void draw_placeholder(Image& image, int left, int top, int width, Rgb colour) {
  // For one cell at the left edge the box spans x 1 to 6 and y 1 to 14; for a pair, x 1 to 14.
  image.fill_rect(left + 1, top + 1, width - 2, 1, colour);
  image.fill_rect(left + 1, top + kCellHeight - 2, width - 2, 1, colour);
  image.fill_rect(left + 1, top + 1, 1, kCellHeight - 2, colour);
  image.fill_rect(left + width - 2, top + 1, 1, kCellHeight - 2, colour);
}

}  // namespace

Rgb palette_colour(int colour) {
  // Colour 6 is binary 110: red and green at 255, blue at 0, which is yellow.
  auto level = [&](int bit) { return static_cast<std::uint8_t>((colour >> bit) & 1 ? 255 : 0); };
  return Rgb{level(2), level(1), level(0)};
}

// The font is held by reference, and glyphs_ points into it, so it must outlive the renderer and
// stay unchanged.
ScreenRenderer::ScreenRenderer(const BitmapFont& font) : font_(font) {}

Image ScreenRenderer::render(const TextPlane& text, const GraphicsPlane& graphics,
                             RenderOptions options) const {
  Image image(kPixelWidth, kPixelHeight);
  render_into(image, text, graphics, options);
  return image;
}

void ScreenRenderer::render_into(Image& image, const TextPlane& text, const GraphicsPlane& graphics,
                                 RenderOptions options) const {
  // render_row_into writes through a raw pointer without checking the size, so an image of other
  // dimensions is replaced first.
  if (image.width() != kPixelWidth || image.height() != kPixelHeight)
    image = Image(kPixelWidth, kPixelHeight);
  for (int row = 1; row <= kTextRows; ++row) render_row_into(image, text, graphics, row, options);
}

void ScreenRenderer::render_row_into(Image& image, const TextPlane& text,
                                     const GraphicsPlane& graphics, int row,
                                     RenderOptions options) const {
  // The graphics plane a row at a time through the palette: a pixel at a time through at() and
  // set() was a third of the page's run.
  std::array<Rgb, 8> palette;
  for (int colour = 0; colour < 8; ++colour)
    palette[static_cast<std::size_t>(colour)] = palette_colour(colour);
  const int top = (row - 1) * kCellHeight;
  // Three bytes a pixel with no padding between rows: text row 3 starts at pixel row 32, byte 32 *
  // 640 * 3 = 61440.
  std::uint8_t* out = image.bytes().data() + static_cast<std::size_t>(top) * kPixelWidth * 3;
  for (int y = top; y < top + kCellHeight; ++y) {
    const std::uint8_t* pixels = graphics.row(y);
    for (int x = 0; x < kPixelWidth; ++x, out += 3) {
      // The mask keeps the index within the eight palette entries.
      const Rgb& rgb = palette[pixels[x] & 7];
      out[0] = rgb.red;
      out[1] = rgb.green;
      out[2] = rgb.blue;
    }
  }
  draw_row(image, text, row);
  // The column may stand past the last cell, and then no underline is drawn.
  if (options.cursor && text.cursor_row() == row && text.cursor_column() <= kTextColumns) {
    image.fill_rect((text.cursor_column() - 1) * kCellWidth, row * kCellHeight - 2, kCellWidth, 2,
                    palette_colour(text.colour()));
  }
}

void ScreenRenderer::draw_row(Image& image, const TextPlane& text, int row) const {
  int top = (row - 1) * kCellHeight;
  for (int column = 1; column <= kTextColumns; ++column) {
    const Cell& cell = text.at(row, column);
    int left = (column - 1) * kCellWidth;
    Rgb colour = palette_colour(cell.colour);
    // The column test comes first, so that the cell after the last column is never asked for.
    bool pair = cell.kind == CellKind::lead && column < kTextColumns &&
                text.at(row, column + 1).kind == CellKind::trail;
    if (pair) {
      auto code = static_cast<std::uint16_t>(cell.byte << 8 | text.at(row, column + 1).byte);
      const Glyph* glyph = glyph_of(code);
      if (!glyph)
        draw_placeholder(image, left, top, 2 * kCellWidth, colour);
      else
        draw_glyph(image, *glyph, glyph->width == 8 ? left + kCellWidth / 2 : left, top, colour);
      // Together with the loop's own step this passes over the trail cell, which would otherwise
      // be drawn as a box.
      ++column;
      continue;
    }
    if (cell.kind == CellKind::single && cell.byte == ' ') continue;
    // A single cell, or half of a character whose other half is gone.
    const Glyph* glyph = cell.kind == CellKind::single ? glyph_of(cell.byte) : nullptr;
    // A 16-pixel glyph would spill into the next cell, so a single cell gets a box instead.
    if (glyph && glyph->width == 8)
      draw_glyph(image, *glyph, left, top, colour);
    else
      draw_placeholder(image, left, top, kCellWidth, colour);
  }
}

const Glyph* ScreenRenderer::glyph_of(std::uint16_t sjis_code) const {
  // The entry starts as nullptr and stays so when conversion or lookup fails, so a missing
  // character is not looked up again each frame.
  auto [it, inserted] = glyphs_.try_emplace(sjis_code, nullptr);
  if (inserted) {
    if (auto code_point = code_point_of(sjis_code)) it->second = font_.find(*code_point);
  }
  return it->second;
}

}  // namespace krsx
