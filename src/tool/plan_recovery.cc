#include "tool/plan_recovery.h"

#include <optional>

#include "formats/library.h"
#include "formats/piece_rule.h"
#include "formats/series_build.h"
#include "formats/series.h"
#include "formats/tiles.h"
#include "tool/series_check.h"
#include "base/index.h"

namespace krsx::tool {

namespace {

constexpr int kLibraries = 80;

using series_build::position_place;

// A section header with the course digit and the data length field left out.
std::string header_body(std::string_view header) {
  if (header.size() < static_cast<std::size_t>(series::kSectionHeaderBytes)) return {};
  std::string body(header.substr(0, series::kSectionHeaderBytes));
  body[series::kSectionNameBytes - 1] = 0;
  body[series::kLengthFieldOffset] = body[series::kLengthFieldOffset + 1] = 0;
  return body;
}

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
    if (section.name == series::section_name(series::GridKind::map, course)) sections.map_header = header;
    if (section.name == series::section_name(series::GridKind::direction, course)) sections.direction_header = header;
  }
  return sections;
}

bool same_cells(std::string_view a, std::string_view b) {
  return a.substr(0, series::kCells) == b.substr(0, series::kCells);
}

// Whether the piece's rows of one library, used as `piece` says, are the grid's rows from
// first_row on; the toggle runs on through the mirrored map rows.
bool rows_match(const std::string& file, int piece_number, bool reversed, int section_offset,
                const std::vector<std::string>& grid, std::size_t first_row, tiles::MirrorToggle& toggle) {
  const std::int64_t first = library::first_row_position(piece_number, section_offset);
  const auto kind = section_offset == 0 ? tiles::RowKind::map : tiles::RowKind::direction;
  for (int row = 0; row < library::rows_in_piece(piece_number); ++row) {
    std::string cells = file.substr(static_cast<std::size_t>(first - 1) + std::size_t{27} * as_index(row), 27);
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

class Recovery {
 public:
  Recovery(std::string_view bytes, FolderFiles& files) : bytes_(bytes), files_(files) {}

  RecoveredPlan run() {
    const SeriesCheck check = check_series(bytes_);
    check_header();
    for (int course = 1; course <= plan::kCourses; ++course) recover_course(check, course);
    return std::move(result_);
  }

 private:
  void check_header() {
    const std::string* header = files_.header_file();
    if (header == nullptr || header->empty()) {
      result_.findings.note(offset_place(0), files_.shown_name("KRSXLIB.HED") +
                                                 " is missing: krsxtool build needs it to make the series again");
      return;
    }
    std::string expected = *header;
    if (expected.size() >= static_cast<std::size_t>(series::kSectionNameBytes)) expected[series::kSectionNameBytes - 1] = 'o';
    if (bytes_.substr(0, expected.size()) != expected) {
      result_.findings.note(offset_place(0), "the series does not begin with " + files_.shown_name("KRSXLIB.HED") +
                                                 ": a series built from the plan begins otherwise");
    }
  }

  void recover_course(const SeriesCheck& check, int course) {
    const CourseSections sections = sections_of(check, bytes_, course);
    if (!sections.map || !sections.direction || !sections.map->complete || !sections.direction->complete) {
      result_.findings.problem(course_place(course), "its map or direction section is missing or does not decode "
                                                     "to 510 rows: no plan can be read from it");
      previous_exit_.reset();
      return;
    }
    int toggle = 0;
    for (int position = 1; position <= plan::kPositions; ++position) {
      std::vector<Match> matches = matches_at(sections, position, toggle);
      if (matches.empty()) {
        const std::size_t first_row = 50 * static_cast<std::size_t>(position - 1) + 1;
        result_.findings.problem(position_place(course, position),
                                 "no library piece matches rows " + std::to_string(first_row) + " to " +
                                     std::to_string(first_row + as_index(library::rows_in_piece(position == 10 ? 9 : 1)) - 1));
        previous_exit_.reset();
        continue;
      }
      const Match& chosen = matches.front();
      if (matches.size() > 1) {
        std::string others;
        for (std::size_t i = 1; i < matches.size(); ++i) others += (i > 1 ? ", " : "") + plan::label(matches[i].piece);
        result_.findings.note(position_place(course, position),
                              plan::label(chosen.piece) + " is taken; " + others + (matches.size() > 2 ? " match" : " matches") +
                                  " as well");
      }
      result_.series[static_cast<std::size_t>(course - 1)][static_cast<std::size_t>(position - 1)] = chosen.piece;
      result_.matched[static_cast<std::size_t>(course - 1)][static_cast<std::size_t>(position - 1)] = true;
      if (chosen.piece.reversed) toggle = chosen.toggle_after;
      previous_exit_ = chosen.exit;
    }
  }

  std::vector<Match> matches_at(const CourseSections& sections, int position, int toggle) {
    const int first_piece = piece_rule::first_piece_at(position);
    const int last_piece = piece_rule::last_piece_at(position);
    const std::size_t first_row = 50 * static_cast<std::size_t>(position - 1);
    std::vector<Match> matches;
    for (int number = 1; number <= kLibraries; ++number) {
      const std::string* file = files_.library(number);
      if (file == nullptr || file->size() < static_cast<std::size_t>(library::kFileBytes)) continue;
      if (position == 1 && !same_headers(*file, sections)) continue;
      for (int piece = first_piece; piece <= last_piece; ++piece) {
        for (bool reversed : {false, true}) {
          std::optional<Match> match = match_piece(*file, number, piece, reversed, sections, first_row, toggle);
          if (match) matches.push_back(*match);
        }
      }
    }
    return matches;
  }

  bool same_headers(const std::string& file, const CourseSections& sections) {
    auto header_in = [&](int offset) {
      return std::string_view(file).substr(static_cast<std::size_t>(library::section_header_position(offset) - 1),
                                           series::kSectionHeaderBytes);
    };
    return header_body(header_in(0)) == header_body(sections.map_header) &&
           header_body(header_in(library::kDirectionOffset)) == header_body(sections.direction_header);
  }

  std::optional<Match> match_piece(const std::string& file, int number, int piece, bool reversed,
                                   const CourseSections& sections, std::size_t first_row, int toggle) {
    const piece_rule::Codes codes = piece_rule::used_codes(file, piece, reversed);
    if (!piece_rule::usable_exit(codes.exit)) return std::nullopt;
    if (previous_exit_ && !piece_rule::may_follow(*previous_exit_, codes)) return std::nullopt;
    tiles::MirrorToggle unused;
    if (!rows_match(file, piece, reversed, library::kDirectionOffset, sections.direction->rows, first_row, unused)) {
      return std::nullopt;
    }
    // The chain as the pieces before leave it, then the other image, which needs a mark.
    for (int start : {toggle, 1 - toggle}) {
      if (start != toggle && !reversed) break;
      tiles::MirrorToggle chain{start};
      if (!rows_match(file, piece, reversed, 0, sections.map->rows, first_row, chain)) continue;
      Match match{plan::Piece{number, piece, reversed, plan::Chain::carried}, chain.value, codes.exit};
      if (start != toggle) match.piece.chain = start == 1 ? plan::Chain::next_140 : plan::Chain::next_137;
      return match;
    }
    return std::nullopt;
  }

  std::string_view bytes_;
  FolderFiles& files_;
  RecoveredPlan result_;
  // The exit code of the piece matched before; nothing after a position that nothing matched.
  std::optional<std::string> previous_exit_ = std::string(piece_rule::kSeriesStart);
};

}  // namespace

RecoveredPlan recover_plan(std::string_view series_bytes, FolderFiles& files) {
  return Recovery(series_bytes, files).run();
}

}  // namespace krsx::tool
