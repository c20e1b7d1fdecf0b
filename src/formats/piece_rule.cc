/*
 * Decides which piece may stand at a course position and which may come after another. The
 * position functions compare piece numbers with the range for that position; used_codes supplies
 * the codes as the piece is used, and may_follow tests them against the previous exit.
 */
#include "formats/piece_rule.h"

#include "formats/library.h"

namespace krsx::piece_rule {

namespace {
constexpr int kLastPosition = kPositions;
}  // namespace

int first_piece_at(int position) {
  if (position == 1) return library::kStartPiece;
  return position == kLastPosition ? library::kLastPiece : library::kFirstMiddlePiece;
}

int last_piece_at(int position) {
  if (position == 1) return library::kStartPiece;
  return position == kLastPosition ? library::kLastPiece : library::kLastMiddlePiece;
}

bool fits_position(int piece, int position) {
  // The position is tested first because first_piece_at and last_piece_at give the middle range
  // for an outside position such as 0 or 11.
  return position >= 1 && position <= kLastPosition && piece >= first_piece_at(position) &&
         piece <= last_piece_at(position);
}

std::string position_rule(int position) {
  if (position == 1) return "position 1 takes a start piece, piece 0";
  if (position == kLastPosition) return "position 10 takes a last piece, piece 9";
  return "positions 2 to 9 take middle pieces, 1 to 8";
}

Codes used_codes(std::string_view entry, std::string_view exit, bool reversed) {
  if (reversed) return {library::reverse_code(entry), library::reverse_code(exit)};
  return {std::string(entry), std::string(exit)};
}

Codes used_codes(std::string_view library_file, int piece, bool reversed) {
  // With no section offset this finds the map library's line: piece 3 starts at index 4163.
  const std::string_view line =
      library_file.substr(static_cast<std::size_t>(library::header_line_position(piece) - 1),
                          library::kHeaderLineBytes);
  return used_codes(library::entry_code(line), library::exit_code(line), reversed);
}

bool usable_exit(std::string_view exit) { return exit != library::kClosedLaneCode; }

bool may_follow(std::string_view previous_exit, const Codes& used) {
  // Connecting is not enough: "011" meets "011", yet an exit of "111" still rules the piece out.
  return library::codes_connect(previous_exit, used.entry) && usable_exit(used.exit);
}

}  // namespace krsx::piece_rule
