/*
 * Makes each demo series from a seed of its own and turns it into bytes; when libraries are
 * wanted, the same series object goes on to build_library_set, so the library files match the
 * series file listed just before them.
 */
#include "tool/demo_files.h"

#include "formats/library.h"
#include "formats/series.h"
#include "generator/series_file.h"
#include "generator/series_model.h"
#include "tool/library_builder.h"

namespace krsx::tool {

std::vector<std::pair<std::string, std::string>> demo_files(std::uint32_t seed, bool libraries) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int digit = 0; digit < kDemoSeries; ++digit) {
    generator::Series series = generator::make_series(seed + static_cast<std::uint32_t>(digit));
    files.emplace_back("KRSX.LB" + std::to_string(digit), generator::to_bytes(series));
    if (!libraries) continue;
    LibrarySet set = build_library_set(series);
    if (digit == 0) files.emplace_back(std::string(library::kHeaderFileName), set.header_file);
    for (int course = 1; course <= series::kCourses; ++course) {
      // Courses count from 1 and the vector from 0: course 1 takes libraries[0].
      files.emplace_back(library::file_name(library::library_number(digit, course)),
                         set.libraries[static_cast<std::size_t>(course - 1)]);
    }
  }
  return files;
}

}  // namespace krsx::tool
