// The fixed code tables of the map tiles and direction codes: the mirror image of a tile used in a
// reversed piece, the mirror of a direction code, and the colour digit of a tile in the preview.
// Every code that a table does not list maps to itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/series.h"

namespace krsx::tiles {

// The one state of the tile mirror: 138 becomes 137 or 140 in turn, starting from 0.
struct MirrorToggle {
  int value = 0;
};

std::uint8_t tile_mirror(std::uint8_t code, MirrorToggle& toggle);
// A digit d from 1 to 7 becomes 8 - d; every other byte stays.
std::uint8_t direction_mirror(std::uint8_t code);
// '0' to '7'.
char colour_digit(std::uint8_t code);
// The colour of each cell (its colour digit's value, 0 to 7) into out (cells.size() bytes), for
// a whole preview row at once.
void colour_values_to(std::string_view cells, std::uint8_t* out);

enum class RowKind { map, direction };
// The 25 cells from column 25 down to 1, each through its mirror, then CR LF (27 bytes; fewer
// when the row is shorter than 25 cells).
std::string mirror_row(std::string_view row, RowKind kind, MirrorToggle& toggle);
constexpr std::size_t kMirroredRowBytes = series::kRowBytes;
// The same into out, which holds kMirroredRowBytes; returns the number of bytes written. The
// course maker mirrors every row of a reversed piece, so this one allocates nothing.
std::size_t mirror_row_to(std::string_view row, RowKind kind, MirrorToggle& toggle, char* out);

}  // namespace krsx::tiles
