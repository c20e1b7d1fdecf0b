// Fixtures for the tool's unit tests: synthetic series files from the generator, sound or
// damaged, with the layout the generator reports, and the library files they give.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "generator/damage.h"
#include "generator/series_file.h"
#include "generator/series_model.h"
#include "tool/library_builder.h"

namespace krsx::test {

inline generator::Damage damage_of(std::string_view option) {
  generator::Damage damage;
  if (!option.empty()) {
    EXPECT_TRUE(generator::add_damage(damage, option)) << option;
  }
  return damage;
}

inline generator::SeriesFile series_file(std::string_view option = {}, std::uint32_t seed = 1) {
  generator::Damage damage = damage_of(option);
  return generator::encode(generator::make_series(seed, damage), damage);
}

inline const generator::SectionPlace& place_of(const generator::SeriesFile& file,
                                               const generator::SectionRef& ref) {
  return *file.find(ref);
}

// The first library file (course 1) of a sound series.
inline std::string sound_library_file(std::uint32_t seed = 1) {
  return tool::build_library_set(generator::make_series(seed)).libraries.front();
}

}  // namespace krsx::test
