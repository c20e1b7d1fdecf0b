/*
 * Parses a library file into its two parts and collects what is wrong with it as findings, each
 * tied to an offset. The size comes first, then for the map and the direction library the pieces
 * in order: header line, rows and, in the map only, the codes of the line against those of the
 * rows. The section names are compared last, since that needs both parts. Input of any length is
 * accepted: a line or row that does not fit whole in the bytes gets no finding of its own, because
 * the size finding covers it.
 */
#include "tool/library_check.h"

#include <cstdio>

#include "formats/library.h"
#include "formats/series.h"

namespace krsx::tool {

namespace {

using library::kFileBytes;
using library::kHeaderLineBytes;
using series::kRowBytes;

// Rows reported one by one in each library; further ones are only counted, so that a file with
// wrong line ends throughout does not bury its other findings.
constexpr int kMostRowEndProblems = 10;

std::string quoted(std::string_view bytes) { return "\"" + printable(bytes) + "\""; }

bool is_code(std::string_view code) {
  // The length test is needed: the search alone would accept an empty or a two-character code.
  return code.size() == 3 && code.find_first_not_of("01") == std::string_view::npos;
}

// Pads with zeros to the width of the position field: 5541 gives "0005541".
std::string seven_digits(std::size_t position) {
  char text[16];
  std::snprintf(text, sizeof text, "%07zu", position);
  return text;
}

// Good for one read(), which moves the result out. The reader holds only a view, so the bytes must
// outlive it; the result has its own copies and need not.
class LibraryReader {
 public:
  explicit LibraryReader(std::string_view bytes) : bytes_(bytes) { result_.size = bytes.size(); }

  LibraryCheck read() {
    check_size();
    for (int part = 0; part < 2; ++part)
      read_part(result_.parts[static_cast<std::size_t>(part)], part == 0);
    check_names();
    return std::move(result_);
  }

 private:
  Findings& findings() { return result_.findings; }

  void check_size() {
    std::size_t size = bytes_.size();
    if (size == 0) {
      findings().problem(offset_place(0),
                         "the file is empty: the course maker treats it as missing");
    } else if (size < static_cast<std::size_t>(kFileBytes)) {
      findings().problem(offset_place(size),
                         "the file ends here, " + std::to_string(kFileBytes - size) +
                             " bytes short of the 28144 bytes of a library file");
    } else if (size > static_cast<std::size_t>(kFileBytes)) {
      // A note, not a problem: a file that is merely too long still counts as having no problems.
      findings().note(offset_place(kFileBytes),
                      std::to_string(size - kFileBytes) +
                          " bytes after the direction library; no reader looks at them");
    }
  }

  void read_part(LibraryPart& part, bool map) {
    part.map = map;
    part.offset = map ? 0 : library::kDirectionOffset;
    int section_offset = static_cast<int>(part.offset);
    // Layout positions count from 1 and offsets into the bytes from 0, hence the - 1 here and
    // below.
    std::size_t header_at =
        static_cast<std::size_t>(library::section_header_position(section_offset) - 1);
    // When the header is cut off the name stays empty, and check_names() passes over this part.
    if (header_at + series::kSectionNameBytes <= bytes_.size()) {
      part.section_header_name = std::string(bytes_.substr(header_at, series::kSectionNameBytes));
    }
    // Counted afresh for each library, so that bad rows in the map do not use up the direction's
    // share.
    row_end_problems_ = 0;
    for (int piece = 0; piece < library::kPieces; ++piece) {
      PieceLine& line = part.pieces[static_cast<std::size_t>(piece)];
      read_line(line, part, piece);
      // Must run before check_codes(), which compares the lane codes filled in here.
      read_rows(part, piece, line);
      if (map && line.present) check_codes(line);
    }
    // With 13 bad rows, ten have been reported singly and this adds "3 more rows".
    if (row_end_problems_ > kMostRowEndProblems) {
      findings().problem(offset_place(part.offset),
                         std::to_string(row_end_problems_ - kMostRowEndProblems) +
                             " more rows of the " + library_name(part) + " do not end in CR LF");
    }
  }

  static std::string library_name(const LibraryPart& part) {
    return part.map ? "map library" : "direction library";
  }

  // Cuts the line at fixed offsets. In "000101 krsx.md1-0 0000001" the entry code is at 0, the
  // exit code at 3, the section name at 7, the piece at 16 and the position at 18, with CR LF at
  // 25. Wrong fields are stored as written and checking goes on, so one line can give several
  // findings.
  void read_line(PieceLine& line, const LibraryPart& part, int piece) {
    line.piece = piece;
    auto position = static_cast<std::size_t>(
        library::header_line_position(piece, static_cast<int>(part.offset)));
    line.offset = position - 1;
    // Leaves present false, which keeps check_codes() and check_names() away from the empty
    // fields.
    if (line.offset + kHeaderLineBytes > bytes_.size()) return;
    line.present = true;
    std::string_view text = bytes_.substr(line.offset, kHeaderLineBytes);
    line.entry_code = std::string(text.substr(0, 3));
    line.exit_code = std::string(text.substr(3, 3));
    line.section_name = std::string(text.substr(7, 8));
    line.piece_field = std::string(text.substr(16, 1));
    line.position_field = std::string(text.substr(18, 7));

    std::string which =
        "the header line of piece " + std::to_string(piece) + " of the " + library_name(part);
    // A finding points at the start of the field, not at the byte that differs.
    auto field = [&](std::size_t at, std::string_view got, std::string_view want,
                     std::string_view what) {
      if (got == want) return;
      findings().problem(offset_place(line.offset + at), which + " has " + quoted(got) + " where " +
                                                             std::string(what) + " " +
                                                             quoted(want) + " belongs");
    };
    // The codes of direction lines are stored but not judged, neither here nor in check_codes().
    if (part.map) {
      if (!is_code(line.entry_code)) {
        findings().problem(
            offset_place(line.offset),
            which + ": entry code " + quoted(line.entry_code) + " is not three characters 0 or 1");
      }
      if (!is_code(line.exit_code)) {
        findings().problem(
            offset_place(line.offset + 3),
            which + ": exit code " + quoted(line.exit_code) + " is not three characters 0 or 1");
      }
    }
    field(6, text.substr(6, 1), " ", "the blank");
    std::string_view prefix = part.map ? "krsx.md" : "krsx.vd";
    // The prefix alone would let krsx.md0 and krsx.md9 through. Whether the digit is that of this
    // file's course is left to check_names().
    if (!line.section_name.starts_with(prefix) || line.section_name[7] < '1' ||
        line.section_name[7] > '0' + series::kCourses) {
      findings().problem(offset_place(line.offset + 7),
                         which + " has " + quoted(line.section_name) + " where a section name " +
                             std::string(prefix) + "1..8 belongs");
    }
    field(15, text.substr(15, 1), "-", "the dash");
    field(16, line.piece_field, std::to_string(piece), "the piece number");
    field(17, text.substr(17, 1), " ", "the blank");
    // Counted from the start of the file, not of the library: the first direction line holds
    // 0014073.
    field(18, line.position_field, seven_digits(position), "its position");
    field(25, text.substr(25, 2), "\r\n", "CR LF");
  }

  // Rows are appended in course order up to the first one cut short, so part.rows has no gaps:
  // rows[i] is course row i + 1.
  void read_rows(LibraryPart& part, int piece, PieceLine& line) {
    auto first = static_cast<std::size_t>(
        library::first_row_position(piece, static_cast<int>(part.offset)) - 1);
    int count = library::rows_in_piece(piece);
    for (int i = 0; i < count; ++i) {
      std::size_t at = first + static_cast<std::size_t>(kRowBytes * i);
      if (at + kRowBytes > bytes_.size()) return;
      std::string row(bytes_.substr(at, kRowBytes));
      int course_row = library::first_course_row(piece) + i;
      // The count goes up for each bad row, but only the first ten give a finding. The row is kept
      // either way.
      if (row.compare(25, 2, "\r\n") != 0 && ++row_end_problems_ <= kMostRowEndProblems) {
        findings().problem(offset_place(at + 25), "row " + std::to_string(course_row) + " (piece " +
                                                      std::to_string(piece) + ") of the " +
                                                      library_name(part) +
                                                      " does not end in CR LF");
      }
      if (i == 0) line.first_row_code = library::lane_code(row);
      // Stays empty when the file ends inside the piece.
      if (i == count - 1) line.last_row_code = library::lane_code(row);
      part.rows.push_back(std::move(row));
    }
  }

  // The header line's codes are the lane codes of the piece's first and last rows, except the two
  // that are never computed.
  void check_codes(const PieceLine& line) {
    bool first_piece = line.piece == 0, last_piece = line.piece == library::kLastPiece;
    std::string entry_wanted = first_piece ? "000" : line.first_row_code;
    std::string exit_wanted = last_piece ? "000" : line.last_row_code;
    std::string which = "the header line of piece " + std::to_string(line.piece);
    auto compare = [&](std::size_t at, const std::string& got, const std::string& wanted,
                       std::string_view kind, std::string_view row_name, int row) {
      // An empty wanted code means that the row lies beyond the end of the file, so there is
      // nothing to compare with.
      if (wanted.empty() || got == wanted) return;
      std::string why = first_piece && kind == "entry"
                            ? "a start piece's entry code is always \"000\""
                        : last_piece && kind == "exit"
                            ? "a last piece's exit code is always \"000\""
                            : "the piece's " + std::string(row_name) + " (course row " +
                                  std::to_string(row) + ") has the lane code " + quoted(wanted);
      findings().problem(
          offset_place(line.offset + at),
          which + " gives the " + std::string(kind) + " code " + quoted(got) + ", but " + why);
    };
    // Piece 1, for example, covers course rows 51 to 100: the last is 51 + 50 - 1.
    const int first_row = library::first_course_row(line.piece);
    compare(0, line.entry_code, entry_wanted, "entry", "first row", first_row);
    compare(3, line.exit_code, exit_wanted, "exit", "last row",
            first_row + library::rows_in_piece(line.piece) - 1);
    // Tested apart from the comparison above, because a code can agree with its row and still be
    // closed. When both codes are "111" only the exit is reported.
    if (line.exit_code == library::kClosedLaneCode) {
      findings().problem(
          offset_place(line.offset + 3),
          which +
              " gives the exit code \"111\" (a map error let through): the course maker "
              "never uses this piece");
    } else if (line.entry_code == library::kClosedLaneCode) {
      findings().problem(
          offset_place(line.offset),
          which +
              " gives the entry code \"111\" (a map error let through): no piece can come "
              "before it");
    }
  }

  // Every line of a library names the section its header copies, and the two libraries name the
  // same course.
  void check_names() {
    for (const LibraryPart& part : result_.parts) {
      const std::string& header = part.section_header_name;
      if (header.empty()) continue;
      for (const PieceLine& line : part.pieces) {
        if (line.present && line.section_name != header) {
          findings().problem(offset_place(line.offset + 7),
                             "the header line of piece " + std::to_string(line.piece) + " names " +
                                 quoted(line.section_name) + ", but the " + library_name(part) +
                                 "'s section header is " + quoted(header));
          // One finding for each library: a wrong section header would otherwise be repeated for
          // all of its lines.
          break;
        }
      }
    }
    const std::string& map_name = result_.parts[0].section_header_name;
    const std::string& direction_name = result_.parts[1].section_header_name;
    // Only the course digit is compared, as md and vd differ anyway. The size tests keep the index
    // valid when a header was cut off.
    if (map_name.size() == 8 && direction_name.size() == 8 && map_name[7] != direction_name[7]) {
      findings().problem(offset_place(static_cast<std::size_t>(
                             library::section_header_position(library::kDirectionOffset) - 1)),
                         "the direction library comes from " + quoted(direction_name) +
                             ", the map library from " + quoted(map_name));
    }
  }

  std::string_view bytes_;
  LibraryCheck result_;
  int row_end_problems_ = 0;
};

}  // namespace

bool looks_like_library(std::string_view bytes) {
  // Six code characters, a blank and seven of the name make 14 bytes, and the size is tested
  // before any is read. The codes are not looked at, so a file with a damaged code is still
  // recognised.
  return bytes.size() >= 14 && bytes[6] == ' ' && bytes.substr(7, 7) == "krsx.md";
}

LibraryCheck check_library(std::string_view bytes) { return LibraryReader(bytes).read(); }

}  // namespace krsx::tool
