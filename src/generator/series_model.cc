/*
 * Builds a series model from a seed. make_series() draws everything from one random stream, clears
 * chance marker text, applies the damages that alter cells or data, and last encodes the model
 * once to copy back the headers as written. Each later step relies on the ones before it: clearing
 * after the damages would erase the markers asked for, and headers taken earlier would not reflect
 * the final rows. Changes to grids keep the row length, and section references are turned into
 * grids by Series::grid().
 */
#include "generator/series_model.h"

#include <stdexcept>

#include "formats/series.h"
#include "generator/course_builder.h"
#include "generator/random.h"
#include "generator/series_file.h"

namespace krsx::generator {

namespace {

constexpr char kMarkerCells[] = "krsx.md";
// Without the terminating NUL. Replacing exactly this many bytes with the text keeps the length of
// a row or data block unchanged.
constexpr std::size_t kMarkerLength = 7;

// Bytes that stand in for what the game keeps in headers and in the lgo and bgm sections; no
// "k", so that no marker text can arise.
std::string filler(Random& random, std::size_t count) {
  // A rejected "k" still uses up a draw, so the number of draws can exceed count.
  std::string bytes;
  while (bytes.size() < count) {
    int byte = random.below(256);
    if (byte != 'k') bytes += static_cast<char>(byte);
  }
  return bytes;
}

// The name must fit in the 32 bytes, as the subtraction is unsigned. The length field is 0 only
// until take_written_headers() copies the encoded one.
std::string section_header(Random& random, const std::string& name) {
  std::string header = name + filler(random, series::kSectionHeaderBytes - name.size());
  header.replace(series::kLengthFieldOffset, 2, series::length_field(0));
  return header;
}

Grid grid(Random& random, const std::string& name, std::vector<std::string> rows) {
  return Grid{section_header(random, name), std::move(rows)};
}

// Marker text in cells 10..16, encoded contiguously as long as the cells next to it differ from
// its ends (so neither joins a repeat run).
void put_marker_in_row(std::string& row) {
  // Cells 10..16 are indexes 9..15, so the neighbours to check are 8 and 16.
  row.replace(9, kMarkerLength, kMarkerCells);
  if (row[8] == 'k') row[8] = 'j';
  if (row[16] == 'd') row[16] = 'e';
}

void put_marker_in_data(std::string& data) {
  // With 300 bytes of data the marker covers bytes 150..156.
  std::size_t at = data.size() / 2;
  data.replace(at, kMarkerLength, kMarkerCells);
}

// Headers are searched from 1, which spares the section's own name at 0. Only single bytes change,
// so lengths and offsets stay as they are.
int clear_in(std::string& text, std::size_t from) {
  int changed = 0;
  for (std::size_t at = series::find_section_marker(text, from); at != std::string::npos;
       at = series::find_section_marker(text, at + 1)) {
    text[at] = 'j';
    ++changed;
  }
  return changed;
}

void apply_damage(Series& series, const Damage& damage) {
  for (const RowRef& error : damage.map_errors) {
    // Each map error has its own generator, seeded from its place (row 50 of course 1 gives 50 *
    // 31 + 1 = 1551), so the new row does not depend on the series seed or on the other errors.
    Random random(static_cast<std::uint32_t>(error.row * 31 + error.section.course));
    series.grid(error.section).rows[static_cast<std::size_t>(error.row - 1)] =
        build_map_row(random, random_theme(random), 0);
  }
  // Markers come after the map errors, which replace whole rows and would wipe out a marker
  // already put in the same row.
  for (const RowRef& marker : damage.markers) {
    switch (marker.section.kind) {
      case SectionRef::Kind::lgo: put_marker_in_data(series.lgo_data); break;
      case SectionRef::Kind::bgm: put_marker_in_data(series.bgm_data); break;
      default:
        put_marker_in_row(
            series.grid(marker.section).rows[static_cast<std::size_t>(marker.row - 1)]);
    }
  }
}

// The headers as encode() writes them (true data lengths, or the wrong ones asked for), so that
// the model's headers are the file's headers.
void take_written_headers(Series& series, const Damage& damage) {
  // A cut could remove a header or part of it, so the cuts are left out here. The other damages
  // stay, as they can decide what a header says.
  Damage uncut = damage;
  uncut.truncate_in_row.reset();
  uncut.truncate_bytes.reset();
  SeriesFile file = encode(series, uncut);
  // Only sections listed in the layout are updated; any other keeps the header it was built with.
  for (const SectionPlace& place : file.sections) {
    std::string header = file.bytes.substr(place.offset, series::kSectionHeaderBytes);
    switch (place.section.kind) {
      case SectionRef::Kind::lgo: series.lgo_header = header; break;
      case SectionRef::Kind::bgm: series.bgm_header = header; break;
      default: series.grid(place.section).header = header;
    }
  }
}

}  // namespace

Grid& Series::grid(const SectionRef& section) {
  if (!section.is_grid() || section.course < 1 || section.course > 8) {
    throw std::invalid_argument("not a grid section: " + section.name());
  }
  Course& course = courses[static_cast<std::size_t>(section.course - 1)];
  return section.kind == SectionRef::Kind::map ? course.map : course.direction;
}

const Grid& Series::grid(const SectionRef& section) const {
  // The other overload only selects a member and changes nothing, so lifting const here modifies
  // no series.
  return const_cast<Series&>(*this).grid(section);
}

Series make_series(std::uint32_t seed, const Damage& damage) {
  // The order of the draws is part of the result: an added or moved draw changes everything drawn
  // after it. Damage is not consulted until all the draws from this stream are done, so one seed
  // gives the same base series with any damage.
  Random random(seed);
  Series series;
  series.lgo_header = section_header(random, std::string(series::kLgoName));
  series.lgo_data = filler(random, static_cast<std::size_t>(random.between(300, 700)));
  series.bgm_header = section_header(random, std::string(series::kBgmName));
  series.bgm_data = filler(random, static_cast<std::size_t>(random.between(500, 1500)));
  for (int course = 1; course <= 8; ++course) {
    Course& c = series.courses[static_cast<std::size_t>(course - 1)];
    // The rows are an argument, so they are built before grid() draws the header's filler.
    c.map =
        grid(random, series::section_name(series::GridKind::map, course), build_map_rows(random));
    c.direction = grid(random, series::section_name(series::GridKind::direction, course),
                       build_direction_rows(random));
  }
  clear_marker_text(series);
  apply_damage(series, damage);
  take_written_headers(series, damage);
  return series;
}

int clear_marker_text(Series& series) {
  int changed = clear_in(series.lgo_header, 1) + clear_in(series.lgo_data, 0) +
                clear_in(series.bgm_header, 1) + clear_in(series.bgm_data, 0);
  for (Course& course : series.courses) {
    for (Grid* grid : {&course.map, &course.direction}) {
      changed += clear_in(grid->header, 1);
      for (std::string& row : grid->rows) changed += clear_in(row, 0);
    }
  }
  return changed;
}

}  // namespace krsx::generator
