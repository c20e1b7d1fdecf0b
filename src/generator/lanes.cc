/*
 * Works out which of a row's three lanes are open as a bit set, and spells such a set as a text of
 * zeros and ones.
 */
#include "generator/lanes.h"

namespace krsx::generator {

namespace {

struct LaneSpan {
  int first;  // 1-based columns
  int last;
};
// Neighbours share an end: an obstacle in column 9 bounds both lane 1 and lane 2 and closes
// neither.
constexpr LaneSpan kLanes[3] = {{2, 9}, {9, 17}, {17, 24}};

}  // namespace

bool is_obstacle_tile(std::uint8_t cell) { return cell >= 40 && cell <= 80; }

LaneSet open_lanes(std::string_view row) {
  LaneSet open = 0;
  for (int lane = 0; lane < 3; ++lane) {
    // Columns past the end of a short row count as no obstacle.
    auto obstacle = [&](int column) {
      return static_cast<std::size_t>(column) <= row.size() &&
             is_obstacle_tile(static_cast<std::uint8_t>(row[static_cast<std::size_t>(column - 1)]));
    };
    bool is_open = obstacle(kLanes[lane].first) && obstacle(kLanes[lane].last);
    for (int column = kLanes[lane].first + 1; column < kLanes[lane].last; ++column) {
      if (obstacle(column)) is_open = false;
    }
    if (is_open) open |= 1 << lane;
  }
  return open;
}

std::string lane_code_of(LaneSet open) {
  std::string code;
  for (int lane = 0; lane < 3; ++lane) code += (open & (1 << lane)) ? '0' : '1';
  return code;
}

}  // namespace krsx::generator
