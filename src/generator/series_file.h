// Turns a Series model into the bytes of a series file, with the damages that concern the bytes
// (run layouts, truncation, missing, reordered or padded sections, marker text, wrong length
// fields). Without damage the file is lgo, bgm, then md1, vd1 ... md8, vd8, every grid row made by
// the formats' row encoder, every data length field true, and no section marker inside any
// section; encode() checks the last point on its result and throws std::logic_error when a model
// breaks it (see clear_marker_text). The layout it reports lets tests find sections and rows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "generator/damage.h"
#include "generator/series_model.h"

namespace krsx::generator {

struct SectionPlace {
  SectionRef section;
  std::size_t offset = 0;       // of the section name
  std::size_t data_offset = 0;  // offset + 32
  std::size_t end = 0;          // where the next section begins, or the end of the file
  // For grids: the offset just past the byte that completes each row (a decoder that completes
  // rows ending in a repeat run at exactly 27). Fewer than 510 after an overshoot or a cut.
  std::vector<std::size_t> row_ends;
};

struct SeriesFile {
  std::string bytes;
  std::vector<SectionPlace> sections;  // in file order; a cut file lists what is left of them

  const SectionPlace* find(const SectionRef& section) const;
};

SeriesFile encode(const Series& series, const Damage& damage = {});
std::string to_bytes(const Series& series, const Damage& damage = {});

// The offsets just past the byte that completes each row of an encoded grid, counted from the
// grid's start; stops at a repeat run that passes column 27 or at the end of grid.
std::vector<std::size_t> find_row_ends(std::string_view grid);

}  // namespace krsx::generator
