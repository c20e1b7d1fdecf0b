// The files that the library maker must write for a generated series: the header file is the
// lgo and bgm sections as the series file holds them, and each library file is laid out by the
// library oracle from the generator's decoded rows, with the bytes that follow a grid up to the
// next section (none after the file's last section). Nothing here runs the program's own code.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "generator/damage.h"
#include "generator/series_file.h"
#include "generator/series_model.h"
#include "testing/library_oracle.h"

namespace krsx::test {

// A damage made of the generator's damage options ("map-error=md2:100", "marker=bgm"...).
inline generator::Damage damage_of(std::initializer_list<const char*> options) {
  generator::Damage damage;
  for (const char* option : options) EXPECT_TRUE(generator::add_damage(damage, option)) << option;
  return damage;
}

struct GeneratedSeries {
  generator::Series model;
  generator::SeriesFile file;

  GeneratedSeries(std::uint32_t seed, const generator::Damage& damage = {})
      : model(generator::make_series(seed, damage)), file(generator::encode(model, damage)) {}

  std::string section_bytes(const generator::SectionRef& ref) const {
    const generator::SectionPlace* place = file.find(ref);
    if (place == nullptr) return {};
    return file.bytes.substr(place->offset, place->end - place->offset);
  }

  std::string header_file() const {
    return section_bytes({generator::SectionRef::Kind::lgo, 0}) +
           section_bytes({generator::SectionRef::Kind::bgm, 0});
  }

  OracleLibrary library_of(const generator::SectionRef& ref) const {
    const generator::Grid& grid = model.grid(ref);
    OracleLibrary library{grid.header, grid.rows, ref.kind == generator::SectionRef::Kind::map, {}};
    const generator::SectionPlace* place = file.find(ref);
    bool last_in_file = place == &file.sections.back();
    if (place != nullptr && !last_in_file && !place->row_ends.empty()) {
      std::size_t grid_end = place->row_ends.back();
      library.trailer = file.bytes.substr(grid_end, place->end - grid_end);
    }
    return library;
  }

  std::string library_file(int course) const {
    return expected_library_file(library_of(generator::SectionRef::map(course)),
                                 library_of(generator::SectionRef::direction(course)));
  }
};

}  // namespace krsx::test
