// Builds the grids of one plausible course: road in stretches of one surface, edges of grass,
// water, snow or oil, obstacle tiles that border the lanes, tiles that have mirror images (with
// the 137/138/140 chain) placed as mirror pairs, and direction digits that follow the road. The
// lanes at the piece boundaries change from piece to piece, so that pieces of different courses
// connect in many ways; every boundary row keeps at least one open lane.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "generator/lanes.h"
#include "generator/random.h"

namespace krsx::generator {

// The surface of a stretch of course: its usual road tile and the tiles at its edges.
struct Theme {
  std::uint8_t road = 0;
  const std::vector<std::uint8_t>* edge = nullptr;
};

Theme random_theme(Random& random);

// One map row (25 cells, CR LF) whose open lanes are exactly open.
std::string build_map_row(Random& random, const Theme& theme, LaneSet open);

// 510 map rows for a course.
std::vector<std::string> build_map_rows(Random& random);
// 510 direction rows: ASCII digits that change in stretches.
std::vector<std::string> build_direction_rows(Random& random);

}  // namespace krsx::generator
