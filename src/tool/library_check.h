// Reads a library file KRSXLIB.Mnn: its size against the 28144 bytes of a complete file, and in
// both libraries (map at 0, direction at 14072) each piece header line field by field, the
// section header, the row ends, and in the map library whether the codes in the header lines
// are the lane codes of the rows they describe. What the course maker reads of it (the codes)
// comes back for the piece check.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tool/findings.h"

namespace krsx::tool {

struct PieceLine {
  int piece = 0;
  std::size_t offset = 0;  // of the header line in the file
  bool present = false;    // the whole line lies inside the file
  std::string entry_code;  // as written, 3 characters
  std::string exit_code;
  std::string section_name;    // bytes 8 to 15
  std::string piece_field;     // byte 17
  std::string position_field;  // bytes 19 to 25
  std::string first_row_code;  // lane codes of the rows, empty when the rows are cut off
  std::string last_row_code;
};

struct LibraryPart {
  bool map = true;
  std::size_t offset = 0;  // 0 or 14072
  std::array<PieceLine, 10> pieces;
  std::string section_header_name;  // the first 8 bytes of the copied section header
  std::vector<std::string> rows;    // the 510 rows, as far as the file holds them
};

struct LibraryCheck {
  std::size_t size = 0;
  std::array<LibraryPart, 2> parts;  // map library, direction library
  Findings findings;
};

// True when bytes begin like a library file: six code characters, a blank and "krsx.md".
bool looks_like_library(std::string_view bytes);

LibraryCheck check_library(std::string_view bytes);

}  // namespace krsx::tool
