// Reads a series data file (or a header file, which holds only the lgo and bgm sections) the way
// the library maker cuts it: sections end where the next section marker begins. Each grid is
// decoded on past any marker inside its data, so that such a marker can be told from a real
// section start, and the result says for every section its place, its data length field and
// its actual data length, for every grid how far it decodes, and lists what the library maker
// would stumble over: damaged grids, markers inside data, bytes after a map grid, wrong data
// length fields, missing sections and piece boundary rows without an open lane.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/findings.h"

namespace krsx::tool {

struct GridInfo {
  bool map = true;
  int course = 0;
  std::vector<std::string> rows;  // the decoded rows, 27 bytes each; 510 when complete
  bool complete = false;
  std::size_t end = 0;          // offset just past the byte that completes the last row
  std::size_t bytes_after = 0;  // between the grid and the next section (or the end of file)
};

struct SectionInfo {
  std::string name;  // the 8 bytes at its start (fewer at a cut end of file)
  std::size_t offset = 0;
  std::size_t end = 0;                        // where the next section begins, or the file's size
  std::optional<std::uint32_t> length_field;  // absent when the header is cut short
  std::size_t data_length = 0;                // bytes after the 32-byte header up to end
  std::optional<GridInfo> grid;               // for map and direction sections
};

struct MarkerInData {
  std::size_t offset = 0;
  std::string section;  // the section whose data holds it
  int row = 0;          // the grid row it falls into, 0 outside grids
};

struct MapError {
  int course = 0;
  int row = 0;
};

struct SeriesCheck {
  bool header_file = false;  // lgo and bgm only: KRSXLIB.HED
  std::size_t size = 0;
  std::vector<SectionInfo> sections;  // in file order
  std::vector<MarkerInData> markers_in_data;
  std::vector<MapError> map_errors;
  Findings findings;

  // The map or direction grid of a course, if the file has that section.
  const GridInfo* grid(bool map, int course) const;
};

// True when the 8 bytes at `at` are one of the section names a series file uses.
bool is_known_section_name(std::string_view bytes, std::size_t at);

SeriesCheck check_series(std::string_view bytes);

// The piece boundary rows 50, 51, 100, 101, ..., 450, 451 that the library maker tests.
bool is_piece_boundary_row(int row);

}  // namespace krsx::tool
