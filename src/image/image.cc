/*
 * Stores pixels in one row-major byte array, where at() and set() compute the same index without a
 * bounds check; the constructor and fill_rect() draw through set().
 */
#include "image/image.h"
#include "base/index.h"

#include <algorithm>

namespace krsx {

Image::Image(int width, int height, Rgb fill)
    : width_(width), height_(height), bytes_(as_index(width) * as_index(height) * 3) {
  fill_rect(0, 0, width, height, fill);
}

Rgb Image::at(int x, int y) const {
  std::size_t at = (as_index(y) * as_index(width_) + as_index(x)) * 3;
  return Rgb{bytes_[at], bytes_[at + 1], bytes_[at + 2]};
}

void Image::set(int x, int y, Rgb colour) {
  // In an image 7 wide, pixel (6, 2) starts at byte (2 * 7 + 6) * 3 = 60.
  std::size_t at = (as_index(y) * as_index(width_) + as_index(x)) * 3;
  bytes_[at] = colour.red;
  bytes_[at + 1] = colour.green;
  bytes_[at + 2] = colour.blue;
}

// Clipped to the image, so callers may draw past its edges.
void Image::fill_rect(int x, int y, int width, int height, Rgb colour) {
  // With x = -2 and width = 10 on 4 columns, this gives 0 to 4. An empty range draws nothing.
  int left = std::max(x, 0), right = std::min(x + width, width_);
  int top = std::max(y, 0), bottom = std::min(y + height, height_);
  for (int row = top; row < bottom; ++row)
    for (int column = left; column < right; ++column) set(column, row, colour);
}

}  // namespace krsx
