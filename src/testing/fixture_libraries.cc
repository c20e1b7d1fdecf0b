/*
 * Builds the library files in memory, either to write them to a folder or to work out a piece's
 * preview from the same bytes.
 */
#include "testing/fixture_libraries.h"

#include <string>

#include "testing/library_fixture.h"
#include "formats/library.h"
#include "formats/tiles.h"
#include "testing/process.h"

namespace krsx::test {

void write_fixture_libraries(const std::filesystem::path& folder) {
  write_file(folder / "KRSXLIB.HED", test::header_file(200));
  for (int library = 1; library <= 8; ++library)
    write_file(folder / library::file_name(library), test::library_file({.tag = library}));
}

GraphicsPlane fixture_preview(int library_number, int piece, bool reversed) {
  const std::string bytes = test::library_file({.tag = library_number});
  GraphicsPlane plane;
  tiles::MirrorToggle toggle;
  for (int row = 0; row < library::rows_in_piece(piece); ++row) {
    // The row position counts from 1 and substr from 0, hence the - 1; rows lie 27 bytes apart, so
    // position 1 and row 2 give offset 54.
    std::string cells = bytes.substr(library::first_row_position(piece) - 1 + 27 * row, 27);
    if (reversed) cells = tiles::mirror_row(cells, tiles::RowKind::map, toggle);
    // Mirroring takes all 27 bytes of the row, but only the first 25 are drawn.
    for (int column = 0; column < 25; ++column)
      plane.plot(112 + column, 20 + row,
                 tiles::colour_digit(static_cast<std::uint8_t>(cells[column])) - '0');
  }
  return plane;
}

}  // namespace krsx::test
