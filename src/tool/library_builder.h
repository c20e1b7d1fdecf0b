// Builds the library file set of a series straight from its decoded grids, by placing header
// lines, section headers and rows where the library layout puts them, with the lane codes of the
// rows in the map library's header lines. The demo and the tests use it to make library sets
// without running the library maker's dialogue.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "generator/series_model.h"

namespace krsx::tool {

struct LibrarySet {
  std::string header_file;             // KRSXLIB.HED
  std::vector<std::string> libraries;  // the library files of courses 1 to 8
};

// The header file and the eight library files that a sound series gives.
LibrarySet build_library_set(const generator::Series& series);

}  // namespace krsx::tool
