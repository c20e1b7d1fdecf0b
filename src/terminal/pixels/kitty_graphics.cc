/*
 * Turns changes of the graphics plane into kitty escape sequences. Each run of cells with pixels
 * is cropped, encoded as PNG, written in base64 and sent in chunks under an id derived from its
 * first cell. KittyPlane remembers the last image and the ids placed in each tile, so an update
 * touches changed tiles only and can delete the runs that vanished.
 */
#include "terminal/pixels/kitty_graphics.h"

#include <algorithm>
#include <variant>

#include "image/png_file.h"
#include "base/index.h"

namespace krsx {
namespace {

// The protocol's largest payload per escape sequence.
constexpr std::size_t kChunkBytes = 4096;

std::string cursor_to(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

}  // namespace

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Through unsigned char first: where char is signed, a byte from 0x80 up would otherwise set
    // the high bits as well.
    unsigned value = static_cast<unsigned>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      value |= static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(value >> 18) & 63];
    out += kDigits[(value >> 12) & 63];
    // Missing bytes become padding: the single byte "M" (77) gives digits 19 and 16, hence "TQ==".
    out += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[value & 63] : '=';
  }
  return out;
}

std::string kitty_place(const Image& pixels, CellRect rect, std::uint32_t image_id) {
  auto encoded = encode_png(pixels);
  if (!encoded) return {};
  std::string payload = base64(*encoded);
  std::string out = cursor_to(rect.row, rect.column);
  // q=2 keeps the terminal from answering, since its answers would arrive among the keys typed. c
  // and r fit the image to the cells, whatever their real pixel size.
  std::string keys = "a=T,f=100,q=2,C=1,z=0,i=" + std::to_string(image_id) +
                     ",p=1,c=" + std::to_string(rect.columns) + ",r=" + std::to_string(rect.rows);
  // A payload of 5000 characters goes out as 4096 with m=1 and 904 with m=0. The chunk size is a
  // multiple of four, so no base64 group is split.
  for (std::size_t at = 0; at < payload.size() || at == 0; at += kChunkBytes) {
    bool last = at + kChunkBytes >= payload.size();
    // Only the first chunk carries the keys; the others say whether more follows.
    out += "\x1b_G" + (at == 0 ? keys + "," : std::string("q=2,")) + "m=" + (last ? "0" : "1") +
           ";" + payload.substr(at, kChunkBytes) + "\x1b\\";
  }
  return out;
}

std::string kitty_delete(std::uint32_t image_id) {
  return "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(image_id) + "\x1b\\";
}

std::uint32_t kitty_image_id(CellRect run) {
  // Row 2, column 3 gives the first id plus 82. Runs never share a first cell, so their ids
  // differ.
  return kKittyFirstImageId +
         static_cast<std::uint32_t>((run.row - 1) * kTextColumns + (run.column - 1));
}

// In a changed tile each run of cells with pixels is an image of its own, placed over exactly
// those cells; the runs that are gone are deleted.
std::string KittyPlane::update(const Image& graphics) {
  std::string out;
  for (int tile : changed_tiles(sent_, graphics)) {
    std::vector<std::uint32_t> now;
    for (const CellRect& run : cells_with_pixels(graphics, tile_cells(tile))) {
      std::uint32_t id = kitty_image_id(run);
      out += kitty_place(crop_cells(graphics, run), run, id);
      now.push_back(id);
    }
    auto& placed = placed_[static_cast<std::size_t>(tile)];
    for (std::uint32_t id : placed)
      if (std::find(now.begin(), now.end(), id) == now.end()) out += kitty_delete(id);
    placed = std::move(now);
  }
  sent_ = graphics;
  return out;
}

std::string KittyPlane::clear() {
  std::string out;
  for (auto& placed : placed_) {
    for (std::uint32_t id : placed) out += kitty_delete(id);
    placed.clear();
  }
  // An empty image differs in size from the next one, so the next update goes through every tile.
  sent_ = Image();
  return out;
}

}  // namespace krsx
