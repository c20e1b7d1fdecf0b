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
  bool map = true;             // lane codes only in a map library
  std::string trailer;         // bytes between the grid and the next section marker
};

// The library as it stands from `offset` (0-based) in its file, followed by its trailer.
inline std::string expected_library(const OracleLibrary& source, std::int64_t offset) {
  std::string bytes(library::kLibraryBytes, '\0');
  auto put = [&](std::int64_t position, std::string_view text) {
    bytes.replace(static_cast<std::size_t>(position - 1 - offset), text.size(), text);
  };
  std::string name = source.section_header.substr(0, series::kSectionNameBytes);
  int section_offset = static_cast<int>(offset);
  for (int piece = 0; piece < library::kPieces; ++piece) {
    std::int64_t line_at = library::header_line_position(piece, section_offset);
    std::string line = library::header_line(name, piece, line_at);
    if (source.map && piece > 0) {
      line.replace(0, 3, library::lane_code(source.rows[static_cast<std::size_t>(50 * piece)]));
    }
    if (source.map && piece < library::kLastPiece) {
      std::size_t last_row = static_cast<std::size_t>(50 * piece + 49);
      line.replace(3, 3, library::lane_code(source.rows[last_row]));
    }
    put(line_at, line);
    std::int64_t row_at = library::first_row_position(piece, section_offset);
    for (int i = 0; i < library::rows_in_piece(piece); ++i) {
      put(row_at + series::kRowBytes * i, source.rows[static_cast<std::size_t>(50 * piece + i)]);
    }
  }
  put(library::section_header_position(section_offset), source.section_header);
  return bytes + source.trailer;
}

// A whole library file: the map library, then the direction library right behind it.
inline std::string expected_library_file(const OracleLibrary& map, const OracleLibrary& direction) {
  std::string map_bytes = expected_library(map, 0);
  return map_bytes + expected_library(direction, static_cast<std::int64_t>(map_bytes.size()));
}

}  // namespace krsx::test
