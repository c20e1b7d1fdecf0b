// What a library file must hold, built straight from the layout of the library file set: each
// piece's header line, the section header and the rows are put at the positions the formats
// module names, and the lane codes are taken from the decoded rows. The library maker writes its
// files front to back at running positions; this builds them by placement instead, so the two
// meet only when both follow the layout. Header-only, so that unit tests can use it too.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/library.h"
#include "formats/series.h"

namespace krsx::test {

// 510 decoded rows of 27 bytes.
using GridRows = std::vector<std::string>;

struct OracleLibrary {
  std::string section_header;  // 32 bytes, its first 8 the section name
  GridRows rows;
  bool map = true;      // lane codes only in a map library
  std::string trailer;  // bytes between the grid and the next section marker
};

// The library as it stands from `offset` (0-based) in its file, followed by its trailer.
inline std::string expected_library(const OracleLibrary& source, std::int64_t offset) {
  return library::build_library(source.section_header, source.rows, static_cast<int>(offset),
                                source.map) +
         source.trailer;
}

// A whole library file: the map library, then the direction library right behind it.
inline std::string expected_library_file(const OracleLibrary& map, const OracleLibrary& direction) {
  std::string map_bytes = expected_library(map, 0);
  return map_bytes + expected_library(direction, static_cast<std::int64_t>(map_bytes.size()));
}

}  // namespace krsx::test
