/*
 * Places the parts of a library file, composes a library's bytes and handles the lane codes in its
 * piece header lines. build_library takes its byte places from the position functions and
 * overwrites the zero codes of header_line with what lane_code finds in a piece's edge rows;
 * entry_code and exit_code read them back, and codes_connect compares two of them through
 * combine_codes. Nothing here keeps state between calls.
 */
#include "formats/library.h"

#include <algorithm>
#include <cctype>

#include "formats/series.h"
#include "base/index.h"

namespace krsx::library {

namespace {

constexpr std::uint8_t kFirstObstacle = 40;
constexpr std::uint8_t kLastObstacle = 80;
constexpr char kOpenLane = '0';

// The lanes as 1-based first and last columns; neighbouring lanes share their border column.
struct Lane {
  int first;
  int last;
};
// The order here is the order of the characters in a lane code. build_library lays that code over
// exactly three header bytes, so a fourth lane would push the rest of the line out of place.
constexpr Lane kLanes[] = {{2, 9}, {9, 17}, {17, 24}};

// "0" when the lane's end columns hold obstacles and nothing between them does. A row too short
// to reach the lane's last column closes the lane.
char lane_mark(std::string_view row, Lane lane) {
  if (row.size() < static_cast<std::size_t>(lane.last)) return '1';
  for (int column = lane.first; column <= lane.last; ++column) {
    bool end_column = column == lane.first || column == lane.last;
    // One comparison catches both reasons to close a lane: an end column without an obstacle and
    // an inner column with one.
    if (is_obstacle(static_cast<std::uint8_t>(row[place_index(column)])) != end_column) return '1';
  }
  return '0';
}

std::string seven_digits(std::int64_t position) {
  // 1410 becomes "00000001410", whose last seven characters are "0001410"; a longer number would
  // lose its leading digits.
  std::string digits = "0000000" + std::to_string(position);
  return digits.substr(digits.size() - 7);
}

}  // namespace

bool is_program_file_name(std::string_view path, bool series_too) {
  const std::size_t slash = path.find_last_of('/');
  std::string name(path.substr(slash == std::string_view::npos ? 0 : slash + 1));
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  auto digits = [&](std::size_t from, std::size_t count) {
    // The exact length is tested first, so "KRSXLIB.M5" and "KRSXLIB.M005" both fail although
    // their tails are digits.
    return name.size() == from + count &&
           name.find_first_not_of("0123456789", from) == std::string::npos;
  };
  if (name == kHeaderFileName) return true;
  if (name.starts_with("KRSXLIB.M") && digits(9, 2)) return true;
  if (name.starts_with("KRSX.LB") && digits(7, 1)) return true;
  return series_too && (name == "KRSX.MAK" || name == "KRSX.DAT");
}

std::string file_name(int library_number) {
  std::string digits = "00" + std::to_string(library_number);
  return "KRSXLIB.M" + digits.substr(digits.size() - 2);
}

int library_number(int series_digit, int course) {
  return series::kCourses * series_digit + course;
}

std::int64_t header_line_position(int piece, int section_offset) {
  // The rows of piece 0 start at 60 and take 50 x 27 = 1350 bytes, so piece 1 begins at 1410 =
  // 1377 + 33. Piece 0 begins at 1 and not at 33, because the 32 bytes of the section header stand
  // between its header line and its rows.
  std::int64_t in_library = piece == 0 ? 1 : std::int64_t{kPieceStride} * piece + 33;
  return in_library + section_offset;
}

std::int64_t first_row_position(int piece, int section_offset) {
  return 60 + std::int64_t{kPieceStride} * piece + section_offset;
}

std::int64_t section_header_position(int section_offset) {
  return kHeaderLineBytes + 1 + std::int64_t{section_offset};
}

int rows_in_piece(int piece) { return piece == kLastPiece ? kLastPieceRows : kPieceRows; }

static_assert(kPieceRows * (kPieces - 1) + kLastPieceRows == series::kGridRows,
              "a course's pieces share out the rows of its grid");

std::string header_line(std::string_view section_name, int piece, std::int64_t position) {
  std::string line = "000000 ";
  line += section_name;
  line += '-';
  line += std::to_string(piece);
  line += ' ';
  line += seven_digits(position);
  line += "\r\n";
  return line;
}

std::string entry_code(std::string_view header_line) {
  return std::string(header_line.substr(0, std::min<std::size_t>(3, header_line.size())));
}

std::string exit_code(std::string_view header_line) {
  // substr throws when its start lies beyond the end, so a shorter line has to return first.
  if (header_line.size() <= 3) return "";
  return std::string(header_line.substr(3, 3));
}

bool is_obstacle(std::uint8_t cell) { return cell >= kFirstObstacle && cell <= kLastObstacle; }

std::string lane_code(std::string_view row) {
  std::string code;
  for (Lane lane : kLanes) code += lane_mark(row, lane);
  return code;
}

std::string reverse_code(std::string_view code) { return std::string(code.rbegin(), code.rend()); }

std::string combine_codes(std::string_view a, std::string_view b) {
  // A lane missing from either code, or marked with anything but "0", counts as closed, so that
  // a damaged header line never makes two pieces connect.
  std::size_t lanes = std::max(a.size(), b.size());
  std::string combined(lanes, '1');
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    bool open_in_a = lane < a.size() && a[lane] == kOpenLane;
    bool open_in_b = lane < b.size() && b[lane] == kOpenLane;
    if (open_in_a && open_in_b) combined[lane] = '0';
  }
  return combined;
}

bool codes_connect(std::string_view exit_code, std::string_view entry_code) {
  return combine_codes(exit_code, entry_code).find('0') != std::string::npos;
}

std::string build_library(std::string_view section_header, const std::vector<std::string>& rows,
                          int section_offset, bool lane_codes) {
  std::string bytes(kLibraryBytes, '\0');
  auto put = [&](std::int64_t position, std::string_view text) {
    // Positions count from the start of the file, the buffer from the start of the library: 14073
    // with offset 14072 becomes index 0.
    bytes.replace(static_cast<std::size_t>(position - 1 - section_offset), text.size(), text);
  };
  std::string_view name = section_header.substr(0, series::kSectionNameBytes);
  for (int piece = 0; piece < kPieces; ++piece) {
    std::int64_t line_at = header_line_position(piece, section_offset);
    std::string line = header_line(name, piece, line_at);
    std::size_t first = static_cast<std::size_t>(first_course_row(piece) - 1);
    // rows needs 510 entries, as piece 9 covers the indexes 450 to 509.
    std::size_t last = first + static_cast<std::size_t>(rows_in_piece(piece)) - 1;
    // The start piece keeps the entry code "000" and the last piece the exit code "000", so these
    // outer edges count as open in every lane whatever their rows hold.
    if (lane_codes && piece > 0) line.replace(0, 3, lane_code(rows[first]));
    if (lane_codes && piece < kLastPiece) line.replace(3, 3, lane_code(rows[last]));
    put(line_at, line);
    std::int64_t row_at = first_row_position(piece, section_offset);
    for (std::size_t row = first; row <= last; ++row) {
      put(row_at + static_cast<std::int64_t>(series::kRowBytes * (row - first)), rows[row]);
    }
  }
  // The section header fills the gap from 28 to 59; more than 32 bytes would run into the first
  // row, which is already in place.
  put(section_header_position(section_offset), section_header);
  return bytes;
}

}  // namespace krsx::library
