// The library file set: KRSXLIB.HED and KRSXLIB.Mnn. A library file holds a map library at offset
// 0 and a direction library at offset 14072, 14072 bytes each; each library is ten pieces headed
// by 27-byte piece header lines that carry the lane codes. Positions here are 1-based.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krsx::library {

inline constexpr std::string_view kHeaderFileName = "KRSXLIB.HED";
inline constexpr int kMostLibraries = 80;  // KRSXLIB.M01 to KRSXLIB.M80
// The course maker is told at least this many library files.
inline constexpr int kFewestLibraries = 8;
// A course's ten pieces: the start piece 0, the middle pieces 1 to 8 and the last piece 9, of
// 50 rows each but the last piece's 60 (the 510 rows of a grid).
inline constexpr int kPieces = 10;
inline constexpr int kStartPiece = 0;
inline constexpr int kFirstMiddlePiece = 1;
inline constexpr int kLastMiddlePiece = 8;
inline constexpr int kLastPiece = 9;
inline constexpr int kPieceRows = 50;
inline constexpr int kLastPieceRows = 60;
inline constexpr int kPieceStride = 1377;
inline constexpr int kLibraryBytes = 14072;
inline constexpr int kFileBytes = 28144;
inline constexpr int kHeaderLineBytes = 27;
inline constexpr int kDirectionOffset = 14072;
// The lane code with every lane closed: a piece whose exit code is this leads nowhere and is
// never used in a course.
inline constexpr std::string_view kClosedLaneCode = "111";

// "KRSXLIB.M05" for library 5; the two digits keep a leading zero.
std::string file_name(int library_number);
// Whether the last part of path is, without regard to case, a name the programs read or write:
// KRSXLIB.HED, KRSXLIB.Mnn, KRSX.LBn, and with series_too also KRSX.MAK and KRSX.DAT. Such a name
// is never taken for a file of another kind (a plan, a picture).
bool is_program_file_name(std::string_view path, bool series_too);
// 8 x series digit + course number.
int library_number(int series_digit, int course);

// section_offset is 0 for the map library, kDirectionOffset for the direction library.
std::int64_t header_line_position(int piece, int section_offset = 0);  // 1, 1410, ... 12426
std::int64_t first_row_position(int piece, int section_offset = 0);    // 60 + 1377 k
std::int64_t section_header_position(int section_offset = 0);          // 28 or 14100
int rows_in_piece(int piece);                                          // 50, or 60 for piece 9
// The row of the course's grid where a piece begins: 1, 51, ..., 451.
constexpr int first_course_row(int piece) { return kPieceRows * piece + 1; }

// "000000 krsx.md1-1 0001410\r\n": codes "000000", the section name, the piece number and the
// line's own position as seven digits.
std::string header_line(std::string_view section_name, int piece, std::int64_t position);
std::string entry_code(std::string_view header_line);  // bytes 1 to 3
std::string exit_code(std::string_view header_line);   // bytes 4 to 6

// Obstacle tiles: cell bytes 40 to 80.
bool is_obstacle(std::uint8_t cell);
// The lane code of a decoded row: per lane "0" open, "1" closed. A short row closes the lanes
// that reach past its end.
std::string lane_code(std::string_view row);

// One library of 14072 bytes as the layout places it: every piece's header line (with the lane
// codes of its first and last rows when lane_codes is set, as in a map library; "000000"
// otherwise), the section header and the 510 rows of 27 bytes. section_offset is where the
// library starts in its file (0-based), which the header lines' own positions count from.
std::string build_library(std::string_view section_header, const std::vector<std::string>& rows,
                          int section_offset, bool lane_codes);

// "011" -> "110".
std::string reverse_code(std::string_view code);
// Lane by lane: "1" where either code has "1".
std::string combine_codes(std::string_view a, std::string_view b);
// At least one lane open in both codes.
bool codes_connect(std::string_view exit_code, std::string_view entry_code);

}  // namespace krsx::library
