// The libraries of the screen pictures: eight library files of ten pieces whose road winds
// through grass, with water, snow, obstacles and oil, each library its own way, so that the
// pieces can be told apart in a preview; every lane is open. The same folder serves the golden
// screen test and the terminal pictures, so that both show the same course.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace krsx::test {

// Tiles of each preview colour; 4 and 5 are mirror partners, so a mirrored piece shows it.
constexpr std::uint8_t kRoad = 2, kLeftEdge = 4, kRightEdge = 5, kGrass = 97, kWater = 85,
                       kSnow = 86, kObstacle = 45, kOil = 81, kBlack = 200;

// Map row `row` of piece `piece` of library `library` (1 to 8), with its CR LF.
std::string winding_map_row(int library, int piece, int row);
// The whole library file.
std::string winding_library(int library);
// KRSXLIB.HED and the eight library files, written into the folder.
void write_winding_libraries(const std::filesystem::path& folder);

}  // namespace krsx::test
