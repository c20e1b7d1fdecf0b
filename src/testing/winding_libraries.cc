/*
 * Builds test library files as text that follows from the library, piece and row numbers alone, so
 * each run gives the same bytes. write_winding_libraries makes the header file and eight
 * libraries. winding_library lays out one file, first the map pieces and then the direction
 * pieces, and takes each map row from winding_map_row.
 */
#include "testing/winding_libraries.h"

#include <cmath>

#include "formats/library.h"
#include "formats/series.h"
#include "testing/process.h"

namespace krsx::test {
namespace {

std::string section_header(const std::string& name) {
  std::string header = name;
  while (header.size() < series::kSectionHeaderBytes) header += 'x';
  return header;
}

}  // namespace

std::string winding_map_row(int library, int piece, int row) {
  int along = piece * 50 + row;
  // The centre stays within columns 6 to 18. Row 0 of piece 0 in library 1 gives sin(37 / 19) =
  // 0.93, and 6 * 0.93 rounds to 6, so the centre is 18.
  int centre = 12 + static_cast<int>(std::lround(6 * std::sin((along + library * 37) / 19.0)));
  std::string cells(series::kCells, static_cast<char>(kGrass));
  for (int column = 0; column < series::kCells; ++column) {
    int from_centre = column - centre;
    std::uint8_t tile = kGrass;
    if (from_centre == -3)
      tile = kLeftEdge;
    else if (from_centre == 3)
      tile = kRightEdge;
    else if (from_centre > -3 && from_centre < 3)
      tile = kRoad;
    else if (from_centre < -5 && (along / 20 + library) % 2 == 0)
      tile = kWater;
    else if (from_centre > 5 && (along / 30 + library) % 3 == 1)
      tile = kSnow;
    // Obstacles and oil go only on the outer road cells, -2 and 2, so the three cells between them
    // stay road even in a row that has both.
    if (tile == kRoad && along % 17 == library && from_centre == -2) tile = kObstacle;
    if (tile == kRoad && along % 11 == 3 && from_centre == 2) tile = kOil;
    if (column == 0 && library == 2) tile = kBlack;
    cells[column] = static_cast<char>(tile);
  }
  return cells + "\r\n";
}

std::string winding_library(int library) {
  std::string file;
  for (int half = 0; half < 2; ++half) {
    int offset = half == 0 ? 0 : library::kDirectionOffset;
    auto kind = half == 0 ? series::GridKind::map : series::GridKind::direction;
    std::string name = series::section_name(kind, 1);
    for (int piece = 0; piece < library::kPieces; ++piece) {
      file += library::header_line(name, piece, library::header_line_position(piece, offset));
      // The section header comes once in each half, between the first piece's header line and its
      // rows.
      if (piece == 0) file += section_header(name);
      for (int row = 0; row < library::rows_in_piece(piece); ++row)
        file += half == 0 ? winding_map_row(library, piece, row) : std::string(25, '4') + "\r\n";
    }
  }
  return file;
}

void write_winding_libraries(const std::filesystem::path& folder) {
  write_file(folder / "KRSXLIB.HED",
             section_header(std::string(series::kLgoName)) + std::string(200, 'h'));
  for (int library = 1; library <= 8; ++library)
    write_file(folder / library::file_name(library), winding_library(library));
}

}  // namespace krsx::test
