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
  for (int course = 1; course <= 8; ++course) {
    std::string bytes;
    for (generator::SectionRef ref : {generator::SectionRef::map(course), generator::SectionRef::direction(course)}) {
      std::string header = file.bytes.substr(file.find(ref)->offset, series::kSectionHeaderBytes);
      int offset = ref.kind == generator::SectionRef::Kind::map ? 0 : library::kDirectionOffset;
      bytes += library::build_library(header, series.grid(ref).rows, offset, offset == 0);
    }
    set.libraries.push_back(std::move(bytes));
  }
  return set;
}

std::vector<std::pair<std::string, std::string>> demo_files(std::uint32_t seed, bool libraries) {
  constexpr int kSeries = 2;
  std::vector<std::pair<std::string, std::string>> files;
  for (int digit = 0; digit < kSeries; ++digit) {
    generator::Series series = generator::make_series(seed + static_cast<std::uint32_t>(digit));
    files.emplace_back("KRSX.LB" + std::to_string(digit), generator::to_bytes(series));
    if (!libraries) continue;
    LibrarySet set = build_library_set(series);
    if (digit == 0) files.emplace_back(std::string(library::kHeaderFileName), set.header_file);
    for (int course = 1; course <= 8; ++course) {
      files.emplace_back(library::file_name(library::library_number(digit, course)),
                         std::move(set.libraries[static_cast<std::size_t>(course - 1)]));
    }
  }
  return files;
}

}  // namespace krsx::tool
