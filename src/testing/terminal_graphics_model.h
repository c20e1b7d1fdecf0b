// A model of a terminal that shows pixels, for the tests of the terminal display's kitty and
// sixel output: it follows the cursor moves (CSI row;col H), keeps the images placed with kitty
// graphics commands (chunks, a=d deletes; a=q queries are passed over) and paints sixel images
// at the cursor cell on a canvas of cells of the given pixel size. Text and other sequences are
// passed over (EmulatedScreen shows the text). What a display must never send is noted in
// problems.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "testing/graphics_decode.h"
#include "render/screen_renderer.h"
#include "terminal/pixels/sixel_graphics.h"
#include "image/image.h"
#include "image/png_file.h"

namespace krsx::test {

// What a pixel-capable terminal makes of the output: it follows the cursor moves (CSI row;col H),
// keeps the images placed with kitty commands (chunks, a=d deletes; a=q queries are passed over)
// and paints sixel images at the cursor cell on a canvas of cells of the given size. Text and
// other sequences are passed over. What a display must never send is noted in problems.
class PixelTerminal {
 public:
  struct Placement {
    int row, column, rows, columns, z;
    Image pixels;
  };

  explicit PixelTerminal(CellSize cell = {})
      : cell_(cell), canvas_(kTextColumns * cell.width, kTextRows * cell.height) {}

  void feed(std::string_view bytes) {
    while (!bytes.empty()) {
      if (bytes.substr(0, 2) == "\x1b[") {
        std::size_t end = 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        std::string_view parameters = bytes.substr(2, end - 2);
        if (end < bytes.size() && bytes[end] == 'H') {
          row_ = parameters.empty() ? 1 : graphics_decode::take_number(parameters);
          if (!parameters.empty()) parameters.remove_prefix(1);
          column_ = parameters.empty() ? 1 : graphics_decode::take_number(parameters);
        }
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
      } else if (bytes.substr(0, 3) == "\x1b_G" || bytes.substr(0, 2) == "\x1bP") {
        auto end = bytes.find("\x1b\\");
        if (end == std::string_view::npos) {
          problems.push_back("a string without its end");
          return;
        }
        if (bytes[1] == '_')
          take_kitty(bytes.substr(3, end - 3));
        else
          paint_sixel(bytes.substr(2, end - 2));
        bytes.remove_prefix(end + 2);
      } else {
        bytes.remove_prefix(1);
      }
    }
  }

  // The kitty images over black, each scaled to the 8x16-pixel cells it was placed over.
  Image kitty_canvas() const {
    Image out(kPixelWidth, kPixelHeight);
    for (const auto& [id, placed] : placements) {
      int width = placed.columns * kCellWidth, height = placed.rows * kCellHeight;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          int px = (placed.column - 1) * kCellWidth + x, py = (placed.row - 1) * kCellHeight + y;
          if (px < kPixelWidth && py < kPixelHeight)
            out.set(px, py,
                    placed.pixels.at(x * placed.pixels.width() / width,
                                     y * placed.pixels.height() / height));
        }
    }
    return out;
  }
  const Image& sixel_canvas() const { return canvas_; }

  std::map<unsigned long, Placement> placements;
  std::vector<std::pair<int, int>> sixel_origins;  // row, column of each sixel image
  std::vector<std::string> problems;

 private:
  void take_kitty(std::string_view command) {
    auto semicolon = command.find(';');
    auto keys = graphics_decode::kitty_keys(command.substr(0, semicolon));
    if (keys["a"] == "q") return;  // the probe
    if (keys["q"] != "2") problems.push_back("a command without q=2");
    if (keys["a"] == "d") {
      placements.erase(std::stoul(keys["i"]));
      return;
    }
    std::string_view chunk =
        semicolon == std::string_view::npos ? "" : command.substr(semicolon + 1);
    if (chunk.size() > 4096) problems.push_back("a chunk above 4096 bytes");
    if (payload_.empty() && first_keys_.empty()) first_keys_ = keys;
    payload_ += chunk;
    if (keys["m"] == "1") return;
    auto image = decode_png(graphics_decode::unbase64(payload_));
    if (first_keys_["a"] != "T" || first_keys_["C"] != "1") problems.push_back("unexpected keys");
    if (!image) {
      problems.push_back("a payload that is no PNG");
    } else {
      placements[std::stoul(first_keys_["i"])] = Placement{row_,
                                                           column_,
                                                           std::stoi(first_keys_["r"]),
                                                           std::stoi(first_keys_["c"]),
                                                           std::stoi(first_keys_["z"]),
                                                           *image};
    }
    payload_.clear();
    first_keys_.clear();
  }

  void paint_sixel(std::string_view s) {
    sixel_origins.emplace_back(row_, column_);
    s.remove_prefix(s.find('q') + 1);
    graphics_decode::paint_sixel_data(s, (column_ - 1) * cell_.width, (row_ - 1) * cell_.height,
                                      canvas_, problems, {.off_screen = true});
  }

  CellSize cell_;
  Image canvas_;
  int row_ = 1, column_ = 1;
  std::map<std::string, std::string> first_keys_;
  std::string payload_;
};

}  // namespace krsx::test
