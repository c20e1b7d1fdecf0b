/*
 * Splits a series or header file into sections, decodes the map and direction grids row by row and
 * collects findings on what does not fit. check_series hands the bytes to a one-shot reader that
 * works in two stages. The first walks the file from front to back, each step taking the start of
 * a section and returning the start of the next, and reports damage as it meets it. The second
 * looks at the finished section list for layout faults and closed boundary rows, so it must run
 * after the walk. Problems therefore stand in that order, which callers can see.
 */
#include "tool/series_check.h"

#include <algorithm>

#include "formats/library.h"
#include "formats/rle.h"
#include "formats/series.h"

namespace krsx::tool {

namespace {

using series::kGridRows;
using series::kSectionHeaderBytes;
using series::kSectionNameBytes;

constexpr std::size_t npos = std::string_view::npos;

// Names and markers come straight from the file and may hold arbitrary bytes, so they go through
// printable before they enter a message.
std::string quoted(std::string_view bytes) { return "\"" + printable(bytes) + "\""; }

std::string marker_text(std::string_view bytes, std::size_t at) {
  return quoted(bytes.substr(at, series::kMarkerBytes));
}

// The 510 is written out here and has to stay equal to kGridRows, which read_grid counts against.
std::string rows_text(std::size_t rows) { return std::to_string(rows) + " of 510 rows"; }

// Holds the state of one pass over one file. read() moves the result out at its end, so an object
// serves for a single call. The bytes are only viewed and must outlive the reader, whereas the
// names and rows in the result are copies.
class SeriesReader {
 public:
  explicit SeriesReader(std::string_view bytes) : bytes_(bytes) { result_.size = bytes.size(); }

  SeriesCheck read() {
    if (bytes_.empty()) {
      result_.findings.problem(offset_place(0), "the file is empty: it has no sections");
      return std::move(result_);
    }
    std::size_t at = 0;
    if (!series::is_section_marker(bytes_, 0)) {
      result_.findings.problem(offset_place(0),
                               "the file does not begin with a section name (\"krsx.lgo\")");
      // Foreign bytes at the front belong to no section, so no section name is passed and unknown
      // markers among them go unreported. If no known name follows, the result is the file's size
      // and the loop below is not entered.
      at = next_known_section(0);
    }
    while (at < bytes_.size()) at = read_section(at);
    check_layout();
    check_map_rules();
    return std::move(result_);
  }

 private:
  std::size_t read_section(std::size_t at) {
    SectionInfo section;
    section.offset = at;
    // substr stops at the end of the file, so a name cut off there is shorter than 8 bytes.
    section.name = std::string(bytes_.substr(at, kSectionNameBytes));
    std::size_t header_end = at + kSectionHeaderBytes;
    bool header_whole = header_end <= bytes_.size();
    if (header_whole) {
      section.length_field =
          series::read_length_field(bytes_.substr(at + series::kLengthFieldOffset, 2));
    } else {
      result_.findings.problem(offset_place(at), "the section header of " + quoted(section.name) +
                                                     " is cut short: the file ends after " +
                                                     std::to_string(bytes_.size() - at) +
                                                     " of 32 bytes");
    }
    if (!is_known_section_name(bytes_, at)) {
      result_.findings.problem(offset_place(at),
                               "the section marker " + quoted(section.name) +
                                   " does not begin a section name the programs know");
    }
    std::size_t next;
    // The order of the tests matters: header_is_clear can add a finding, so it is asked only for a
    // grid name with a whole header. A section that fails here is not decoded; its grid stays
    // empty and its end is searched for as in lgo or bgm data.
    bool grid = is_grid_name(section.name) && header_whole && header_is_clear(section);
    if (grid) {
      next = read_grid(section);
    } else {
      // Starting one byte on keeps the search from finding this section's own marker again, which
      // would stop the walk from advancing.
      next = next_known_section(at + 1, section.name);
    }
    section.end = next;
    // A section can end inside its own header, and the unsigned difference would then wrap round.
    // If the file stops 20 bytes after the section's start, next lies 12 bytes before header_end
    // and the length is 0.
    section.data_length = next > header_end ? next - header_end : 0;
    check_length_field(section);
    result_.sections.push_back(std::move(section));
    return next;
  }

  // A marker inside the header's last 24 bytes ends the section there for the library maker.
  bool header_is_clear(const SectionInfo& section) {
    // The view is cut at the end of the header so that the search cannot run on into the grid,
    // where a marker is judged differently. It still begins at the start of the file, so a hit is
    // a file offset.
    std::size_t at = series::find_section_marker(
        bytes_.substr(0, section.offset + kSectionHeaderBytes), section.offset + 1);
    if (at == npos) return true;
    marker_in_data(at, section.name, 0, "header");
    return false;
  }

  // The size test comes first because a cut name has no eighth byte. read_grid relies on this form
  // when it takes the letter at index 5 and the course digit at index 7.
  static bool is_grid_name(std::string_view name) {
    return name.size() == 8 && (name.starts_with("krsx.md") || name.starts_with("krsx.vd")) &&
           name[7] >= '1' && name[7] <= '8';
  }

  // The next section with a known name at or after from; markers with other names on the way are
  // reported as lying inside the data of the section named.
  std::size_t next_known_section(std::size_t from, std::string_view inside = {}) {
    for (std::size_t at = series::find_section_marker(bytes_, from); at != npos;
         at = series::find_section_marker(bytes_, at + 1)) {
      if (is_known_section_name(bytes_, at)) return at;
      if (!inside.empty()) marker_in_data(at, inside, 0, "data");
    }
    return bytes_.size();
  }

  // Outside a grid the library maker copies a section up to the next marker, so one in the data
  // ends the section there. A grid it decodes row by row for its 510 rows and looks for the next
  // marker only after them: a marker inside the grid is read as cells or runs and the course is
  // converted as usual, unless the marker is a whole section name that the library maker finds
  // there when it looks for that section.
  void marker_in_data(std::size_t at, std::string_view section, int row, std::string_view where) {
    // Recorded before the message is chosen, so the list also holds markers that turn out to be
    // only a note.
    result_.markers_in_data.push_back({at, std::string(section), row});
    std::string place = row > 0 ? " (row " + std::to_string(row) + ")" : "";
    std::string what = "section marker " + marker_text(bytes_, at) + " inside the " +
                       std::string(where) + " of " + quoted(section) + place;
    if (where != "grid data") {
      result_.findings.problem(offset_place(at),
                               what + ": the library maker ends the section here");
    } else if (is_known_section_name(bytes_, at)) {
      result_.findings.problem(offset_place(at),
                               what + ": the library maker may take this place for " +
                                   quoted(bytes_.substr(at, 8)) +
                                   " when it looks for that section by name");
    } else {
      result_.findings.note(offset_place(at),
                            what +
                                ": the library maker decodes the grid through it "
                                "and converts the course as usual; only after the "
                                "510 rows does a marker end the section");
    }
  }

  // Feeds the decoder byte by byte until 510 rows are done, then scans on without decoding for the
  // next marker. The loop ends at a marker after the last row, at a known section name where the
  // grid stops early, at a repeat run that passes a row's end, or at the end of the file. Rows
  // decoded before a failure are kept, with complete left false.
  std::size_t read_grid(SectionInfo& section) {
    GridInfo grid;
    grid.map = section.name[5] == 'm';
    grid.course = section.name[7] - '0';
    rle::GridDecoder decoder;
    std::size_t at = section.offset + kSectionHeaderBytes;
    std::size_t next = bytes_.size();
    for (; at < bytes_.size(); ++at) {
      if (series::is_section_marker(bytes_, at)) {
        // After the last row a marker ends the section even if its name is unknown; read_section
        // then reports that name when it starts there.
        if (grid.complete) {
          next = at;
          break;
        }
        // An empty partial row alone does not prove that the grid has stopped, since a literal run
        // may cross a row end and still be open. Only when no run is open either, and the name is
        // a known one, is the marker taken for the next section.
        if (decoder.partial_row().empty() && decoder.between_runs() &&
            is_known_section_name(bytes_, at)) {
          result_.findings.problem(offset_place(at), "the grid of " + quoted(section.name) +
                                                         " ends after " +
                                                         rows_text(grid.rows.size()) + ", where " +
                                                         quoted(bytes_.substr(at, 8)) + " begins");
          next = at;
          break;
        }
        // The marker's bytes still go to the decoder below. The row given is the one being filled:
        // with 119 rows done it is 120.
        marker_in_data(at, section.name, static_cast<int>(grid.rows.size()) + 1, "grid data");
      }
      if (grid.complete) continue;
      auto byte = static_cast<std::uint8_t>(bytes_[at]);
      rle::GridDecoder::Status status = decoder.feed(byte);
      if (status == rle::GridDecoder::Status::overshoot) {
        result_.findings.problem(
            offset_place(at),
            "a repeat run of " + std::to_string(byte) + " bytes passes the end of row " +
                std::to_string(grid.rows.size() + 1) + " of " + quoted(section.name) +
                ", which holds " + std::to_string(decoder.partial_row().size()) +
                " of 27 bytes: the grid cannot be decoded further");
        grid.end = at;
        // Past this byte the row position is lost, so only a known name can show where the next
        // section starts. The sections behind a broken grid are thus still read.
        next = next_known_section(at + 1, section.name);
        break;
      }
      if (status == rle::GridDecoder::Status::row_complete) {
        grid.rows.push_back(decoder.take_row());
        if (static_cast<int>(grid.rows.size()) == kGridRows) {
          grid.complete = true;
          // One past the current byte, which still belongs to the grid. A section that follows
          // directly starts at this offset, making bytes_after 0.
          grid.end = at + 1;
        }
      }
    }
    // The breaks above leave at below the file's size, so this is the case where the bytes ran
    // out. A cut right after a row counts as lying in the next one: with 99 rows complete the
    // message names row 100.
    if (at >= bytes_.size() && !grid.complete) {
      grid.end = bytes_.size();
      cut_in_grid_ = true;
      result_.findings.problem(offset_place(bytes_.size()),
                               "the file ends inside row " + std::to_string(grid.rows.size() + 1) +
                                   " of " + quoted(section.name) + ": " +
                                   rows_text(grid.rows.size()) + " complete");
    }
    if (grid.complete) {
      grid.bytes_after = next - grid.end;
      check_bytes_after(section, grid);
    }
    section.grid = std::move(grid);
    return next;
  }

  void check_bytes_after(const SectionInfo& section, const GridInfo& grid) {
    if (grid.bytes_after == 0) return;
    std::string count =
        std::to_string(grid.bytes_after) + " bytes after the grid of " + quoted(section.name);
    if (grid.map) {
      result_.findings.problem(offset_place(grid.end),
                               count +
                                   ": the library maker copies them into the map library, "
                                   "which then no longer has its fixed size");
    } else {
      result_.findings.note(offset_place(grid.end),
                            count + ": they go to the end of the library file");
    }
  }

  // The course maker writes the field of every grid it makes; the lgo and bgm fields pass through
  // both programs unchanged, so a wrong one there goes on into every header file and series made
  // from this file.
  void check_length_field(const SectionInfo& section) {
    // A cut header has no field to compare, and an unknown name has already been reported.
    if (!section.length_field || !is_known_section_name(bytes_, section.offset)) return;
    // data_length runs up to the next section, so surplus bytes after a grid have to be counted in
    // the field too.
    if (*section.length_field == section.data_length) return;
    result_.findings.problem(offset_place(section.offset + series::kLengthFieldOffset),
                             "the data length field of " + quoted(section.name) + " reads " +
                                 std::to_string(*section.length_field) + ", but " +
                                 std::to_string(section.data_length) + " bytes follow its header");
  }

  // Returns a pointer into result_.sections, which must not grow while it is in use; the callers
  // run after the walk for that reason.
  const SectionInfo* first_named(std::string_view name, std::size_t* count = nullptr) const {
    const SectionInfo* found = nullptr;
    std::size_t seen = 0;
    for (const SectionInfo& section : result_.sections) {
      if (section.name != name) continue;
      if (found == nullptr) found = &section;
      ++seen;
    }
    if (count != nullptr) *count = seen;
    return found;
  }

  void check_layout() {
    auto& findings = result_.findings;
    std::vector<std::string> course_order;
    for (const SectionInfo& section : result_.sections) {
      if (is_grid_name(section.name)) course_order.push_back(section.name);
    }
    const SectionInfo* lgo = first_named(series::kLgoName);
    const SectionInfo* bgm = first_named(series::kBgmName);
    // Settled before the course checks, because a header file would otherwise be reported as
    // lacking its course sections.
    result_.header_file =
        course_order.empty() && lgo != nullptr && bgm != nullptr && lgo->offset == 0;
    // If the first section lies further on, read() has already reported the foreign beginning.
    if (!result_.sections.empty() && result_.sections.front().offset == 0 &&
        lgo != &result_.sections.front()) {
      findings.problem(offset_place(0),
                       "the file does not begin with the lgo section \"krsx.lgo\"");
    }
    if (bgm == nullptr) {
      findings.problem(
          offset_place(lgo != nullptr ? lgo->end : 0),
          "no bgm section \"krsx.bgm\": the library maker cannot write the header file");
    }
    if (result_.header_file) return;
    // Without a bgm section this is 0, so no course section can count as lying before it and the
    // one missing section does not cause a string of further problems.
    std::size_t bgm_offset = bgm != nullptr ? bgm->offset : 0;
    std::vector<std::string> missing;
    std::vector<int> missing_courses;
    for (int course = 1; course <= series::kCourses; ++course) {
      for (bool map : {true, false}) {
        std::string name =
            series::section_name(map ? series::GridKind::map : series::GridKind::direction, course);
        std::size_t count = 0;
        const SectionInfo* section = first_named(name, &count);
        std::string kind = map ? "map" : "direction";
        if (section == nullptr) {
          missing.push_back(name);
          // Courses come in rising order and each is looked at twice, for map and direction, so a
          // comparison with the last entry is enough to list it once.
          if (missing_courses.empty() || missing_courses.back() != course)
            missing_courses.push_back(course);
          if (!cut_in_grid_) {
            findings.problem(course_place(course),
                             "no " + kind + " section " + quoted(name) +
                                 ": the library maker cannot convert this course");
          }
          continue;
        }
        if (section->offset < bgm_offset) {
          findings.problem(
              offset_place(section->offset),
              quoted(name) + " comes before the bgm section: the library maker does not find it");
        }
        if (count > 1) {
          findings.note(offset_place(section->offset),
                        quoted(name) + " appears " + std::to_string(count) +
                            " times; the library maker uses the first");
        }
      }
    }
    // A cut usually takes many sections with it, so they are named in one problem at the end of
    // the file. A cut in md2 of a file in the usual order leaves md2 itself present and lists vd2,
    // md3 and so on, for courses 2 to 8.
    if (cut_in_grid_ && !missing.empty()) {
      std::string names;
      for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
      std::string courses = missing_courses.size() == 1
                                ? "course " + std::to_string(missing_courses.front())
                                : "courses " + std::to_string(missing_courses.front()) + " to " +
                                      std::to_string(missing_courses.back());
      findings.problem(offset_place(bytes_.size()), "after the cut the file lacks " + names +
                                                        ": the library maker "
                                                        "cannot convert " +
                                                        courses);
    }
    std::vector<std::string> usual;
    for (int course = 1; course <= series::kCourses; ++course) {
      usual.push_back(series::section_name(series::GridKind::map, course));
      usual.push_back(series::section_name(series::GridKind::direction, course));
    }
    // With a different number of course sections the lists could not match anyway, and the note on
    // order would say nothing of use.
    if (course_order.size() == usual.size() && course_order != usual) {
      findings.note(offset_place(bgm != nullptr ? bgm->end : 0),
                    "the course sections are not in the usual order (md1, vd1, ..., md8, vd8); "
                    "the library maker finds them by name");
    }
  }

  void check_map_rules() {
    for (const SectionInfo& section : result_.sections) {
      // Comparing addresses skips later sections of the same name, in line with the use of the
      // first. An incomplete grid is still checked for the rows it has.
      if (!section.grid || !section.grid->map || &section != first_named(section.name)) continue;
      const GridInfo& grid = *section.grid;
      for (std::size_t index = 0; index < grid.rows.size(); ++index) {
        int row = static_cast<int>(index) + 1;
        if (!is_piece_boundary_row(row) ||
            library::lane_code(grid.rows[index]) != library::kClosedLaneCode)
          continue;
        result_.map_errors.push_back({grid.course, row});
        // The library maker counts the row before the one it shows.
        result_.findings.problem(
            row_place(grid.course, row),
            "map error: this piece boundary row has no open lane (lane code 111); "
            "the library maker shows \"MAP ERROR LINE " +
                std::to_string(row - 1) + "\"");
      }
    }
  }

  std::string_view bytes_;
  SeriesCheck result_;
  // Set by read_grid when the file ends before row 510; check_layout then gathers the missing
  // sections into one problem instead of one per section.
  bool cut_in_grid_ = false;
};

}  // namespace

bool is_known_section_name(std::string_view bytes, std::size_t at) {
  // Keeps substr from throwing for an offset past the end and guarantees the eighth byte read
  // below.
  if (at + kSectionNameBytes > bytes.size()) return false;
  std::string_view name = bytes.substr(at, kSectionNameBytes);
  if (name == series::kLgoName || name == series::kBgmName) return true;
  return (name.starts_with("krsx.md") || name.starts_with("krsx.vd")) && name[7] >= '1' &&
         name[7] <= '0' + series::kCourses;
}

bool is_piece_boundary_row(int row) {
  using library::kPieceRows;
  // Both limits cut off rows that the remainder alone would let in: row 1 has remainder 1 but no
  // piece before it, and 500 and 501 lie inside the last piece, which begins at 451.
  return row >= kPieceRows && row <= library::first_course_row(library::kLastPiece) &&
         (row % kPieceRows == 0 || row % kPieceRows == 1);
}

// Skips a section that has the name but was not decoded as a grid. The pointer leads into this
// object's sections and is valid only as long as they are.
const GridInfo* SeriesCheck::grid(bool map, int course) const {
  std::string name =
      series::section_name(map ? series::GridKind::map : series::GridKind::direction, course);
  for (const SectionInfo& section : sections) {
    if (section.name == name && section.grid) return &*section.grid;
  }
  return nullptr;
}

SeriesCheck check_series(std::string_view bytes) { return SeriesReader(bytes).read(); }

}  // namespace krsx::tool
