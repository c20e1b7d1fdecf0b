// Lanes of a map row as the library maker sees them: lane 1 spans columns 2-9, lane 2 columns
// 9-17, lane 3 columns 17-24; a lane is open when both its end cells are obstacle tiles (40..80)
// and no cell between them is. The generator builds rows to a wanted set of open lanes and checks
// them with open_lanes().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace krsx::generator {

// Bit 0 for lane 1, bit 1 for lane 2, bit 2 for lane 3.
using LaneSet = int;
inline constexpr LaneSet kAllLanes = 7;

bool is_obstacle_tile(std::uint8_t cell);
// The open lanes of a row of at least 24 cells.
LaneSet open_lanes(std::string_view row);
// "0" per open lane, "1" per closed one, lane 1 first: open_lanes 1 gives "011".
std::string lane_code_of(LaneSet open);

}  // namespace krsx::generator
