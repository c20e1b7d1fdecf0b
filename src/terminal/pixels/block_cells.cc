#include "terminal/pixels/block_cells.h"
#include "base/index.h"

#include <cstring>

namespace krsx {
namespace {

constexpr int kRoadColour = 6;
constexpr int kQuarterWidth = kBlockCellWidth / 2;
constexpr int kQuarterHeight = kBlockCellHeight / 2;

// True when colour a goes before colour b in a quarter holding counts[] pixels of each.
bool wins_in_quarter(int a, int b, const int counts[8]) {
  if (colour_rank(a) != colour_rank(b)) return colour_rank(a) > colour_rank(b);
  if (counts[a] != counts[b]) return counts[a] > counts[b];
  return a < b;
}

int quarter_colour(const CellPixels& pixels, int quarter) {
  int counts[8] = {};
  int x0 = (quarter % 2) * kQuarterWidth;
  int y0 = (quarter / 2) * kQuarterHeight;
  for (int y = y0; y < y0 + kQuarterHeight; ++y)
    for (int x = x0; x < x0 + kQuarterWidth; ++x) ++counts[pixels[as_index(y * kBlockCellWidth + x)] & 7];
  int best = -1;
  for (int colour = 1; colour < 8; ++colour) {
    if (colour == kRoadColour || counts[colour] == 0) continue;
    if (best < 0 || wins_in_quarter(colour, best, counts)) best = colour;
  }
  if (best >= 0) return best;
  return counts[kRoadColour] > 0 && counts[kRoadColour] >= counts[0] ? kRoadColour : 0;
}

// Most cells of a frame are one colour (black, or the inside of a road).
bool one_colour(const CellPixels& pixels) {
  const std::uint64_t expected = pixels[0] * 0x0101010101010101ull;
  for (std::size_t at = 0; at < pixels.size(); at += sizeof expected) {
    std::uint64_t word;
    std::memcpy(&word, pixels.data() + at, sizeof word);
    if (word != expected) return false;
  }
  return true;
}

}  // namespace

int colour_rank(int colour) {
  switch (colour & 7) {
    case 0: return 0;
    case 6: return 1;
    case 2:
    case 5: return 2;
    case 4: return 4;
    default: return 3;  // 1 oil and dirt, 3 water, 7 snow
  }
}

BlockCell block_cell(const CellPixels& pixels) {
  // Every quarter takes the one colour, and so does the cell.
  if (one_colour(pixels)) return BlockCell{0, -1, pixels[0] & 7};
  int quarters[4];
  int count[8] = {};
  for (int q = 0; q < 4; ++q) ++count[quarters[q] = quarter_colour(pixels, q)];

  int first = -1;
  for (int colour = 0; colour < 8; ++colour) {
    if (count[colour] == 0) continue;
    if (first < 0 || colour_rank(colour) > colour_rank(first) ||
        (colour_rank(colour) == colour_rank(first) && count[colour] > count[first]))
      first = colour;
  }
  int second = -1;
  for (int colour = 0; colour < 8; ++colour) {
    if (colour == first || count[colour] == 0) continue;
    if (second < 0 || count[colour] > count[second] ||
        (count[colour] == count[second] && colour_rank(colour) > colour_rank(second)))
      second = colour;
  }
  if (second < 0) return BlockCell{0, -1, first};

  bool first_behind = count[first] > 4 - count[first] ||
                      (count[first] * 2 == 4 && colour_rank(first) < colour_rank(second));
  int background = first_behind ? first : second;
  int foreground = first_behind ? second : first;
  int mask = 0;
  for (int q = 0; q < 4; ++q) {
    bool in_first = quarters[q] == first;
    if (in_first != first_behind) mask |= 1 << q;
  }
  return BlockCell{mask, foreground, background};
}

}  // namespace krsx
