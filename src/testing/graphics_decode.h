// Decoding of the kitty and sixel output, for the tests that play the terminal: the unit tests of
// the planes beside them and the end-to-end tests of the terminal display. Header-only, so that
// both test binaries take it without a library of its own. Each function reads exactly the
// forms that the planes send; what a terminal must never be sent is added to a problems list
// given by the caller.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"

namespace krsx::test::graphics_decode {

// The bytes of base64 text; bytes outside the alphabet (padding) are passed over.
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

// The decimal number at the front of s, taken off it; 0 when s starts with no digit.
inline int take_number(std::string_view& s) {
  int value = 0;
  while (!s.empty() && s[0] >= '0' && s[0] <= '9') {
    value = value * 10 + (s[0] - '0');
    s.remove_prefix(1);
  }
  return value;
}

// The keys of a kitty command's control part ("a=T,i=3,..."), by name.
inline std::map<std::string, std::string> kitty_keys(std::string_view control) {
  std::map<std::string, std::string> keys;
  while (!control.empty()) {
    auto comma = control.find(',');
    std::string_view pair = control.substr(0, comma);
    auto equals = pair.find('=');
    keys[std::string(pair.substr(0, equals))] = std::string(pair.substr(equals + 1));
    control.remove_prefix(comma == std::string_view::npos ? control.size() : comma + 1);
  }
  return keys;
}

// Which faults of a sixel image are noted beyond paint outside its declared raster, which is
// always one.
struct SixelStrictness {
  bool off_screen = false;   // a pixel beyond the canvas (else it is left out quietly)
  bool stray_bytes = false;  // a byte that is no sixel, repeat, colour or line command
};

// Paints the sixel data that follows the DCS introducer's 'q' (raster attributes first, when
// given) with its top-left pixel at (left, top) of the canvas. Colour registers are read from
// the data itself.
inline void paint_sixel_data(std::string_view s, int left, int top, Image& canvas,
                             std::vector<std::string>& problems, SixelStrictness strict = {}) {
  int width = 0, height = 0;
  if (!s.empty() && s[0] == '"') {
    s.remove_prefix(1);
    take_number(s);
    s.remove_prefix(1);
    take_number(s);
    s.remove_prefix(1);
    width = take_number(s);
    s.remove_prefix(1);
    height = take_number(s);
  }
  Rgb registers[256] = {};
  int colour = 0, x = 0, band = 0;
  auto put = [&](char sixel, int count) {
    int bits = sixel - 63;
    for (int i = 0; i < count; ++i, ++x)
      for (int dy = 0; dy < 6; ++dy) {
        if (!((bits >> dy) & 1)) continue;
        int px = left + x, py = top + band * 6 + dy;
        if (x >= width || band * 6 + dy >= height) {
          problems.push_back("paint outside the raster");
        } else if (px >= canvas.width() || py >= canvas.height()) {
          if (strict.off_screen) problems.push_back("paint off the screen");
        } else {
          canvas.set(px, py, registers[colour]);
        }
      }
  };
  while (!s.empty()) {
    char c = s[0];
    s.remove_prefix(1);
    if (c == '#') {
      int n = take_number(s);
      if (!s.empty() && s[0] == ';') {
        int values[4];  // the colour system, then red, green and blue in percent
        for (int& v : values) {
          s.remove_prefix(1);
          v = take_number(s);
        }
        auto level = [](int percent) { return static_cast<std::uint8_t>(percent * 255 / 100); };
        registers[n] = Rgb{level(values[1]), level(values[2]), level(values[3])};
      }
      colour = n;
    } else if (c == '!') {
      int count = take_number(s);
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
    } else if (strict.stray_bytes) {
      problems.push_back(std::string("unexpected byte ") + c);
    }
  }
}

}  // namespace krsx::test::graphics_decode
