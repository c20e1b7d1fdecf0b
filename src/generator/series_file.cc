/*
 * Turns a series model into the bytes of a file, working in the damages asked for and recording
 * where each section and grid row lies. Grids are encoded row by row, then put in order behind the
 * two leading sections, given their length fields and joined. The joined file is searched for
 * stray markers before any truncation, because the cuts depend on the positions recorded for the
 * whole file.
 */
#include "generator/series_file.h"

#include <algorithm>
#include <stdexcept>

#include "formats/rle.h"
#include "formats/series.h"
#include "generator/random.h"
#include "generator/run_writer.h"

namespace krsx::generator {

namespace {

constexpr std::size_t kRowBytes = series::kRowBytes;

template <typename T>
bool contains(const std::vector<T>& items, const T& item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

bool row_listed(const std::vector<RowRef>& rows, const SectionRef& section, int row) {
  return contains(rows, RowRef{section, row});
}

std::string encode_grid(const Grid& grid, const SectionRef& section, const Damage& damage) {
  // The branches below are tried in order: a row listed for both exact27 and overshoot gets
  // exact27, and either one wins over literal_across.
  bool across = contains(damage.literal_across, section);
  RunWriter writer;
  for (int row = 1; row <= static_cast<int>(grid.rows.size()); ++row) {
    const std::string& cells = grid.rows[static_cast<std::size_t>(row - 1)];
    if (row_listed(damage.exact27, section, row)) {
      // CR and LF as repeat runs of one: the count of the LF's run brings the row to 27.
      writer.flush();
      // The flush above ends a literal run left open by an across row; otherwise a literal first
      // cell here would join it.
      write_cells(writer, cells, false);
      writer.repeat(1, '\r');
      writer.repeat(1, '\n');
    } else if (row_listed(damage.overshoot, section, row)) {
      writer.flush();
      write_cells(writer, cells, false);
      writer.repeat(3, '\r');  // 25 + 3 = 28
    } else if (across && !row_listed(damage.markers, section, row)) {
      write_cells(writer, cells, true);
      writer.literal('\r');
      // Left pending on purpose: the next across row starts with a literal, so its first cell
      // joins this run unless the length limit has just closed it.
      writer.literal('\n');
    } else {
      writer.raw(rle::encode_row(cells));
    }
  }
  return writer.take();
}

// Bytes after a grid: no "k", so no marker text.
std::string trailing_bytes(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) bytes += static_cast<char>(1 + i % 100);
  return bytes;
}

struct Section {
  SectionRef ref;
  std::string header;
  std::string data;
  std::vector<std::size_t> row_ends;  // relative to the data
};

Section grid_section(const Series& series, const SectionRef& ref, const Damage& damage) {
  const Grid& grid = series.grid(ref);
  Section section{ref, grid.header, encode_grid(grid, ref, damage), {}};
  // Found before trailing bytes are added, so that those are never counted as grid rows.
  section.row_ends = find_row_ends(section.data);
  for (const Damage::Trailing& trailing : damage.trailing) {
    if (trailing.section == ref) section.data += trailing_bytes(trailing.bytes);
  }
  return section;
}

std::vector<Section> sections_in_order(const Series& series, const Damage& damage) {
  std::vector<Section> head = {
      {SectionRef{SectionRef::Kind::lgo, 0}, series.lgo_header, series.lgo_data, {}},
      {SectionRef{SectionRef::Kind::bgm, 0}, series.bgm_header, series.bgm_data, {}}};
  std::vector<Section> courses;
  for (int course = 1; course <= 8; ++course) {
    courses.push_back(grid_section(series, SectionRef::map(course), damage));
    courses.push_back(grid_section(series, SectionRef::direction(course), damage));
  }
  if (damage.shuffle_seed) {
    Random random(*damage.shuffle_seed);
    std::vector<Section> original = courses;
    random.shuffle(courses);
    bool same = std::equal(courses.begin(), courses.end(), original.begin(),
                           [](const Section& a, const Section& b) { return a.ref == b.ref; });
    // A shuffle can return the order it was given; moving the first section to the end then makes
    // the order differ.
    if (same) std::rotate(courses.begin(), courses.begin() + 1, courses.end());
  }
  head.insert(head.end(), courses.begin(), courses.end());
  // Sections are dropped only after the shuffle, so for one seed the remaining ones keep the same
  // relative order whichever are missing.
  std::erase_if(head, [&](const Section& s) { return contains(damage.missing, s.ref); });
  return head;
}

void set_length_field(Section& section, const Damage& damage) {
  // Trailing bytes are part of data by now and so count towards the length.
  std::uint32_t length = static_cast<std::uint32_t>(section.data.size());
  for (const Damage::WrongLength& wrong : damage.wrong_lengths) {
    // Without a value the field is 1000 too high: 500 bytes of data are given as 1500. Entries
    // apply in turn, so a later one for the same section builds on or replaces the earlier.
    if (wrong.section == section.ref) length = wrong.value.value_or(length + 1000);
  }
  // Pads or trims the header to its fixed size, which encode() relies on when it computes
  // data_offset.
  section.header.resize(series::kSectionHeaderBytes, '\0');
  section.header.replace(series::kLengthFieldOffset, 2, series::length_field(length));
}

void check_markers(const SeriesFile& file, const Damage& damage) {
  for (const SectionPlace& place : file.sections) {
    if (damage.has_marker_in(place.section)) continue;
    std::string_view section =
        std::string_view(file.bytes).substr(place.offset, place.end - place.offset);
    // The search starts at 1, leaving out the section's own first byte. The result is relative to
    // the section, hence the added offset in the message.
    std::size_t at = series::find_section_marker(section, 1);
    if (at != std::string_view::npos) {
      throw std::logic_error("section " + place.section.name() +
                             " holds a section marker at offset " +
                             std::to_string(place.offset + at));
    }
  }
}

std::size_t cut_position(const SeriesFile& file, const RowRef& row) {
  const SectionPlace* place = file.find(row.section);
  if (place == nullptr)
    throw std::logic_error("truncate: " + row.section.name() + " is not in the file");
  auto index = static_cast<std::size_t>(row.row - 1);
  if (index >= place->row_ends.size()) throw std::logic_error("truncate: row past the grid's end");
  // The first row starts where the data does, any other where the row before it ended. A row from
  // 1000 to 1021 is cut at 1010.
  std::size_t before = index == 0 ? place->data_offset : place->row_ends[index - 1];
  // Halfway into the row's bytes: the rows before it are whole, this one is not.
  return before + (place->row_ends[index] - before) / 2;
}

void cut(SeriesFile& file, std::size_t size) {
  if (size >= file.bytes.size()) return;
  file.bytes.resize(size);
  // A section starting at or past the cut has no bytes left and goes; one that straddles it is
  // shortened. A row ending exactly at the cut is still whole and keeps its entry.
  std::erase_if(file.sections, [&](const SectionPlace& place) { return place.offset >= size; });
  for (SectionPlace& place : file.sections) {
    place.end = std::min(place.end, size);
    std::erase_if(place.row_ends, [&](std::size_t end) { return end > size; });
  }
}

}  // namespace

// The pointer leads into sections, so it holds only until that vector changes.
const SectionPlace* SeriesFile::find(const SectionRef& section) const {
  for (const SectionPlace& place : sections) {
    if (place.section == section) return &place;
  }
  return nullptr;
}

// Walks the runs, counting decoded columns, and notes the offset just after each byte that
// completes a row of 27. The walk stops at a repeat run that passes column 27 or at data that
// breaks off, returning the ends found so far; rows from an overshoot row onwards therefore have
// none, and cut_position() throws for them.
std::vector<std::size_t> find_row_ends(std::string_view grid) {
  std::vector<std::size_t> ends;
  std::size_t at = 0;
  std::size_t columns = 0;
  while (at < grid.size()) {
    auto control = static_cast<std::uint8_t>(grid[at++]);
    if (control != 0) {
      columns += control;
      if (columns > kRowBytes || at >= grid.size()) break;
      ++at;  // the repeated byte
    } else {
      if (at >= grid.size()) break;
      auto length = static_cast<std::uint8_t>(grid[at++]);
      for (int i = 0; i < length && at < grid.size(); ++i) {
        ++at;
        // A row may end inside a literal run: in a first run of 30 bytes, after its two control
        // bytes, row 1 ends at offset 29 and three columns carry over to row 2.
        if (++columns == kRowBytes) {
          ends.push_back(at);
          columns = 0;
        }
      }
      continue;
    }
    if (columns == kRowBytes) {
      ends.push_back(at);
      columns = 0;
    }
  }
  return ends;
}

SeriesFile encode(const Series& series, const Damage& damage) {
  SeriesFile file;
  for (Section& section : sections_in_order(series, damage)) {
    set_length_field(section, damage);
    // Offsets are taken before the section is appended, when the file's size is still the
    // section's start.
    SectionPlace place{
        section.ref, file.bytes.size(), file.bytes.size() + series::kSectionHeaderBytes, 0, {}};
    file.bytes += section.header;
    file.bytes += section.data;
    place.end = file.bytes.size();
    for (std::size_t end : section.row_ends) place.row_ends.push_back(place.data_offset + end);
    file.sections.push_back(std::move(place));
  }
  check_markers(file, damage);
  // This cut comes first because it needs the row ends of the whole file, which the byte cut could
  // remove. The byte cut can then only shorten the file further; a size at or past the end changes
  // nothing.
  if (damage.truncate_in_row) cut(file, cut_position(file, *damage.truncate_in_row));
  if (damage.truncate_bytes) cut(file, *damage.truncate_bytes);
  return file;
}

std::string to_bytes(const Series& series, const Damage& damage) {
  return encode(series, damage).bytes;
}

}  // namespace krsx::generator
