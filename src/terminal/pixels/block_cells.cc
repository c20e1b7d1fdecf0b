#include "terminal/pixels/block_cells.h"
#include "base/index.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace krsx {
namespace {

constexpr int kQuarterWidth = kBlockCellWidth / 2;
constexpr int kQuarterHeight = kBlockCellHeight / 2;
constexpr int kQuarters = 4;
constexpr int kColours = 8;

// Steps of irrational numbers whose continued fractions are all small: the thresholds of
// neighbouring cells fall far apart, and every row and every column of cells, also every other
// cell of one, covers 0 to 1 evenly. (Steps near a simple fraction, such as 3/4, would repeat
// after a few cells, and a feature that runs down a column of cells would meet the same few
// thresholds.) The two thresholds of a cell come from two such pairs (the golden ratio's
// fraction and the square root of two; the square roots of three and of six), so that the
// second does not follow the first.
constexpr double kShareStepAcross = 0.6180339887498949;
constexpr double kShareStepDown = 0.41421356237309503;
constexpr double kKeepStepAcross = 0.7320508075688772;
constexpr double kKeepStepDown = 0.4494897427831781;

using Counts = std::array<int, kColours>;

double fraction(double value) { return value - std::floor(value); }

// The counts of each quarter's colours, in one pass over the cell's rows.
void count_quarters(const CellPixels& pixels, Counts (&counts)[kQuarters]) {
  for (Counts& quarter : counts) quarter.fill(0);
  for (int y = 0; y < kBlockCellHeight; ++y) {
    const std::uint8_t* line = &pixels[as_index(y * kBlockCellWidth)];
    Counts& left = counts[as_index((y / kQuarterHeight) * 2)];
    Counts& right = counts[as_index((y / kQuarterHeight) * 2 + 1)];
#pragma GCC unroll 4
    for (int x = 0; x < kQuarterWidth; ++x) {
      ++left[line[x] & 7u];
      ++right[line[x + kQuarterWidth] & 7u];
    }
  }
}

// Systematic sampling: four points, a quarter of the total apart and starting at threshold
// times that step, along the running total of the counts, colours taken from 0 up. Each colour
// gets as many points as its count fills quarters of the total, rounded down or up.
Counts share_out(const Counts& counts, double threshold) {
  Counts shares{};
  int total = 0;
  for (int count : counts) total += count;
  double step = static_cast<double>(total) / kQuarters;
  int colour = 0, running = counts[0];
  for (int point = 0; point < kQuarters; ++point) {
    double at = (point + threshold) * step;
    while (running <= at && colour < kColours - 1) running += counts[as_index(++colour)];
    ++shares[as_index(colour)];
  }
  return shares;
}

// Of the colours allowed (a bit each), the one whose running total of counts first passes
// threshold times their total.
int pick(const Counts& counts, double threshold, unsigned allowed) {
  int total = 0;
  for (int colour = 0; colour < kColours; ++colour)
    if (allowed & (1u << colour)) total += counts[as_index(colour)];
  double goal = threshold * total;
  int running = 0, last = -1;
  for (int colour = 0; colour < kColours; ++colour) {
    if (!(allowed & (1u << colour)) || counts[as_index(colour)] == 0) continue;
    running += counts[as_index(colour)];
    last = colour;
    if (running > goal) return colour;
  }
  return last;
}

// Places `first` in `of_first` quarters and `second` in the others, where the quarters hold
// most of first's pixels beyond second's. Returns the mask of the quarters given `second`.
int place(const Counts (&counts)[kQuarters], int first, int second, int of_first) {
  // The quarters by that surplus, most first, in their order where it is the same: an
  // insertion sort, which is stable and, for four, needs no buffer of its own.
  int surplus[kQuarters];
  for (int q = 0; q < kQuarters; ++q)
    surplus[q] = counts[q][as_index(first)] - counts[q][as_index(second)];
  int order[kQuarters] = {0, 1, 2, 3};
  for (int i = 1; i < kQuarters; ++i) {
    const int quarter = order[i];
    int j = i;
    for (; j > 0 && surplus[quarter] > surplus[order[j - 1]]; --j) order[j] = order[j - 1];
    order[j] = quarter;
  }
  int mask = 0;
  for (int i = of_first; i < kQuarters; ++i) mask |= 1 << order[i];
  return mask;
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

double share_threshold(int row, int column) {
  return fraction(0.5 + kShareStepAcross * column + kShareStepDown * row);
}

double keep_threshold(int row, int column) {
  return fraction(0.5 + kKeepStepAcross * column + kKeepStepDown * row);
}

BlockCell block_cell(const CellPixels& pixels, int row, int column) {
  if (one_colour(pixels)) return BlockCell{0, -1, pixels[0] & 7};
  Counts counts[kQuarters];
  Counts in_cell{};
  count_quarters(pixels, counts);
  for (const Counts& quarter : counts)
    for (std::size_t colour = 0; colour < kColours; ++colour) in_cell[colour] += quarter[colour];
  Counts shares = share_out(in_cell, share_threshold(row, column));

  // Two colours at most: the one of most quarters (then of most pixels) stays, and the other
  // quarters all take one of their colours, each with a chance equal to its share of them.
  int first = 0;
  unsigned used = 0;
  for (int colour = 0; colour < kColours; ++colour) {
    const std::size_t at = as_index(colour), at_first = as_index(first);
    if (shares[at] == 0) continue;
    used |= 1u << colour;
    if (shares[at] > shares[at_first] ||
        (shares[at] == shares[at_first] && in_cell[at] > in_cell[at_first]))
      first = colour;
  }
  unsigned others = used & ~(1u << first);
  if (others == 0) return BlockCell{0, -1, first};
  int second = pick(shares, keep_threshold(row, column), others);
  int of_first = shares[as_index(first)];

  // The colour of more quarters is the background, a tie giving it to the lower number.
  bool first_behind = of_first > 2 || (of_first == 2 && first < second);
  int mask = place(counts, first, second, of_first);
  if (!first_behind) mask ^= 0xF;
  return BlockCell{mask, first_behind ? second : first, first_behind ? first : second};
}

}  // namespace krsx
