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

#include "console/screen_renderer.h"
#include "console/sixel_graphics.h"
#include "image/image.h"
#include "image/png_file.h"

namespace krsx::test {

inline std::string unbase64(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v = value(c);
    if (v < 0) continue;
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

inline int number(std::string_view& s) {
  int value = 0;
  while (!s.empty() && s[0] >= '0' && s[0] <= '9') {
    value = value * 10 + (s[0] - '0');
    s.remove_prefix(1);
  }
  return value;
}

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
          row_ = parameters.empty() ? 1 : number(parameters);
          if (!parameters.empty()) parameters.remove_prefix(1);
          column_ = parameters.empty() ? 1 : number(parameters);
        }
        bytes.remove_prefix(std::min(end + 1, bytes.size()));
      } else if (bytes.substr(0, 3) == "\x1b_G" || bytes.substr(0, 2) == "\x1bP") {
        auto end = bytes.find("\x1b\\");
        if (end == std::string_view::npos) {
          problems.push_back("a string without its end");
          return;
        }
        if (bytes[1] == '_') take_kitty(bytes.substr(3, end - 3));
        else paint_sixel(bytes.substr(2, end - 2));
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
            out.set(px, py, placed.pixels.at(x * placed.pixels.width() / width,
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
    std::map<std::string, std::string> keys;
    std::string_view control = command.substr(0, semicolon);
    while (!control.empty()) {
      auto comma = control.find(',');
      std::string_view pair = control.substr(0, comma);
      auto equals = pair.find('=');
      keys[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
      control.remove_prefix(comma == std::string_view::npos ? control.size() : comma + 1);
    }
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
    auto image = decode_png(unbase64(payload_));
    if (first_keys_["a"] != "T" || first_keys_["C"] != "1") problems.push_back("unexpected keys");
    if (!std::holds_alternative<Image>(image)) {
      problems.push_back("a payload that is no PNG");
    } else {
      placements[std::stoul(first_keys_["i"])] =
          Placement{row_, column_, std::stoi(first_keys_["r"]), std::stoi(first_keys_["c"]),
                    std::stoi(first_keys_["z"]), std::get<Image>(image)};
    }
    payload_.clear();
    first_keys_.clear();
  }

  void paint_sixel(std::string_view s) {
    sixel_origins.emplace_back(row_, column_);
    auto q = s.find('q');
    s.remove_prefix(q + 1);
    int width = 0, height = 0;
    if (!s.empty() && s[0] == '"') {
      s.remove_prefix(1);
      number(s);
      s.remove_prefix(1);
      number(s);
      s.remove_prefix(1);
      width = number(s);
      s.remove_prefix(1);
      height = number(s);
    }
    Rgb registers[256] = {};
    int colour = 0, x = 0, band = 0;
    int left = (column_ - 1) * cell_.width, top = (row_ - 1) * cell_.height;
    auto put = [&](char sixel, int count) {
      int bits = sixel - 63;
      for (int i = 0; i < count; ++i, ++x)
        for (int dy = 0; dy < 6; ++dy) {
          if (!((bits >> dy) & 1)) continue;
          int px = left + x, py = top + band * 6 + dy;
          if (x >= width || band * 6 + dy >= height) {
            problems.push_back("paint outside the raster");
          } else if (px >= canvas_.width() || py >= canvas_.height()) {
            problems.push_back("paint off the screen");
          } else {
            canvas_.set(px, py, registers[colour]);
          }
        }
    };
    while (!s.empty()) {
      char c = s[0];
      s.remove_prefix(1);
      if (c == '#') {
        int n = number(s);
        if (!s.empty() && s[0] == ';') {
          int values[4];
          for (int& v : values) {
            s.remove_prefix(1);
            v = number(s);
          }
          auto level = [](int percent) { return static_cast<std::uint8_t>(percent * 255 / 100); };
          registers[n] = Rgb{level(values[1]), level(values[2]), level(values[3])};
        }
        colour = n;
      } else if (c == '!') {
        int count = number(s);
        char sixel = s[0];
        s.remove_prefix(1);
        put(sixel, count);
      } else if (c == '$') {
        x = 0;
      } else if (c == '-') {
        x = 0;
        ++band;
      } else if (c >= '?' && c <= '~') {
        put(c, 1);
      }
    }
  }

  CellSize cell_;
  Image canvas_;
  int row_ = 1, column_ = 1;
  std::map<std::string, std::string> first_keys_;
  std::string payload_;
};

}  // namespace krsx::test
