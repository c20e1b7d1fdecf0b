/*
 * Works out which library pieces a series was made of and tests whether they make it again. A
 * depth-first search with backtracking fits pieces to the map and direction rows of each course,
 * position by position. Each piece hands its exit code and mirror toggle to the next, so one that
 * fits in its own place may still be dropped for what follows. When no choice covers the whole
 * series, the courses are searched one at a time and what still fails is reported. The choices
 * become the plan and its notes at the end.
 */
#include "tool/plan_recovery.h"

#include <optional>
#include <set>
#include <tuple>

#include "formats/library.h"
#include "formats/piece_rule.h"
#include "formats/series_build.h"
#include "formats/series.h"
#include "formats/tiles.h"
#include "tool/series_check.h"
#include "base/index.h"

namespace krsx::tool {

namespace {

using series_build::position_place;

// A section header with the course digit and the data length field left out.
std::string header_body(std::string_view header) {
  if (header.size() < static_cast<std::size_t>(series::kSectionHeaderBytes)) return {};
  std::string body(header.substr(0, series::kSectionHeaderBytes));
  body[series::kSectionNameBytes - 1] = 0;
  body[series::kLengthFieldOffset] = body[series::kLengthFieldOffset + 1] = 0;
  return body;
}

// The grid pointers are kept from the SeriesCheck that run holds until it returns, so they must
// not outlive that call; the headers are copies. A null pointer means that the course has no such
// grid.
struct CourseSections {
  const GridInfo* map = nullptr;
  const GridInfo* direction = nullptr;
  std::string map_header;
  std::string direction_header;
};

CourseSections sections_of(const SeriesCheck& check, std::string_view bytes, int course) {
  CourseSections sections;
  sections.map = check.grid(true, course);
  sections.direction = check.grid(false, course);
  for (const SectionInfo& section : check.sections) {
    const std::string header(bytes.substr(section.offset, series::kSectionHeaderBytes));
    if (section.name == series::section_name(series::GridKind::map, course))
      sections.map_header = header;
    if (section.name == series::section_name(series::GridKind::direction, course))
      sections.direction_header = header;
  }
  return sections;
}

// Only the 25 cells count; whatever a stored row holds after them is ignored.
bool same_cells(std::string_view a, std::string_view b) {
  return a.substr(0, series::kCells) == b.substr(0, series::kCells);
}

// Whether the piece's rows of one library, used as `piece` says, are the grid's rows from
// first_row on; the toggle runs on through the mirrored map rows.
bool rows_match(const std::string& file, int piece_number, bool reversed, int section_offset,
                const std::vector<std::string>& grid, std::size_t first_row,
                tiles::MirrorToggle& toggle) {
  // Positions in a library count from 1, hence the 1 taken off below. Each row takes 27 bytes, so
  // row 2 of a piece starts 54 bytes after its row 0.
  const std::int64_t first = library::first_row_position(piece_number, section_offset);
  const auto kind = section_offset == 0 ? tiles::RowKind::map : tiles::RowKind::direction;
  for (int row = 0; row < library::rows_in_piece(piece_number); ++row) {
    std::string cells =
        file.substr(static_cast<std::size_t>(first - 1) + std::size_t{27} * as_index(row), 27);
    // mirror_row moves the toggle on, so the rows have to be taken in order from the first. A
    // mismatch leaves the toggle half way, and the caller has to throw it away.
    if (reversed) cells = tiles::mirror_row(cells, kind, toggle);
    if (!same_cells(cells, grid[first_row + as_index(row)])) return false;
  }
  return true;
}

struct Match {
  plan::Piece piece;
  int toggle_after = 0;
  std::string exit;
};

// Holds one recovery: the grids, the table of choices and the dead ends are shared by its methods.
// It keeps only a view of the bytes and a reference to the files, so both must outlive it, and run
// moves the result out, so it is called once.
class Recovery {
 public:
  Recovery(std::string_view bytes, FolderFiles& files) : bytes_(bytes), files_(files) {}

  RecoveredPlan run() {
    const SeriesCheck check = check_series(bytes_);
    check_header();
    for (int course = 1; course <= plan::kCourses; ++course) {
      sections_[index(course)] = sections_of(check, bytes_, course);
      const CourseSections& sections = sections_[index(course)];
      // rows_match indexes the grid rows without a bounds check, so a course takes part only when
      // both of its grids are there and complete.
      usable_[index(course)] = sections.map && sections.direction && sections.map->complete &&
                               sections.direction->complete;
    }
    // The whole series at once, since the last piece of a course decides where the next may
    // start; failing that, course by course, so that every course that can be read is.
    if (!search(1, 1, std::string(piece_rule::kSeriesStart), 0, true)) {
      std::optional<std::string> incoming = std::string(piece_rule::kSeriesStart);
      for (int course = 1; course <= plan::kCourses; ++course) {
        failed_.clear();
        if (usable_[index(course)] && search(course, 1, incoming, 0, false)) {
          incoming = chosen_[index(course)][plan::kPositions - 1].match.exit;
        } else {
          // Gives nothing when the last position stayed open; the first piece of the next course
          // is then not tied to an exit code.
          incoming = report_course(course, incoming);
        }
      }
    } else {
      for (int course = 1; course <= plan::kCourses; ++course) {
        if (!usable_[index(course)]) report_course(course, std::nullopt);
      }
    }
    for (int course = 1; course <= plan::kCourses; ++course) record(course);
    return std::move(result_);
  }

 private:
  static std::size_t index(int one_based) { return static_cast<std::size_t>(one_based - 1); }

  struct Chosen {
    bool found = false;
    Match match;
    std::vector<plan::Piece> others;  // the other pieces that match there
  };

  // Whether the positions from (course, position) on can all be matched, the piece before
  // having left exit and toggle; the first such choice in library order is kept in chosen_.
  // A course that cannot be read is passed over (reported by report_course).
  bool search(int course, int position, const std::optional<std::string>& exit, int toggle,
              bool whole_series) {
    // Past the last position the search goes on into the next course: the exit code carries over,
    // the toggle starts again at 0. With eight courses of ten positions the calls nest at most 88
    // deep.
    if (position > plan::kPositions) {
      if (!whole_series || course == plan::kCourses) return true;
      return search(course + 1, 1, exit, 0, true);
    }
    if (!usable_[index(course)]) {
      if (!whole_series) return false;
      // The exit before the next course is then unknown, so its first piece is matched without
      // that condition.
      return course == plan::kCourses || search(course + 1, 1, std::nullopt, 0, true);
    }
    // What can follow depends on these five values alone, so a dead end need be explored only
    // once. When two libraries with the same rows lead to the same exit and toggle at position 6,
    // the second one stops here.
    const auto key = std::make_tuple(course, position, exit.value_or("?"), toggle, whole_series);
    if (failed_.count(key) != 0) return false;
    const std::vector<Match> matches = matches_at(sections_[index(course)], position, toggle, exit);
    for (const Match& match : matches) {
      const int toggle_after = match.piece.reversed ? match.toggle_after : toggle;
      if (!search(course, position + 1, match.exit, toggle_after, whole_series)) continue;
      // Written only once everything after this position has matched, while the calls return, so a
      // failed search leaves the table untouched.
      Chosen& chosen = chosen_[index(course)][index(position)];
      chosen = Chosen{true, match, {}};
      for (const Match& other : matches) {
        if (!(other.piece == match.piece)) chosen.others.push_back(other.piece);
      }
      return true;
    }
    failed_.insert(key);
    return false;
  }

  // A course that no choice completes: position by position, the first match taken, and every
  // position that nothing matches a problem. Gives the exit that the next course meets.
  std::optional<std::string> report_course(int course, std::optional<std::string> exit) {
    chosen_[index(course)] = {};
    if (!usable_[index(course)]) {
      result_.findings.problem(course_place(course),
                               "its map or direction section is missing or does not decode "
                               "to 510 rows: no plan can be read from it");
      return std::nullopt;
    }
    int toggle = 0;
    for (int position = 1; position <= plan::kPositions; ++position) {
      std::vector<Match> matches = matches_at(sections_[index(course)], position, toggle, exit);
      if (matches.empty()) {
        // Pieces count from 0 here, so position 2 asks for piece 1 and reports rows 51 to 100. The
        // first piece allowed there stands for the length of all of them.
        const int first_row = library::first_course_row(position - 1);
        const int rows = library::rows_in_piece(piece_rule::first_piece_at(position));
        result_.findings.problem(position_place(course, position),
                                 "no library piece matches rows " + std::to_string(first_row) +
                                     " to " + std::to_string(first_row + rows - 1));
        // With the piece unknown its exit is too, so the next position is matched without one; the
        // toggle stays as the last matched mirrored piece left it.
        exit.reset();
        continue;
      }
      Chosen& chosen = chosen_[index(course)][index(position)];
      chosen = Chosen{true, matches.front(), {}};
      for (std::size_t i = 1; i < matches.size(); ++i) chosen.others.push_back(matches[i].piece);
      if (chosen.match.piece.reversed) toggle = chosen.match.toggle_after;
      exit = chosen.match.exit;
    }
    return exit;
  }

  // A position without a choice keeps matched false and the default piece, so the series of the
  // plan has to be read together with matched.
  void record(int course) {
    for (int position = 1; position <= plan::kPositions; ++position) {
      const Chosen& chosen = chosen_[index(course)][index(position)];
      if (!chosen.found) continue;
      if (!chosen.others.empty()) {
        std::string others;
        for (const plan::Piece& other : chosen.others)
          others += (others.empty() ? "" : ", ") + plan::label(other);
        result_.findings.note(position_place(course, position),
                              plan::label(chosen.match.piece) + " is taken; " + others +
                                  (chosen.others.size() > 1 ? " match" : " matches") + " as well");
      }
      result_.series[index(course)][index(position)] = chosen.match.piece;
      result_.matched[index(course)][index(position)] = true;
    }
  }

  void check_header() {
    const std::string* header = files_.header_file();
    if (header == nullptr || header->empty()) {
      result_.findings.note(offset_place(0),
                            files_.shown_name("KRSXLIB.HED") +
                                " is missing: krsxtool build needs it to make the series again");
      return;
    }
    // The last character of the section name is compared as 'o' whatever the header file has
    // there, so the file's own character never decides.
    std::string expected = *header;
    if (expected.size() >= static_cast<std::size_t>(series::kSectionNameBytes))
      expected[series::kSectionNameBytes - 1] = 'o';
    if (bytes_.substr(0, expected.size()) != expected) {
      result_.findings.note(offset_place(0), "the series does not begin with " +
                                                 files_.shown_name("KRSXLIB.HED") +
                                                 ": a series built from the plan begins otherwise");
    }
  }

  // The order of the loops is the order of preference: lower library number first, then lower
  // piece, then stored before mirrored. search and report_course both take the first that serves.
  std::vector<Match> matches_at(const CourseSections& sections, int position, int toggle,
                                const std::optional<std::string>& previous_exit) {
    const int first_piece = piece_rule::first_piece_at(position);
    const int last_piece = piece_rule::last_piece_at(position);
    const std::size_t first_row = as_index(library::first_course_row(position - 1) - 1);
    std::vector<Match> matches;
    for (int number = 1; number <= library::kMostLibraries; ++number) {
      const std::string* file = files_.library(number);
      // The code below reads at fixed places in the file, so a short file has to be left out like
      // a missing one.
      if (file == nullptr || file->size() < static_cast<std::size_t>(library::kFileBytes)) continue;
      // The headers decide only at position 1; a later piece may come from a library with other
      // headers.
      if (position == 1 && !same_headers(*file, sections)) continue;
      for (int piece = first_piece; piece <= last_piece; ++piece) {
        for (bool reversed : {false, true}) {
          std::optional<Match> match = match_piece(*file, number, piece, reversed, sections,
                                                   first_row, toggle, previous_exit);
          if (match) matches.push_back(*match);
        }
      }
    }
    return matches;
  }

  bool same_headers(const std::string& file, const CourseSections& sections) {
    auto header_in = [&](int offset) {
      return std::string_view(file).substr(
          static_cast<std::size_t>(library::section_header_position(offset) - 1),
          series::kSectionHeaderBytes);
    };
    return header_body(header_in(0)) == header_body(sections.map_header) &&
           header_body(header_in(library::kDirectionOffset)) ==
               header_body(sections.direction_header);
  }

  // The tests that need no row comparison come first. At most one match is given per piece and way
  // of use, and the carried chain wins when both images fit.
  std::optional<Match> match_piece(const std::string& file, int number, int piece, bool reversed,
                                   const CourseSections& sections, std::size_t first_row,
                                   int toggle, const std::optional<std::string>& previous_exit) {
    const piece_rule::Codes codes = piece_rule::used_codes(file, piece, reversed);
    if (!piece_rule::usable_exit(codes.exit)) return std::nullopt;
    if (previous_exit && !piece_rule::may_follow(*previous_exit, codes)) return std::nullopt;
    // Direction rows are compared once, with a toggle that is thrown away, since the chain runs
    // through the map rows only.
    tiles::MirrorToggle unused;
    if (!rows_match(file, piece, reversed, library::kDirectionOffset, sections.direction->rows,
                    first_row, unused)) {
      return std::nullopt;
    }
    // The chain as the pieces before leave it, then the other image, which needs a mark.
    for (int start : {toggle, 1 - toggle}) {
      // A stored piece is not changed by the toggle, so a second start would compare the same rows
      // again.
      if (start != toggle && !reversed) break;
      // A fresh toggle for each start, because a failed comparison may already have moved it.
      tiles::MirrorToggle chain{start};
      if (!rows_match(file, piece, reversed, 0, sections.map->rows, first_row, chain)) continue;
      Match match{plan::Piece{number, piece, reversed, plan::Chain::carried}, chain.value,
                  codes.exit};
      // With 0 carried in and rows that fit only from 1, the piece is marked next_140; the other
      // way round it is next_137.
      if (start != toggle)
        match.piece.chain = start == 1 ? plan::Chain::next_140 : plan::Chain::next_137;
      return match;
    }
    return std::nullopt;
  }

  std::string_view bytes_;
  FolderFiles& files_;
  RecoveredPlan result_;
  std::array<CourseSections, plan::kCourses> sections_;
  std::array<bool, plan::kCourses> usable_{};
  std::array<std::array<Chosen, plan::kPositions>, plan::kCourses> chosen_;
  // The searches that found no way on: (course, position, exit before, toggle, whole series).
  std::set<std::tuple<int, int, std::string, int, bool>> failed_;
};

}  // namespace

RecoveredPlan recover_plan(std::string_view series_bytes, FolderFiles& files) {
  return Recovery(series_bytes, files).run();
}

std::optional<Finding> rebuild_fault(std::string_view series_bytes, const RecoveredPlan& recovered,
                                     FolderFiles& files) {
  const series_build::Built built =
      series_build::build(recovered.series, files.header_file(), files.libraries());
  if (!built.sound())
    return Finding{offset_place(0), "the plan does not build: " + built.faults.front().message};
  return rebuild_difference(series_bytes, built.bytes);
}

std::optional<Finding> rebuild_difference(std::string_view series_bytes, std::string_view built) {
  std::size_t at = 0;
  const std::size_t common = std::min(series_bytes.size(), built.size());
  while (at < common && series_bytes[at] == built[at]) ++at;
  if (at == series_bytes.size() && at == built.size()) return std::nullopt;
  if (at == built.size()) {
    return Finding{offset_place(at), "the series goes on for " +
                                         std::to_string(series_bytes.size() - at) +
                                         " bytes after the end of what the plan builds"};
  }
  std::string where;
  const SeriesCheck check = check_series(series_bytes);
  for (const SectionInfo& section : check.sections) {
    // end is the first byte after the section. A difference at offset 1200 in a section that
    // starts at 1000 is its byte 200.
    if (at < section.offset || at >= section.end) continue;
    const std::size_t byte = at - section.offset;
    const int course = section.name.size() == static_cast<std::size_t>(series::kSectionNameBytes)
                           ? section.name.back() - '0'
                           : 0;
    where = (course >= 1 && course <= plan::kCourses && section.grid ? course_place(course) + ", "
                                                                     : std::string()) +
            "section " + printable(section.name) + ", byte " + std::to_string(byte);
    if (byte == static_cast<std::size_t>(series::kLengthFieldOffset) ||
        byte == static_cast<std::size_t>(series::kLengthFieldOffset) + 1) {
      where += " (its data length field)";
    }
  }
  // Both texts can be reached: the comparison also stops where the series ends before what was
  // built.
  const std::string what = at == series_bytes.size()
                               ? "the series ends here, " + std::to_string(built.size() - at) +
                                     " bytes before the end of what the plan builds"
                               : "the series differs here from what the plan builds";
  return Finding{offset_place(at), what + (where.empty() ? "" : " (" + where + ")") +
                                       ": the plan would not make this series again"};
}

}  // namespace krsx::tool
