// Builds the library file set of a series straight from its decoded grids, by placing header
// lines, section headers and rows where the library layout puts them, with the lane codes of the
// rows in the map library's header lines. The demo and the tests use it to make library sets
// without running the library maker's dialogue.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "generator/series_model.h"

namespace krsx::tool {

struct LibrarySet {
  std::string header_file;              // KRSXLIB.HED
  std::vector<std::string> libraries;   // the library files of courses 1 to 8
};

// The header file and the eight library files that a sound series gives.
LibrarySet build_library_set(const generator::Series& series);

// The files of the demo, by name, in the order they are written: the two synthetic series
// KRSX.LB0 (seed) and KRSX.LB1 (seed + 1), and with libraries the library file set they give,
// KRSXLIB.HED (from KRSX.LB0) and KRSXLIB.M01 to KRSXLIB.M16 (each series' after it).
std::vector<std::pair<std::string, std::string>> demo_files(std::uint32_t seed, bool libraries);

}  // namespace krsx::tool
