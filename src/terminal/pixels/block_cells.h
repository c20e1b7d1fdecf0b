// The pixels behind one text cell (8x16) as a quadrant block character: each quarter (4x8
// pixels) takes one colour, and the cell shows at most two of them, one as the character's
// foreground and one as its background.
//
// The previews are built from one-pixel features (an obstacle tile that borders a lane, a grass
// edge, a spot of oil), so a quarter is not coloured by its majority: a colour that marks
// something outranks plain road and black and wins with a single pixel. The ranks, highest
// first: obstacle red; oil and dirt blue, water cyan, snow white; grass green (and magenta,
// which no tile uses); road yellow; black. Between marking colours of one rank the one with more
// pixels wins, a tie going to the lower colour number; road against black is decided by the
// pixel count, a tie going to road, so a piece keeps its outline.
//
// Of the quarters' colours the cell keeps the most important (highest rank, then most quarters)
// and, of the others, the one of most quarters (then highest rank); a quarter of a third colour
// is drawn in that second one. Of the two, the colour of more quarters is the background (a tie
// giving the background to the lower rank), so a border shows as a thin line on its road.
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

// 0 black, 1 road, 2 grass (and magenta), 3 oil, water and snow, 4 obstacle.
int colour_rank(int colour);
BlockCell block_cell(const CellPixels& pixels);

}  // namespace krsx
