// An RGB image of 8-bit channels, row by row from the top left, three bytes per pixel. The
// screen renderer draws into it and the PNG files and the window display take it as it is.
#pragma once

#include <cstdint>
#include <vector>

namespace krsx {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

class Image {
 public:
  Image() = default;
  // A width x height image filled with one colour.
  Image(int width, int height, Rgb fill = {});

  int width() const { return width_; }
  int height() const { return height_; }
  // Callers keep x and y inside the image.
  Rgb at(int x, int y) const;
  void set(int x, int y, Rgb colour);
  void fill_rect(int x, int y, int width, int height, Rgb colour);

  // width * height * 3 bytes: red, green, blue of each pixel.
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

  bool operator==(const Image&) const = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace krsx
