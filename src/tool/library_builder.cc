/*
 * Encodes the series once, then cuts the header file and each section's header out of that
 * encoding, while the rows come from the decoded grids.
 */
#include "tool/library_builder.h"

#include "formats/library.h"
#include "formats/series.h"
#include "generator/series_file.h"

namespace krsx::tool {

LibrarySet build_library_set(const generator::Series& series) {
  generator::SeriesFile file = generator::encode(series);
  LibrarySet set;
  const generator::SectionPlace* first_course = file.find(generator::SectionRef::map(1));
  set.header_file = file.bytes.substr(0, first_course->offset);
  for (int course = 1; course <= series::kCourses; ++course) {
    std::string bytes;
    // The map must come first: the libraries are simply appended, so the direction library reaches
    // kDirectionOffset only behind a complete map library.
    for (generator::SectionRef ref :
         {generator::SectionRef::map(course), generator::SectionRef::direction(course)}) {
      std::string header = file.bytes.substr(file.find(ref)->offset, series::kSectionHeaderBytes);
      int offset = ref.kind == generator::SectionRef::Kind::map ? 0 : library::kDirectionOffset;
      bytes += library::build_library(header, series.grid(ref).rows, offset, offset == 0);
    }
    set.libraries.push_back(std::move(bytes));
  }
  return set;
}

}  // namespace krsx::tool
