// The rule by which the course maker's piece search lets a library piece stand at a course
// position, in one place for everything that checks or offers pieces (the series builder, the
// plan recovery, the piece analysis and the course editor):
// - position 1 takes a start piece (piece 0), positions 2 to 9 middle pieces (1 to 8), position
//   10 a last piece (9);
// - a piece reads its entry and exit codes from its header line in the map library, in reverse
//   lane order when it is used mirrored;
// - its entry code meets the exit code of the piece before it in at least one open lane (the
//   first start piece of a series meets "000", a later one the last piece of the course before);
// - its exit code is not "111", which the course maker never uses (at position 10 too).
#pragma once

#include <string>
#include <string_view>

#include "formats/library.h"

namespace krsx::piece_rule {

// A course is one library piece at each of its positions 1 to 10.
inline constexpr int kPositions = library::kPieces;

// What the first start piece of a series meets: the course maker starts with this exit code.
inline constexpr std::string_view kSeriesStart = "000";

bool fits_position(int piece, int position);
// The piece numbers a position takes, from first to last: 0..0, 1..8 or 9..9.
int first_piece_at(int position);
int last_piece_at(int position);
// "position 1 takes a start piece, piece 0", and so on: why a piece number does not fit.
std::string position_rule(int position);

// The entry and exit codes of a piece as it is used.
struct Codes {
  std::string entry;
  std::string exit;
  bool operator==(const Codes&) const = default;
};

// The codes of the piece in a complete library file (28144 bytes), reversed for a mirrored piece.
Codes used_codes(std::string_view library_file, int piece, bool reversed);
// The same from the codes as stored.
Codes used_codes(std::string_view entry, std::string_view exit, bool reversed);

// The course maker never uses a piece that leaves by no lane.
bool usable_exit(std::string_view exit);
// A piece of these codes may follow a piece that left by previous_exit.
bool may_follow(std::string_view previous_exit, const Codes& used);

}  // namespace krsx::piece_rule
