// The pixels behind one text cell (8x16) as a quadrant block character: each quarter (4x8
// pixels) takes one colour, and the cell shows at most two of them, one as the character's
// foreground and one as its background.
//
// A quarter covers 4 x 8 tiles of a preview, where lane borders, grass edges and obstacles are
// one tile wide: no choice of one colour per quarter can show both the road and its borders. So
// the quarters keep the preview's proportions instead. Each colour gets as many of the cell's
// four quarters as its pixels fill quarters of the cell, rounded down or up: the cell's place on
// the screen gives it a threshold from a low-discrepancy sequence (neighbouring cells along a
// row and down a column get thresholds spread evenly over 0 to 1), and four points that far into
// each quarter of the cell's pixels, colours counted from 0 up, pick the colours. Over a preview
// the roundings even out, so each colour covers about as many quarters as its pixels fill,
// one-pixel features included (a border of 16 of a cell's 128 pixels takes one quarter in about
// every second cell down its column).
//
// A cell shows two colours: where the quarters come out in more, the colour of most quarters
// (then of most pixels) stays, and the other quarters all take one of their colours, each with a
// chance equal to its share of them (from a second threshold of the cell), so that the limit
// favours no colour. The quarters go where their colours' pixels are. Of the two colours, the one
// of more quarters is the background (a tie giving it to the lower colour number). A cell never
// shows a colour that none of its pixels has, and the same pixels at the same place always give
// the same cell.
#pragma once

#include <array>
#include <cstdint>

namespace krsx {

inline constexpr int kBlockCellWidth = 8;
inline constexpr int kBlockCellHeight = 16;

// Colours 0 to 7, row by row from the top left.
using CellPixels = std::array<std::uint8_t, kBlockCellWidth * kBlockCellHeight>;

struct BlockCell {
  // Quarters drawn in the foreground: bit 0 upper left, 1 upper right, 2 lower left, 3 lower
  // right. 0: the whole cell is the background, and foreground is -1.
  int mask = 0;
  int foreground = -1;
  int background = 0;
  bool operator==(const BlockCell&) const = default;
};

// The two thresholds, 0 to 1, of the cell at row and column: where the shares are rounded, and
// which colour keeps the quarters of a third one.
double share_threshold(int row, int column);
double keep_threshold(int row, int column);

// The cell at row and column (1-based) of the text screen; its place picks the thresholds.
BlockCell block_cell(const CellPixels& pixels, int row, int column);

}  // namespace krsx
