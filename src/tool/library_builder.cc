#include "tool/library_builder.h"

#include "formats/library.h"
#include "formats/series.h"
#include "generator/series_file.h"

namespace krsx::tool {

std::string build_library(std::string_view section_header, const std::vector<std::string>& rows,
                          int section_offset) {
  std::string bytes(library::kLibraryBytes, '\0');
  auto put = [&](std::int64_t position, std::string_view text) {
    bytes.replace(static_cast<std::size_t>(position - 1 - section_offset), text.size(), text);
  };
  std::string name(section_header.substr(0, series::kSectionNameBytes));
  bool map = section_offset == 0;
  for (int piece = 0; piece < library::kPieces; ++piece) {
    std::int64_t line_at = library::header_line_position(piece, section_offset);
    std::string line = library::header_line(name, piece, line_at);
    std::size_t first = static_cast<std::size_t>(50 * piece);
    std::size_t last = first + static_cast<std::size_t>(library::rows_in_piece(piece)) - 1;
    if (map && piece > 0) line.replace(0, 3, library::lane_code(rows[first]));
    if (map && piece < library::kLastPiece) line.replace(3, 3, library::lane_code(rows[last]));
    put(line_at, line);
    std::int64_t row_at = library::first_row_position(piece, section_offset);
    for (std::size_t row = first; row <= last; ++row) {
      put(row_at + static_cast<std::int64_t>(series::kRowBytes * (row - first)), rows[row]);
    }
  }
  put(library::section_header_position(section_offset), section_header);
  return bytes;
}

LibrarySet build_library_set(const generator::Series& series) {
  generator::SeriesFile file = generator::encode(series);
  LibrarySet set;
  const generator::SectionPlace* first_course = file.find(generator::SectionRef::map(1));
  set.header_file = file.bytes.substr(0, first_course->offset);
  for (int course = 1; course <= 8; ++course) {
    std::string bytes;
    for (generator::SectionRef ref : {generator::SectionRef::map(course), generator::SectionRef::direction(course)}) {
      std::string header = file.bytes.substr(file.find(ref)->offset, series::kSectionHeaderBytes);
      int offset = ref.kind == generator::SectionRef::Kind::map ? 0 : library::kDirectionOffset;
      bytes += build_library(header, series.grid(ref).rows, offset);
    }
    set.libraries.push_back(std::move(bytes));
  }
  return set;
}

}  // namespace krsx::tool
