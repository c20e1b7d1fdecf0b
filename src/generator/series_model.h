// The model of a synthetic series file: the lgo and bgm sections as opaque bytes, and per course
// a map grid and a direction grid kept decoded (510 rows of 25 cells and CR LF) with their
// 32-byte section headers. Tests compute the library files they expect from these rows; encode()
// in series_file.h turns the model into the file's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/damage.h"

namespace krsx::generator {

struct Grid {
  // 32 bytes, as the file holds them: make_series puts in the data length field that encode()
  // writes with the same damage.
  std::string header;
  std::vector<std::string> rows;  // 510 rows of 27 bytes
};

struct Course {
  Grid map;
  Grid direction;
};

struct Series {
  std::string lgo_header;  // 32 bytes, as in the file (see Grid::header)
  std::string lgo_data;
  std::string bgm_header;  // 32 bytes
  std::string bgm_data;
  std::array<Course, 8> courses;  // course c at index c - 1

  Grid& grid(const SectionRef& section);
  const Grid& grid(const SectionRef& section) const;
};

// A plausible series from seed: the same seed gives the same series everywhere. The damages that
// change the grids themselves (map errors, marker text in cells or data) are applied here; the
// rest of damage is for encode(). Boundary rows (50, 51, ..., 451) have at least one open lane
// unless a map error is asked for, and no section holds marker text unless asked for.
Series make_series(std::uint32_t seed, const Damage& damage = {});

// Breaks up any section marker text in the model's headers (after the name), lgo and bgm data and
// grid cells by changing its "k" to "j". Returns how many it changed.
int clear_marker_text(Series& series);

}  // namespace krsx::generator
